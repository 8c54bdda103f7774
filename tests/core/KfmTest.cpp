/*
 * Checks the KFM reader against files built byte by byte for the versions 1.2.4 and 2.0.0.0. The
 * tests put bytes together with the builder, hand them over as a temporary file or a stream, and
 * compare either the parsed fields or the message of the error raised. Well-formed files come
 * first, then files that are cut, extended or given false counts and lengths. The limits expected
 * here, such as the longest header line and the longest string, are part of what the reader must
 * keep.
 */
#include "core/Kfm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace Vornik {
namespace {

// The messages are compared in full, so a change of wording in the reader has to be made here too.
constexpr const char* kPremature =
    "End of file reached prematurely. This KFM may be corrupt or improperly supported.";
constexpr const char* kNotReached =
    "End of file not reached. This KFM may be corrupt or improperly supported.";
constexpr const char* kTooLong = "String too long. Not a NIF file or unsupported format?";
// This line is 35 characters long, a number the line-length cases further down count on.
constexpr const char* kLine200 = ";Gamebryo KFM File Version 2.0.0.0b";
constexpr const char* kLine124 = ";Gamebryo KFM File Version 1.2.4b";

// Little-endian byte builder for hand-made files.
struct Bytes {
    // Each method appends here and returns the builder itself, so a file can be written as one
    // chain in the order of its fields.
    std::string data;
    Bytes& Line(std::string_view s) {
        data += s;
        data += '\n';
        return *this;
    }
    Bytes& U8(uint8_t v) {
        data += static_cast<char>(v);
        return *this;
    }
    Bytes& U32(uint32_t v) {
        // Shifting takes the lowest byte first whatever the byte order of the machine.
        for (int i = 0; i < 4; ++i) data += static_cast<char>((v >> (8 * i)) & 0xFF);
        return *this;
    }
    Bytes& F32(float f) {
        uint32_t v;
        // Copies the bits of the float, so it goes through U32 in the same byte order as an
        // integer.
        std::memcpy(&v, &f, 4);
        return U32(v);
    }
    // A string is a 32-bit length followed by its characters, with no terminator.
    Bytes& Str(std::string_view s) {
        U32(static_cast<uint32_t>(s.size()));
        data += s;
        return *this;
    }
};

// A 2.0.0.0 file with one action holding a type-5 event and an event with
// one string. The counts may be overridden while the data stays the same.
std::string Kfm200(uint32_t actionCount = 1, uint32_t eventCount = 2, uint32_t stringCount = 1,
                   const std::string& master = "idle") {
    Bytes b;
    b.Line(kLine200).U8(7).Str("man.nif").Str(master).U32(1).U32(2).F32(0.5f).F32(1.0f);
    b.U32(actionCount).U32(3);
    // The action has a file name but no action name, because at this version the reader derives
    // the name: "man_walk.kf" becomes "walk".
    b.Str("man_walk.kf").U32(4).U32(eventCount);
    // A type-5 event ends after its id and type. The next one goes on with a float, the string
    // count, a number and text for each string, and a closing number.
    b.U32(1).U32(5);
    b.U32(2).U32(1).F32(0.25f).U32(stringCount).U32(9).Str("snd").U32(10);
    // The action's second number stands after its events, so it comes out right only if the events
    // took exactly their own bytes.
    b.U32(11);
    return b.data;
}

// The same file with a carriage return before the header's line feed.
std::string CarriageReturnLine(const std::string& file) {
    // The file must hold a line feed; without one, taking the rest from npos would throw
    // out_of_range.
    const size_t lf = file.find('\n');
    return file.substr(0, lf) + '\r' + file.substr(lf);
}

std::string TempPath(const std::string& name) {
    // Must be called while a test runs, since there is no current test otherwise. The test's name
    // in the path keeps tests from overwriting each other's files.
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    return (std::filesystem::path(testing::TempDir()) /
            (std::string("kfm_") + info->name() + "_" + name))
        .string();
}

std::string WriteTemp(const std::string& bytes, const std::string& name = "file.kfm") {
    const std::string path = TempPath(name);
    // The unnamed stream is closed at the end of the statement, so the whole file is on disk
    // before the path is returned. A second call with the same name in one test replaces the file.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
}

// The message of the runtime_error `f` raises, or "" when it returns.
std::string ErrorOf(const std::function<void()>& f) {
    // Other exception types pass through and fail the test, so a failed allocation cannot pass for
    // an orderly refusal.
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// A stream that cannot seek, so the reader cannot know how many bytes remain.
class OneWayBuf : public std::streambuf {
public:
    explicit OneWayBuf(std::string bytes) : data(std::move(bytes)) {
        // The read area points into the buffer's own copy of the bytes and is not refilled: once
        // it is used up, the stream is at its end. The class overrides no seek function, so asking
        // for a position fails.
        setg(data.data(), data.data(), data.data() + data.size());
    }

private:
    std::string data;
};

// Nearly all numbers in the file differ, so two fields read in the wrong order would show up in
// the checks.
TEST(KfmRead, Version124KeepsStoredNames) {
    Bytes b;
    b.Line(kLine124).Str("man.nif").Str("idle").U32(11).U32(12).F32(1.5f).F32(-2.25f);
    b.U32(2).U32(13);
    // At 1.2.4 the action name is stored before the file name. "Walk Fast" could not be derived
    // from "man_walk.kf", which shows that the stored name is kept.
    b.Str("Walk Fast").Str("man_walk.kf").U32(21).U32(1);
    b.U32(31).U32(1).F32(0.75f).U32(2).U32(41).Str("hit").U32(42).Str("").U32(32);
    b.U32(22);
    b.Str("man_idle_run").Str("man_idle_run.kf").U32(23).U32(0).U32(24);

    KfmFile kfm;
    ASSERT_EQ(kfm.Read(WriteTemp(b.data)), 0x01020400u);
    EXPECT_EQ(kfm.version, 0x01020400u);
    // No byte in this file supplies the value, so 1 is what a fresh KfmFile starts with.
    EXPECT_EQ(kfm.unknownByte, 1);
    EXPECT_EQ(kfm.nifFileName, "man.nif");
    EXPECT_EQ(kfm.masterName, "idle");
    EXPECT_EQ(kfm.unknownInt1, 11u);
    EXPECT_EQ(kfm.unknownInt2, 12u);
    EXPECT_EQ(kfm.unknownFloat1, 1.5f);
    EXPECT_EQ(kfm.unknownFloat2, -2.25f);
    EXPECT_EQ(kfm.unknownInt3, 13u);
    ASSERT_EQ(kfm.actions.size(), 2u);

    const KfmAction& walk = kfm.actions[0];
    EXPECT_EQ(walk.actionName, "Walk Fast");
    EXPECT_EQ(walk.kfFileName, "man_walk.kf");
    EXPECT_EQ(walk.unknownInt1, 21u);
    EXPECT_EQ(walk.unknownInt2, 22u);
    ASSERT_EQ(walk.events.size(), 1u);
    const KfmEvent& e = walk.events[0];
    EXPECT_EQ(e.id, 31u);
    EXPECT_EQ(e.type, 1u);
    EXPECT_EQ(e.unknownFloat, 0.75f);
    EXPECT_EQ(e.unknownInt, 32u);
    ASSERT_EQ(e.strings.size(), 2u);
    EXPECT_EQ(e.strings[0].unknownInt, 41u);
    EXPECT_EQ(e.strings[0].text, "hit");
    EXPECT_EQ(e.strings[1].unknownInt, 42u);
    EXPECT_EQ(e.strings[1].text, "");

    EXPECT_EQ(kfm.actions[1].actionName, "man_idle_run");
    EXPECT_EQ(kfm.actions[1].unknownInt2, 24u);
    EXPECT_TRUE(kfm.actions[1].events.empty());
}

TEST(KfmRead, Version200RebuildsActionNames) {
    struct Case {
        const char* nif;
        const char* master;
        const char* kf;
        const char* name;
    };
    // The name is the file name without ".kf", less the model prefix and then the master prefix.
    // For "man_idle_run.kf", "man.nif" gives "man_", which leaves "idle_run", and "idle_" goes
    // next, which leaves "run". A prefix that does not match, also by letter case, is left in
    // place. An empty master name still gives the prefix "_", so "man__x.kf" becomes "x".
    const Case cases[] = {
        {"man.nif", "idle", "man_walk.kf", "walk"},
        {"man.nif", "idle", "man_idle_run.kf", "run"},
        {"man.nif", "idle", "other.kf", "other"},
        {"man.nif", "idle", "idle_jump.kf", "jump"},
        // The model prefix is only looked for before the master prefix.
        {"man.nif", "idle", "idle_man_jump.kf", "man_jump"},
        {"man.nif", "idle", "Man_walk.kf", "Man_walk"},
        {"man.nif", "idle", "man_idle_.kf", ""},
        {"man.nif", "idle", "ab", "ab"},
        {"man.nif", "idle", "", ""},
        {"man.nif", "idle", ".kf", ""},
        // A model name shorter than four characters is the prefix as it stands.
        {"ab", "", "ab__x.kf", "x"},
        {"man.nif", "", "man__x.kf", "x"},
        {".nif", "", "__z.kf", "z"},
        {"", "idle", "_idle_y.kf", "y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.nif) + " / " + c.master + " / " + c.kf);
        Bytes b;
        b.Line(kLine200).U8(0xAB).Str(c.nif).Str(c.master).U32(0).U32(0).F32(0).F32(0);
        // One action without events: the action count, the header's last number, the file name,
        // the action's first number, an event count of zero and the action's second number.
        b.U32(1).U32(0).Str(c.kf).U32(0).U32(0).U32(0);
        std::istringstream in(b.data);
        KfmFile kfm;
        ASSERT_EQ(kfm.ReadStream(in), 0x02000000u);
        // A byte above 0x7F must come back as 171 and not as a negative number.
        EXPECT_EQ(kfm.unknownByte, 0xAB);
        ASSERT_EQ(kfm.actions.size(), 1u);
        EXPECT_EQ(kfm.actions[0].kfFileName, c.kf);
        EXPECT_EQ(kfm.actions[0].actionName, c.name);
    }
}

TEST(KfmRead, Type5EventHoldsOnlyIdAndType) {
    KfmFile kfm;
    // The end checks pass only if a type-5 event takes exactly eight bytes.
    ASSERT_EQ(kfm.Read(WriteTemp(Kfm200())), 0x02000000u);
    EXPECT_EQ(kfm.unknownInt3, 3u);
    ASSERT_EQ(kfm.actions.size(), 1u);
    const KfmAction& a = kfm.actions[0];
    EXPECT_EQ(a.actionName, "walk");
    EXPECT_EQ(a.unknownInt1, 4u);
    EXPECT_EQ(a.unknownInt2, 11u);
    ASSERT_EQ(a.events.size(), 2u);

    const KfmEvent& short_ = a.events[0];
    EXPECT_EQ(short_.id, 1u);
    EXPECT_EQ(short_.type, 5u);
    // The file gives this event no float, so 0.5 is the starting value of a KfmEvent, as are the
    // empty string list and the zero below.
    EXPECT_EQ(short_.unknownFloat, 0.5f);
    EXPECT_TRUE(short_.strings.empty());
    EXPECT_EQ(short_.unknownInt, 0u);

    const KfmEvent& full = a.events[1];
    EXPECT_EQ(full.id, 2u);
    EXPECT_EQ(full.unknownFloat, 0.25f);
    ASSERT_EQ(full.strings.size(), 1u);
    EXPECT_EQ(full.strings[0].unknownInt, 9u);
    EXPECT_EQ(full.strings[0].text, "snd");
    EXPECT_EQ(full.unknownInt, 10u);
}

// A header line the reader does not accept is no error by itself: Read returns 0xFFFFFFFF for
// another version and 0xFFFFFFFE for a foreign line, provided the file ends there. Data left over
// after it raises the error instead.
TEST(KfmRead, EndOfFileChecks) {
    struct Case {
        const char* label;
        std::string bytes;
        const char* error; // nullptr: Read returns `version`
        uint32_t version;
    };
    const std::string complete = Kfm200();
    const std::string nifStart = std::string("Gamebryo File Format, Version 20.0.0.5\n") +
                                 Bytes().U32(0x14000005).U8(1).U32(0).U32(1).data;
    const Case cases[] = {
        {"complete", complete, nullptr, 0x02000000},
        {"one extra byte", complete + '\0', kNotReached, 0},
        {"other version plus data", std::string(";Gamebryo KFM File Version 2.1.0.0b\n") + "data",
         kNotReached, 0},
        {"other version alone", ";Gamebryo KFM File Version 2.1.0.0b\n", nullptr, 0xFFFFFFFF},
        // A carriage return before the line feed names 2.0.0.0b only.
        {"2.0.0.0b line with a carriage return", CarriageReturnLine(complete), nullptr, 0x02000000},
        {"2.0.0.0b line with two carriage returns", std::string(kLine200) + "\r\r\n", nullptr,
         0xFFFFFFFF},
        {"1.2.4b line with a carriage return", std::string(kLine124) + "\r\n", nullptr, 0xFFFFFFFF},
        {"foreign line alone", ";Gamebryo KFM File Versio\n", nullptr, 0xFFFFFFFE},
        // 63 characters are the most a first line may hold before its line feed.
        {"63-character line", std::string(kLine200) + std::string(28, 'x') + "\n", nullptr,
         0xFFFFFFFF},
        {"over-long line", std::string(kLine200) + std::string(40, 'x') + "\n", kNotReached, 0},
        {"nif file", nifStart, kNotReached, 0},
        {"empty file", "", kPremature, 0},
        {"header without line feed", kLine200, kPremature, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        KfmFile kfm;
        uint32_t result = 0;
        const std::string path = WriteTemp(c.bytes);
        EXPECT_EQ(ErrorOf([&] { result = kfm.Read(path); }), c.error ? c.error : "");
        if (!c.error) {
            // The returned code and the version field have to agree, also for the two failure
            // codes.
            EXPECT_EQ(result, c.version);
            EXPECT_EQ(kfm.version, c.version);
        }
    }

    // A file that cannot be opened gives the same message as leftover data, not the one for a file
    // that is too short.
    EXPECT_EQ(ErrorOf([] { KfmFile().Read(TempPath("missing.kfm")); }), kNotReached);

    // Every cut of the complete file, including inside the header line.
    for (std::size_t n = 0; n < complete.size(); ++n) {
        SCOPED_TRACE(std::string("cut to ").append(std::to_string(n)).append(" bytes"));
        const std::string path = WriteTemp(complete.substr(0, n));
        // Whatever byte the cut falls on, the message is the same, so no shortened file passes for
        // a complete one.
        EXPECT_EQ(ErrorOf([&] { KfmFile().Read(path); }), kPremature);
    }
}

TEST(KfmRead, CorruptCountsAndLengthsAreRefused) {
    Bytes longString;
    // All 10001 characters are really present, so the refusal comes from the length limit and not
    // from missing data.
    longString.Line(kLine200).U8(0).Str("man.nif").U32(10001).data += std::string(10001, 'x');
    struct Case {
        const char* label;
        std::string bytes;
        const char* error;
    };
    const Case cases[] = {
        {"huge action count", Kfm200(0xFFFFFFFF), kPremature},
        {"huge event count", Kfm200(1, 0xFFFFFFFF), kPremature},
        {"huge string count", Kfm200(1, 2, 0xFFFFFFFF), kPremature},
        {"one action too many", Kfm200(2), kPremature},
        {"string over the limit", longString.data, kTooLong},
        {"string at the limit", Kfm200(1, 2, 1, std::string(10000, 'm')), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // An empty expected text means that reading must succeed. A string of 10000 characters
        // does, which makes that the longest one allowed.
        const std::string expected = c.error ? c.error : "";
        const std::string path = WriteTemp(c.bytes);
        EXPECT_EQ(ErrorOf([&] { KfmFile().Read(path); }), expected);

        std::istringstream seekable(c.bytes);
        EXPECT_EQ(ErrorOf([&] { KfmFile().ReadStream(seekable); }), expected);

        // Without a known size the reader cannot weigh a count against the bytes that remain. A
        // count of 0xFFFFFFFF must still end in the same message as for a file, by running out of
        // data.
        OneWayBuf buf(c.bytes);
        std::istream oneWay(&buf);
        KfmFile kfm;
        EXPECT_EQ(ErrorOf([&] { kfm.ReadStream(oneWay); }), expected);
        if (!c.error) {
            ASSERT_EQ(kfm.actions.size(), 1u);
            EXPECT_EQ(kfm.actions[0].events.size(), 2u);
        }
    }
}

} // namespace
} // namespace Vornik
