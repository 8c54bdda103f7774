// Byte forms of the basic values.
#include "core/Stream.h"
#include "support/ByteBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

using namespace Vornik;
using VornikTest::Bytes;

namespace {

// Runs a writer on a fresh stream and returns just the bytes it produced, ready to compare with a
// Bytes() literal.
template <class F> std::string Out(F f) {
    OutStream out;
    f(out);
    return out.str();
}

TEST(Encoding, BoolFollowsTheVersionInBothDirections) {
    struct Case {
        FileVersion v;
        size_t bytes;
    } cases[] = {{V(4, 0, 0, 2), 4}, {V(4, 1, 0, 1), 4}, {V(4, 2, 2, 0), 1}, {V(20, 0, 0, 5), 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        const std::string written = Out([&](OutStream& o) { PutBool(true, o, c.v); });
        EXPECT_EQ(written.size(), c.bytes);
        InStream in(written);
        EXPECT_TRUE(GetBool(in, c.v));
        EXPECT_TRUE(in.AtEnd());
    }
    // Reading takes a nonzero value as true, here 2 in four bytes and 0xFF in one, while writing
    // true in one byte gives 1.
    InStream two(Bytes().u32(2).str());
    EXPECT_TRUE(GetBool(two, V(4, 0, 0, 2)));
    InStream ff(Bytes().u8(0xFF).str());
    EXPECT_TRUE(GetBool(ff, V(20, 0, 0, 5)));
    EXPECT_EQ(Out([](OutStream& o) { PutBool(true, o, V(20, 0, 0, 5)); }), std::string("\x01", 1));
}

TEST(Encoding, Strings) {
    InStream empty(Bytes().u32(0).str());
    EXPECT_EQ(GetString(empty), "");
    EXPECT_TRUE(empty.AtEnd());
    // 10000 is the longest length accepted; 10001 below is refused even though all its text is
    // present.
    InStream max(Bytes().str(std::string(10000, 'a')).str());
    EXPECT_EQ(GetString(max).size(), 10000u);
    InStream over(Bytes().u32(10001).text(std::string(10001, 'a')).str());
    try {
        GetString(over);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "String too long. Not a NIF file or unsupported format?");
    }
    // The length is checked as soon as its four bytes are read, so the position stays right behind
    // them.
    EXPECT_EQ(over.Tell(), 4u); // no text consumed
    // The explicit size 3 keeps the NUL; built from the bare literal the string would end after
    // "a".
    const std::string withNul("a\0b", 3);
    InStream nul(Bytes().str(withNul).str());
    EXPECT_EQ(GetString(nul), withNul);
}

TEST(Encoding, ShortStrings) {
    // The length byte counts the closing NUL, so "abc" is stored as 4 and takes five bytes. The
    // literal is split because a, b and c are hex digits and would be drawn into the \x escape.
    EXPECT_EQ(Out([](OutStream& o) { WriteShortString("abc", o, 0); }), std::string("\x04" "abc\0", 5));
    std::string s;
    // A text without a closing NUL keeps all its characters, while one with an early NUL ends
    // there: "ab\0c" reads as "ab".
    InStream noNul(Bytes().u8(3).text("xyz").str());
    ReadShortString(s, noNul, 0);
    EXPECT_EQ(s, "xyz");
    InStream early(Bytes().u8(4).text(std::string("ab\0c", 4)).str());
    ReadShortString(s, early, 0);
    EXPECT_EQ(s, "ab");
    OutStream o;
    // With the NUL, 254 characters make 255, the largest value one byte holds; 255 characters
    // would need 256.
    EXPECT_NO_THROW(WriteShortString(std::string(254, 'x'), o, 0));
    EXPECT_THROW(WriteShortString(std::string(255, 'x'), o, 0), std::runtime_error);
}

TEST(Encoding, ValueTypesByteOrder) {
    Mat33 m;
    // Row 0, column 1 lands at index 1 * 3 + 0 = 3 when columns are written first. Index 1 is then
    // m[1][0], which is 0 in the identity the matrix starts from.
    m.m[0][1] = 5;
    const std::string bytes = Out([&](OutStream& o) { WriteMat33(m, o, 0); });
    float f[9];
    std::memcpy(f, bytes.data(), sizeof f);
    EXPECT_EQ(f[3], 5.0f); // columns first
    EXPECT_EQ(f[1], 0.0f);
    Quaternion q;
    q.w = 1;
    EXPECT_EQ(Out([&](OutStream& o) { WriteQuaternion(q, o, 0); }), Bytes().f32(1).f32(0).f32(0).f32(0).str());
    Mat44 t;
    // The round trip shows that reader and writer agree on the order: 7 returns to [3][0], and its
    // mirror place [0][3] stays 0.
    t.m[3][0] = 7;
    InStream in(Out([&](OutStream& o) { WriteMat44(t, o, 0); }));
    Mat44 back;
    back.m[3][0] = 0;
    ReadMat44(back, in, 0);
    EXPECT_EQ(back.m[3][0], 7.0f);
    EXPECT_EQ(back.m[0][3], 0.0f);
}

TEST(Encoding, ShortReadsAreErrors) {
    InStream three(std::string("\x01\x02\x03", 3));
    EXPECT_THROW(GetUInt32(three), std::runtime_error);
    // The length promises five bytes but two follow, which must throw and not return a shortened
    // text.
    InStream cut(Bytes().u32(5).text("ab").str());
    EXPECT_THROW(GetString(cut), std::runtime_error);
    InStream in(Bytes().u32(1).str());
    // Two items of four bytes need 8 bytes and only 4 are left; one item fits exactly.
    EXPECT_THROW(in.CheckCount(2, 4), std::runtime_error);
    EXPECT_NO_THROW(in.CheckCount(1, 4));
}

TEST(Encoding, ListingHelpers) {
    std::ostringstream os;
    // A uint8_t sent to a stream comes out as a character, so the helper has to print the number.
    PrintByte(os, 0xC8);
    EXPECT_EQ(os.str(), "200");
    uint8_t bytes[17];
    for (int i = 0; i < 17; ++i) bytes[i] = static_cast<uint8_t>(i);
    // Seventeen bytes fill one row and start a second. The gap is two spaces between groups of
    // four and three in the middle of the row; rows end without trailing spaces, and the short
    // last row gets its line end too.
    EXPECT_EQ(HexDump(bytes, 17), "00 01 02 03  04 05 06 07   08 09 0A 0B  0C 0D 0E 0F\n10\n");
}

TEST(Encoding, FindNextBlockName) {
    struct Case {
        std::string bytes;
        size_t start;
        // Counted from start, not from the beginning of the bytes: with "junk" in front, the name
        // lies 4 away from 0 but 2 away from 2.
        int32_t expected;
    };
    const std::string node = Bytes().u32(6).text("NiNode").str();
    const Case cases[] = {
        {node, 0, 0},
        {"junk" + node, 0, 4},
        {"junk" + node, 2, 2},
        {Bytes().u32(99).text("NiNode").str() + node, 0, 10}, // a bad length is skipped
        {std::string(20, 'x'), 0, 12},                       // none: eight bytes before the end
        {"xNi" + std::string(20, 'x'), 0, 15},               // a pair too early ends the scan
    };
    for (const auto& c : cases) {
        InStream in(c.bytes);
        in.Seek(c.start);
        EXPECT_EQ(FindNextBlockName(in), c.expected) << c.bytes.size();
        // The search puts the position back, so the result can be added to Tell().
        EXPECT_EQ(in.Tell(), c.start);
    }
}

} // namespace

