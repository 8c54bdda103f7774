#include "core/Kfm.h"

#include "core/Stream.h"

#include <cstring>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace Vornik {

namespace {

constexpr const char* kPremature =
    "End of file reached prematurely. This KFM may be corrupt or improperly supported.";
constexpr const char* kNotReached =
    "End of file not reached. This KFM may be corrupt or improperly supported.";
constexpr const char* kStringTooLong = "String too long. Not a NIF file or unsupported format?";

constexpr std::string_view kHeaderPrefix = ";Gamebryo KFM File Version";
constexpr std::string_view kHeader_2_0_0_0 = ";Gamebryo KFM File Version 2.0.0.0b";
constexpr std::string_view kHeader_1_2_4 = ";Gamebryo KFM File Version 1.2.4b";
constexpr std::size_t kMaxHeaderLine = 63;
constexpr uint32_t kMaxStringLength = 10000;
constexpr uint32_t kEventTypeWithoutBody = 5;

// Smallest encoded sizes, used to refuse counts that the rest of the
// stream cannot possibly hold before any container is grown.
constexpr uint64_t kMinEventString = 4 + 4;
constexpr uint64_t kMinEvent = 4 + 4;
constexpr uint64_t kMinAction = 4 + 4 + 4 + 4;
constexpr uint64_t kMinActionWithName = 4 + kMinAction;

[[noreturn]] void Premature() { throw std::runtime_error(kPremature); }

void ReadBytes(std::istream& in, char* dest, std::size_t n) {
    if (n != 0 && !in.read(dest, static_cast<std::streamsize>(n))) Premature();
}

uint32_t ReadUInt32(std::istream& in) {
    unsigned char b[4];
    ReadBytes(in, reinterpret_cast<char*>(b), sizeof b);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint8_t ReadByte(std::istream& in) {
    char c;
    ReadBytes(in, &c, 1);
    return static_cast<uint8_t>(c);
}

// The pattern goes straight into the member: a float returned by value may
// pass through the x87 unit on 32-bit x86, which quiets a signalling NaN.
void ReadFloat(std::istream& in, float& v) {
    const uint32_t bits = ReadUInt32(in);
    std::memcpy(&v, &bits, sizeof v);
}

std::string ReadString(std::istream& in) {
    const uint32_t length = ReadUInt32(in);
    if (length > kMaxStringLength) throw std::runtime_error(kStringTooLong);
    std::string text(length, '\0');
    ReadBytes(in, text.data(), length);
    return text;
}

// Bytes between the read position and the end, or nothing for a stream
// that cannot seek.
std::optional<uint64_t> BytesLeft(std::istream& in) {
    const std::streampos here = in.tellg();
    if (here == std::streampos(-1)) return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::streampos end = in.tellg();
    if (!in || end == std::streampos(-1)) {
        in.clear();
        in.seekg(here);
        return std::nullopt;
    }
    in.seekg(here);
    return end > here ? static_cast<uint64_t>(end - here) : 0;
}

// Reads `count` records. A count the remaining bytes cannot hold is refused
// up front; on a stream that cannot tell its size the list grows one record
// at a time, so a corrupt count stops at the first short read.
template <class Record>
void ReadRecords(std::istream& in, uint32_t version, uint32_t count, uint64_t minSize,
                 std::vector<Record>& records) {
    const std::optional<uint64_t> left = BytesLeft(in);
    if (left && uint64_t(count) * minSize > *left) Premature();
    records.clear();
    if (left) records.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        records.emplace_back();
        records.back().Read(in, version);
    }
}

// The first line, up to its line feed, of which at most 63 characters count.
// A longer line is left unread after those: it cannot be a known header.
std::string ReadHeaderLine(std::istream& in) {
    std::string line;
    char c;
    while (line.size() < kMaxHeaderLine && in.get(c) && c != '\n') line += c;
    if (line.size() == kMaxHeaderLine && in.peek() == '\n') in.get();
    return line;
}

void RemovePrefix(std::string& text, const std::string& prefix) {
    if (text.starts_with(prefix)) text.erase(0, prefix.size());
}

std::string DropLast(const std::string& text, std::size_t n) {
    return text.size() < n ? text : text.substr(0, text.size() - n);
}

} // namespace

