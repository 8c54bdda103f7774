// KFM animation-set files: the model file an animation set belongs to, its
// master name and its actions, each naming a keyframe file and carrying
// events. Read only; nothing writes these files.
//
// The model and keyframe file names are stored exactly as the file holds
// them. They are untrusted paths: whoever opens them must check them first.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace Vornik {

struct KfmEventString {
    uint32_t unknownInt = 0;
    std::string text;

    void Read(std::istream& in, uint32_t version);
};

struct KfmEvent {
    uint32_t id = 0;
    // An event of type 5 holds only its id and type.
    uint32_t type = 0;
    float unknownFloat = 0.5f;
    std::vector<KfmEventString> strings;
    uint32_t unknownInt = 0;

    void Read(std::istream& in, uint32_t version);
};

struct KfmAction {
    // Stored in 1.2.4 files; rebuilt from the keyframe file name for 2.0.0.0.
    std::string actionName;
    std::string kfFileName;
    uint32_t unknownInt1 = 0;
    std::vector<KfmEvent> events;
    uint32_t unknownInt2 = 0;

    void Read(std::istream& in, uint32_t version);
};

struct KfmFile {
    static constexpr uint32_t kVersion_1_2_4 = 0x01020400;
    static constexpr uint32_t kVersion_2_0_0_0 = 0x02000000;
    // The first line names a KFM file of a version we cannot read.
    static constexpr uint32_t kUnknownVersion = 0xFFFFFFFF;
    // The first line is not a KFM header at all.
    static constexpr uint32_t kNotKfm = 0xFFFFFFFE;

    uint32_t version = 0;
    uint8_t unknownByte = 0;
    std::string nifFileName;
    std::string masterName;
    uint32_t unknownInt1 = 0;
    uint32_t unknownInt2 = 0;
    float unknownFloat1 = 0;
    float unknownFloat2 = 0;
    uint32_t unknownInt3 = 0;
    std::vector<KfmAction> actions;

    KfmFile() = default;
    ~KfmFile() = default;

    // Reads the whole file and insists that it ends exactly where the
    // record does. Returns `version`.
    uint32_t Read(const std::string& fileName);
    // Reads the record from the stream's current position; stops after the
    // first line when it is not a header of a known version. Returns `version`.
    uint32_t ReadStream(std::istream& in);

private:
    uint32_t ReadRecord(std::istream& in);
};

} // namespace Vornik