namespace {

TEST(Encoding, VersionedBoolMembersKeepTheStoredValue) {
    struct Case {
        // A value read and written at the same width comes back bit for bit, even when it is
        // neither 0 nor 1. Narrowing 0x100 to one byte would leave 0 and turn true into false, so
        // 1 is written instead.
        FileVersion readAt;
        std::string bytes;
        FileVersion writeAt;
        std::string expected;
    } cases[] = {
        {V(4, 0, 0, 2), Bytes().u32(0x00C4DDB8).str(), V(4, 0, 0, 2), Bytes().u32(0x00C4DDB8).str()},
        {V(20, 0, 0, 4), Bytes().u8(2).str(), V(20, 0, 0, 4), Bytes().u8(2).str()},
        {V(4, 0, 0, 2), Bytes().u32(0x100).str(), V(20, 0, 0, 5), Bytes().u8(1).str()}, // too wide
        {V(4, 0, 0, 2), Bytes().u32(0).str(), V(20, 0, 0, 5), Bytes().u8(0).str()},
    };
    for (const auto& c : cases) {
        VBool b;
        InStream in(c.bytes);
        b.Read(in, c.readAt);
        // The one false case is stored as four zero bytes, so comparing the input with those gives
        // the expected truth.
        EXPECT_EQ(static_cast<bool>(b), c.bytes != Bytes().u32(0).str());
        OutStream out;
        b.Write(out, c.writeAt);
        EXPECT_EQ(out.str(), c.expected);
    }
    VBool set;
    // Assigning a bool stores the plain value 1, as no earlier bytes have been read.
    set = true;
    OutStream out;
    set.Write(out, V(4, 0, 0, 2));
    EXPECT_EQ(out.str(), Bytes().u32(1).str());
}

} // namespace