void KfmEventString::Read(std::istream& in, uint32_t /*version*/) {
    unknownInt = ReadUInt32(in);
    text = ReadString(in);
}

void KfmEvent::Read(std::istream& in, uint32_t version) {
    id = ReadUInt32(in);
    type = ReadUInt32(in);
    if (type == kEventTypeWithoutBody) return;
    ReadFloat(in, unknownFloat);
    const uint32_t count = ReadUInt32(in);
    ReadRecords(in, version, count, kMinEventString, strings);
    unknownInt = ReadUInt32(in);
}

void KfmAction::Read(std::istream& in, uint32_t version) {
    if (version <= KfmFile::kVersion_1_2_4) actionName = ReadString(in);
    kfFileName = ReadString(in);
    unknownInt1 = ReadUInt32(in);
    const uint32_t count = ReadUInt32(in);
    ReadRecords(in, version, count, kMinEvent, events);
    unknownInt2 = ReadUInt32(in);
}

uint32_t KfmFile::ReadStream(std::istream& in) {
    // Every count is checked against the bytes left, but a stream that cannot
    // tell its size grows its lists as it reads; running out of memory is
    // still the reader's run-time error.
    try {
        return ReadRecord(in);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("Out of memory while reading the KFM file.");
    } catch (const std::length_error&) {
        throw std::runtime_error("A list of the KFM file would exceed the largest size memory can hold.");
    }
}

uint32_t KfmFile::ReadRecord(std::istream& in) {
    const std::string line = ReadHeaderLine(in);
    if (!line.starts_with(kHeaderPrefix)) return version = kNotKfm;
    // Some tools end the 2.0.0.0b line with a carriage return before its
    // line feed; it names the same version.
    if (line == kHeader_2_0_0_0 || line == std::string(kHeader_2_0_0_0) + '\r')
        version = kVersion_2_0_0_0;
    else if (line == kHeader_1_2_4)
        version = kVersion_1_2_4;
    else
        return version = kUnknownVersion;

    unknownByte = version < kVersion_2_0_0_0 ? 1 : ReadByte(in);
    nifFileName = ReadString(in);
    masterName = ReadString(in);
    unknownInt1 = ReadUInt32(in);
    unknownInt2 = ReadUInt32(in);
    ReadFloat(in, unknownFloat1);
    ReadFloat(in, unknownFloat2);
    const uint32_t count = ReadUInt32(in);
    unknownInt3 = ReadUInt32(in);
    ReadRecords(in, version, count,
                version <= kVersion_1_2_4 ? kMinActionWithName : kMinAction, actions);

    // 2.0.0.0 files no longer store action names; the engine derives them
    // from the keyframe file names, "<model>_<master>_<action>.kf".
    if (version >= kVersion_2_0_0_0) {
        const std::string modelPrefix = DropLast(nifFileName, 4) + "_";
        const std::string masterPrefix = masterName + "_";
        for (KfmAction& action : actions) {
            std::string name = DropLast(action.kfFileName, 3);
            RemovePrefix(name, modelPrefix);
            RemovePrefix(name, masterPrefix);
            action.actionName = std::move(name);
        }
    }
    return version;
}

uint32_t KfmFile::Read(const std::string& fileName) {
    // The file is read whole through the library's one reading path, which
    // refuses what can hold no file and bounds a stream; the record is then
    // read from memory, where every count meets the size it must fit in.
    bool opened = false;
    const InStream bytes = InStream::FromFileOrEmpty(fileName, &opened);
    // A file that cannot be opened fails without reaching an end.
    if (!opened) throw std::runtime_error(kNotReached);
    std::istringstream in(std::string(bytes.Bytes()), std::ios::binary);
    ReadStream(in);
    if (in.eof()) Premature();
    in.get();
    if (!in.eof()) throw std::runtime_error(kNotReached);
    return version;
}

} // namespace Vornik