// File reads on a thread take turns with one buffer: streams open at the same
// time, or one moved away, must each keep the bytes of their own file.
TEST(FileStreams, EachStreamKeepsItsOwnFileBytes) {
    const std::string dir = testing::TempDir();
    const std::string small = dir + "/stream-small.bin", large = dir + "/stream-large.bin";
    const std::string smallBytes = "small file", largeBytes(100000, 'L');
    // The unnamed stream closes at the end of the statement, so the bytes are on disk before the
    // file is read.
    std::ofstream(small, std::ios::binary) << smallBytes;
    std::ofstream(large, std::ios::binary) << largeBytes;

    // The large file's stream is still open when the small one is read, so the second read must
    // not reuse the bytes under the first.
    InStream first = InStream::FromFile(large);
    InStream second = InStream::FromFile(small);
    EXPECT_EQ(first.Bytes(), largeBytes);
    EXPECT_EQ(second.Bytes(), smallBytes);

    // The move has to take the hold on the bytes with it; otherwise the read of third could
    // overwrite what moved now shows.
    InStream moved = std::move(first);
    InStream third = InStream::FromFile(small);
    EXPECT_EQ(moved.Bytes(), largeBytes);
    EXPECT_EQ(third.Bytes(), smallBytes);
    // Assigning over an open stream gives up its large bytes, and second must not notice.
    moved = InStream::FromFile(small);
    EXPECT_EQ(moved.Bytes(), smallBytes);
    EXPECT_EQ(second.Bytes(), smallBytes);

    // Once every stream is gone the next reads start over, a larger file first.
    {
        InStream gone = std::move(moved);
    }
    // Together with gone leaving its scope, this empties the last streams, so the two reads below
    // start with no bytes in use.
    second = InStream();
    third = InStream();
    InStream again = InStream::FromFile(large);
    InStream after = InStream::FromFile(small);
    EXPECT_EQ(again.Bytes(), largeBytes);
    EXPECT_EQ(after.Bytes(), smallBytes);
    EXPECT_THROW(InStream::FromFile(dir + "/no-such-file.bin"), std::runtime_error);

    // A stream outlives the thread that read it, and goes on another one
    // while that thread's streams read on.
    InStream carried;
    // The join ends the reading thread before carried is looked at, so its bytes must not live in
    // storage that dies with that thread.
    std::thread([&] { carried = InStream::FromFile(large); }).join();
    EXPECT_EQ(carried.Bytes(), largeBytes);
    std::thread([&] {
        InStream open = InStream::FromFile(small);
        // Bytes read on an ended thread are given up on this one while open is in use. The two
        // reads that follow must not be handed the bytes open still shows.
        carried = InStream();
        InStream next = InStream::FromFile(large);
        InStream last = InStream::FromFile(small);
        EXPECT_EQ(open.Bytes(), smallBytes);
        EXPECT_EQ(next.Bytes(), largeBytes);
        EXPECT_EQ(last.Bytes(), smallBytes);
    }).join();
    std::remove(small.c_str());
    std::remove(large.c_str());
}
