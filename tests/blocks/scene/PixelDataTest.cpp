// NiPixelData and NiPalette: layouts, Reset, the colour conversions with
// their mipmap chains, and the refusals that keep them inside the buffer.
#include "blocks/scene/NiPalette.h"
#include "blocks/scene/NiPixelData.h"
#include "support/ByteBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Vornik;
using VornikTest::Bytes;

namespace {

// The link number that stands for no object. It resolves to a null palette and is written back as
// the same value.
constexpr uint32_t NONE = 0xFFFFFFFF;

// One mipmap level: its size in texels and the byte position in the image data where it starts.
struct Level {
    uint32_t width, height, offset;
};

// Describes the block to build. The defaults give format 1, which reads back as PX_FMT_RGBA8, with
// 32 bits per pixel, no levels, no bytes and no palette. Nothing checks that the values agree, so
// tests can build inconsistent blocks on purpose.
struct Image {
    uint32_t format = 1;
    uint32_t bitsPerPixel = 32;
    std::vector<Level> levels;
    std::vector<uint8_t> data;
    uint32_t paletteLink = NONE;
};

// A pixel data block as the format lays it out.
Bytes PixelBytes(FileVersion v, const Image& img) {
    Bytes b;
    b.u32(img.format);
    if (v <= V(10, 2, 0, 0)) {
        b.u32(0xFF).u32(0xFF00).u32(0xFF0000).u32(0xFF000000).u32(img.bitsPerPixel);
        for (int i = 0; i < 8; ++i) b.u8(uint8_t(10 + i));
        if (v >= V(10, 1, 0, 0)) b.u32(0xABCD);
    }
    if (v >= V(20, 0, 0, 4))
        for (int i = 0; i < 54; ++i) b.u8(uint8_t(100 + i));
    b.u32(img.paletteLink);
    // The 4 behind the level count is the bytes per pixel. It is stored once for all levels and is
    // written as 4 here whatever the format.
    b.u32(uint32_t(img.levels.size())).u32(4);
    for (const Level& l : img.levels) b.u32(l.width).u32(l.height).u32(l.offset);
    b.u32(uint32_t(img.data.size()));
    for (uint8_t d : img.data) b.u8(d);
    if (v >= V(20, 0, 0, 4)) b.u32(0x1234);
    return b;
}

// Runs both load phases, Read and then ResolveLinks, and checks on the way that the whole input
// was used and that exactly one link, the palette's, was pushed and then taken.
BlockRef<NiPixelData> ReadPixels(const Bytes& bytes, FileVersion v, const ObjectList& objects = {}) {
    BlockRef<NiPixelData> p(new NiPixelData);
    InStream in(bytes.str());
    LinkStack links;
    p->Read(in, links, v, 0);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(links.size(), 1u);
    // Without objects an index would have nothing to point at, so the link is replaced with the
    // null link whatever the image stored.
    if (objects.empty()) links = {NONE};
    p->ResolveLinks(objects, links, v, 0);
    EXPECT_TRUE(links.empty());
    return p;
}

// Numbers each object by its place in the list, the same numbering ReadPixels resolves against, so
// links come out with the values they were read from.
std::string Write(NiObject& block, const ObjectList& objects, FileVersion v) {
    LinkMap map;
    for (uint32_t i = 0; i < objects.size(); ++i) map[objects[i]] = i;
    OutStream out;
    block.Write(out, map, v, 0);
    return out.str();
}

// What SetColors left, read back from the block written at 20.0.0.5 (no
// masks, 54 bytes, palette link, then the levels and the bytes).
struct Written {
    std::vector<Level> levels;
    std::vector<uint8_t> data;
};
// The block is written at one fixed version whatever version it was read from, so the positions
// below hold for blocks from any test.
Written Parse(NiPixelData& p) {
    const std::string s = Write(p, {}, V(20, 0, 0, 5));
    InStream in(s);
    // Passes over the format word, the 54 bytes and the palette link.
    in.Skip(4 + 54 + 4);
    Written w;
    w.levels.resize(GetUInt32(in));
    // Drops the bytes per pixel, which stands between the level count and the levels.
    GetUInt32(in);
    for (Level& l : w.levels) {
        l.width = GetUInt32(in);
        l.height = GetUInt32(in);
        l.offset = GetUInt32(in);
    }
    w.data.resize(GetUInt32(in));
    for (uint8_t& d : w.data) d = GetByte(in);
    GetUInt32(in);
    EXPECT_TRUE(in.AtEnd());
    return w;
}

// Turns the outcome into a string so that success and failure can be compared in one table. Only
// std::runtime_error and classes derived from it are caught; any other exception leaves the helper
// and fails the test.
template <class F> std::string ErrorOf(F&& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(PixelData, RoundTripsEachLayout) {
    Image img;
    // At four bytes per texel the 2x2 level fills bytes 0 to 15 and the 1x1 level starts at 16,
    // giving the 20 bytes pushed next.
    img.levels = {{2, 2, 0}, {1, 1, 16}};
    for (int i = 0; i < 20; ++i) img.data.push_back(uint8_t(i * 7));
    img.paletteLink = 0;
    // The versions stand on both sides of each layout gate: without and with the extra word, the
    // last version with masks, the first without them, and the first with the 54 bytes.
    for (FileVersion v : {V(4, 0, 0, 2), V(10, 0, 1, 0), V(10, 1, 0, 0), V(10, 2, 0, 0), V(10, 2, 0, 1),
                          V(20, 0, 0, 4)}) {
        SCOPED_TRACE(testing::Message() << std::hex << v);
        const Bytes bytes = PixelBytes(v, img);
        ObjectList objects{BlockRef<NiObject>(new NiPalette)};
        BlockRef<NiPixelData> p = ReadPixels(bytes, v, objects);
        EXPECT_EQ(p->GetWidth(), 2u);
        EXPECT_EQ(p->GetHeight(), 2u);
        EXPECT_EQ(p->GetPixelFormat(), PixelFormat::PX_FMT_RGBA8);
        auto owned = p->OwnedLinks();
        ASSERT_EQ(owned.size(), 1u);
        EXPECT_EQ(owned.front().Get(), objects[0].Get());
        // Comparing the complete output also covers the fields that have no getter, such as the
        // masks and the unknown bytes.
        EXPECT_EQ(Write(*p, objects, v), bytes.str());
    }
}

TEST(PixelData, ThePaletteLinkMustNameAPalette) {
    Image img;
    img.paletteLink = 0;
    BlockRef<NiPixelData> p(new NiPixelData);
    const Bytes bytes = PixelBytes(V(20, 0, 0, 5), img);
    InStream in(bytes.str());
    LinkStack links;
    // Read succeeds because the link is still a bare number. The class is checked when it is
    // resolved to the pixel data block below.
    p->Read(in, links, V(20, 0, 0, 5), 0);
    ObjectList objects{BlockRef<NiObject>(new NiPixelData)};
    EXPECT_THROW(p->ResolveLinks(objects, links, V(20, 0, 0, 5), 0), std::runtime_error);
}

TEST(PixelData, WriteAndListingRecountLevelsAndBytes) {
    Image img;
    // Five levels take 64 + 16 + 4 + 4 + 4 = 92 bytes. Starting with more levels and bytes than
    // the new image needs shows that the later counts don't come from the file.
    img.levels = {{4, 4, 0}, {2, 2, 64}, {1, 1, 80}, {1, 1, 84}, {1, 1, 88}};
    img.data.assign(92, 1);
    BlockRef<NiPixelData> p = ReadPixels(PixelBytes(V(10, 1, 0, 0), img), V(10, 1, 0, 0));
    p->Reset(4, 2, PixelFormat::PX_FMT_RGBA8);
    testing::internal::CaptureStdout();
    // The new chain takes 32 bytes for 4x2 and 8 for 2x1, hence the two levels and 40 bytes
    // expected below.
    p->SetColors(std::vector<ColorRGBA>(8), true); // 4x2, 2x1
    testing::internal::GetCapturedStdout();
    const std::string text = p->AsText(false);
    EXPECT_NE(text.find("  Num Mipmaps:  2\n"), std::string::npos);
    EXPECT_NE(text.find("  Data Size:  40\n"), std::string::npos);
    const Written w = Parse(*p);
    EXPECT_EQ(w.levels.size(), 2u);
    EXPECT_EQ(w.data.size(), 40u);
}

TEST(PixelData, ResetChecksSizesThenFillsTheFormat) {
    // In the 3x6 row both sides are wrong and the height error is expected, so height is tested
    // before width. Zero passes the power-of-two test, as does 1.
    struct Case {
        uint32_t width, height;
        const char* error;
    } cases[] = {
        {3, 4, "Texture width must be a power of two.  1, 2, 4, 8, 16, 32, 64, 256, 512, etc."},
        {3, 6, "Texture height must be a power of two.  1, 2, 4, 8, 16, 32, 64, 256, 512, etc."},
        {0, 0, "no error"},
        {1, 256, "no error"},
    };
    for (const auto& c : cases) {
        NiPixelData p;
        EXPECT_EQ(ErrorOf([&] { p.Reset(c.width, c.height, PixelFormat::PX_FMT_RGB8); }), c.error)
            << c.width << "x" << c.height;
    }

    // Masks, bits per pixel and the eight bytes, as written at 10.1.0.0.
    struct Format {
        PixelFormat format;
        Bytes fields;
    } formats[] = {
        {PixelFormat::PX_FMT_RGB8, Bytes().u32(0).u32(0xFF).u32(0xFF00).u32(0xFF0000).u32(0).u32(24)
                                       .u8(0x60).u8(0x08).u8(0x82).u8(0x00).u8(0x00).u8(0x41).u8(0x00).u8(0x00)},
        {PixelFormat::PX_FMT_RGBA8, Bytes().u32(1).u32(0xFF).u32(0xFF00).u32(0xFF0000).u32(0xFF000000).u32(32)
                                        .u8(0x81).u8(0x08).u8(0x82).u8(0x20).u8(0x00).u8(0x41).u8(0x0C).u8(0x00)},
        {PixelFormat::PX_FMT_PAL8, Bytes().u32(2).u32(0).u32(0).u32(0).u32(0).u32(8)
                                       .u8(0x22).u8(0x00).u8(0x00).u8(0x20).u8(0x00).u8(0x41).u8(0x0C).u8(0x00)},
    };
    for (const auto& f : formats) {
        NiPixelData p;
        p.Reset(8, 2, f.format);
        const std::string s = Write(p, {}, V(10, 1, 0, 0));
        // The first 32 bytes are the format word, four masks, the bits per pixel and the eight
        // bytes: 4 + 16 + 4 + 8.
        EXPECT_EQ(s.substr(0, 32), f.fields.str()) << int(f.format);
        EXPECT_EQ(p.GetWidth(), 8u);
        EXPECT_EQ(p.GetHeight(), 2u);
    }
}

TEST(PixelData, ResetToAnUnknownFormatHasAlreadyAppliedItsFirstSteps) {
    NiPixelData p;
    // Fills the block with valid RGBA8 state first, so that what the failing Reset changed can be
    // told from what it left alone.
    p.Reset(2, 2, PixelFormat::PX_FMT_RGBA8);
    testing::internal::CaptureStdout();
    p.SetColors(std::vector<ColorRGBA>(4), false);
    testing::internal::GetCapturedStdout();
    // Reset sets the format and the size and drops the old bytes before it rejects the format. A
    // caller that catches the error therefore holds a block with the new size but the old masks,
    // and needs another Reset before it can set colours.
    EXPECT_EQ(ErrorOf([&] { p.Reset(4, 8, static_cast<PixelFormat>(5)); }),
              "The pixel type you have requested is not currently supported.");
    EXPECT_EQ(p.GetPixelFormat(), static_cast<PixelFormat>(5));
    EXPECT_EQ(p.GetWidth(), 4u);
    EXPECT_EQ(p.GetHeight(), 8u);
    const std::string s = Write(p, {}, V(10, 1, 0, 0));
    // The RGBA8 masks and bits per pixel stay; the bytes are gone.
    EXPECT_EQ(s.substr(0, 24), Bytes().u32(5).u32(0xFF).u32(0xFF00).u32(0xFF0000).u32(0xFF000000).u32(32).str());
    EXPECT_EQ(Parse(p).data.size(), 0u);
}

TEST(PixelData, SetColorsBuildsTheMipmapChain) {
    // Both sides are halved until either one is 1, so 4x2 ends at 2x1 and 1x8 gets no further
    // level. Each offset is the sum of the sizes before it: for 8x8 at four bytes per texel, 0,
    // 256, 256 + 64 = 320 and 320 + 16 = 336, with 340 bytes in all.
    struct Case {
        uint32_t width, height;
        PixelFormat format;
        bool mipmaps;
        std::vector<Level> levels;
        size_t bytes;
    } cases[] = {
        {8, 8, PixelFormat::PX_FMT_RGBA8, true, {{8, 8, 0}, {4, 4, 256}, {2, 2, 320}, {1, 1, 336}}, 340},
        {4, 2, PixelFormat::PX_FMT_RGB8, true, {{4, 2, 0}, {2, 1, 24}}, 30},
        {4, 2, PixelFormat::PX_FMT_RGB8, false, {{4, 2, 0}}, 24},
        {256, 64, PixelFormat::PX_FMT_RGB8, true,
         {{256, 64, 0}, {128, 32, 49152}, {64, 16, 61440}, {32, 8, 64512}, {16, 4, 65280}, {8, 2, 65472},
          {4, 1, 65520}},
         65532},
        {1, 8, PixelFormat::PX_FMT_RGBA8, true, {{1, 8, 0}}, 32},
        // A 0 x 0 image ends its chain at once instead of halving forever.
        {0, 0, PixelFormat::PX_FMT_RGBA8, true, {{0, 0, 0}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " mipmaps " << c.mipmaps);
        NiPixelData p;
        p.Reset(c.width, c.height, c.format);
        // SetColors prints one line per level to standard output. The text is captured here to be
        // compared, while other tests capture it only to keep their output quiet.
        testing::internal::CaptureStdout();
        // The cast widens the product before the multiplication. The count has to equal width
        // times height or SetColors refuses the call.
        p.SetColors(std::vector<ColorRGBA>(size_t(c.width) * c.height), c.mipmaps);
        const std::string out = testing::internal::GetCapturedStdout();
        std::string lines;
        for (const Level& l : c.levels)
            lines += "Width:  " + std::to_string(l.width) + "  Height:  " + std::to_string(l.height) +
                     "  Offset:  " + std::to_string(l.offset) + "\n";
        EXPECT_EQ(out, lines);
        const Written w = Parse(p);
        // This has to stop the test on a mismatch, since the loop indexes both lists by the
        // expected count.
        ASSERT_EQ(w.levels.size(), c.levels.size());
        for (size_t i = 0; i < c.levels.size(); ++i) {
            EXPECT_EQ(w.levels[i].width, c.levels[i].width);
            EXPECT_EQ(w.levels[i].height, c.levels[i].height);
            EXPECT_EQ(w.levels[i].offset, c.levels[i].offset);
        }
        EXPECT_EQ(w.data.size(), c.bytes);
    }
}

TEST(PixelData, MipmapsAverageTheTwoByTwoBlockAbove) {
    // 4x4 RGBA8: red in 2x2 blocks of different means, green constant, blue
    // by column, alpha by row; all values are exact in binary.
    const float red[4][4] = {{0, 1, 1, 1}, {1, 0, 1, 1}, {0, 0, 0.25f, 0.25f}, {0, 0, 0.25f, 0.25f}};
    // Colours are given row by row, so texel (x, y) has index y * 4 + x.
    std::vector<ColorRGBA> colors;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) colors.push_back({red[y][x], 0.5f, 0.25f * x, 1.0f - 0.25f * y});
    NiPixelData p;
    p.Reset(4, 4, PixelFormat::PX_FMT_RGBA8);
    testing::internal::CaptureStdout();
    p.SetColors(colors, true);
    testing::internal::GetCapturedStdout();
    const Written w = Parse(p);
    // Three levels at four bytes per texel: 64 for 4x4, 16 for 2x2 and 4 for 1x1.
    ASSERT_EQ(w.data.size(), 84u);
    // Level 0, row 1: (1, 0.5, x/4, 0.75) and so on, each x 255 truncated.
    const std::vector<uint8_t> row1(w.data.begin() + 16, w.data.begin() + 32);
    EXPECT_EQ(row1, (std::vector<uint8_t>{255, 127, 0, 191, 0, 127, 63, 191, 255, 127, 127, 191, 255, 127, 191, 191}));
    // Level 1 at 64: red means 0.5, 1, 0, 0.25; blue 0.125, 0.625; alpha 0.875, 0.375.
    const std::vector<uint8_t> level1(w.data.begin() + 64, w.data.begin() + 80);
    EXPECT_EQ(level1, (std::vector<uint8_t>{127, 127, 31, 223, 255, 127, 159, 223, 0, 127, 31, 95, 63, 127, 159, 95}));
    // Level 2 at 80: the mean of level 1.
    const std::vector<uint8_t> level2(w.data.begin() + 80, w.data.end());
    // For red, (0.5 + 1 + 0 + 0.25) / 4 = 0.4375, and 0.4375 * 255 = 111.56 is cut to 111. Alpha
    // has mean 0.625, which gives 159.375 and so 159.
    EXPECT_EQ(level2, (std::vector<uint8_t>{111, 127, 95, 159}));

    // Level 0 reads back as its bytes / 255.
    const std::vector<ColorRGBA> back = p.GetColors();
    // Only level 0 comes back, one colour per texel of the 4x4 image. The smaller levels are not
    // part of the result.
    ASSERT_EQ(back.size(), 16u);
    EXPECT_FLOAT_EQ(back[4].r, 1.0f);
    // Index 5 is row 1, column 1, where blue was 0.25. It was stored as 63, so 63 / 255, about
    // 0.247, returns: a trip through the bytes loses precision.
    EXPECT_FLOAT_EQ(back[5].b, float(63 / 255.0));
    EXPECT_FLOAT_EQ(back[15].a, float(63 / 255.0));
}

TEST(PixelData, RGB8KeepsThreeBytesPerTexelAndReadsAlphaAsOne) {
    // 4x2: the 2x1 level averages the left and right 2x2 blocks.
    std::vector<ColorRGBA> colors(8, ColorRGBA{0, 0, 0, 0.25f});
    // The left block holds indices 0, 1, 4 and 5, the right one 2, 3, 6 and 7. Red sums to 2 on
    // the left, mean 0.5, byte 127. On the right green has mean 0.125, byte 31, and blue 0.25,
    // byte 63.
    colors[0].r = 1;
    colors[1].r = 1;
    colors[2].g = 0.5f;
    colors[7].b = 1;
    NiPixelData p;
    p.Reset(4, 2, PixelFormat::PX_FMT_RGB8);
    testing::internal::CaptureStdout();
    p.SetColors(colors, true);
    testing::internal::GetCapturedStdout();
    const Written w = Parse(p);
    // Eight texels of three bytes make 24, and the two texels of the 2x1 level add 6.
    ASSERT_EQ(w.data.size(), 30u);
    EXPECT_EQ(std::vector<uint8_t>(w.data.begin(), w.data.begin() + 6), (std::vector<uint8_t>{255, 0, 0, 255, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(w.data.begin() + 24, w.data.end()), (std::vector<uint8_t>{127, 0, 0, 0, 31, 63}));
    // The 0.25 alpha passed in is not stored in this format, so it can't be recovered and 1 is
    // returned in its place.
    for (const ColorRGBA& c : p.GetColors()) EXPECT_EQ(c.a, 1.0f);
}

TEST(PixelData, ChannelBytesAreTruncatedAndWrapped) {
    // Values outside 0 to 1 wrap instead of being clamped: 1.2 * 255 = 306 becomes 306 - 256 = 50,
    // and -0.5 gives -127.5, cut to -127 and wrapped to 129. NaN and infinity have no integer
    // value and give 0.
    struct Case {
        float channel;
        uint8_t byte;
    } cases[] = {
        {1.0f, 255}, {0.5f, 127}, {1.2f, 50}, {0.0f, 0}, {-0.5f, 129},
        {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ChannelToByte(c.channel), c.byte) << c.channel;
}

TEST(PixelData, GetColorsByFormat) {
    // Palettised: empty without a level, an error with one.
    Image pal;
    pal.format = 2;
    pal.bitsPerPixel = 8;
    // The check for a missing level comes before the format check, so even an unsupported format
    // returns an empty list here and does not throw.
    EXPECT_TRUE(ReadPixels(PixelBytes(V(10, 1, 0, 0), pal), V(10, 1, 0, 0))->GetColors().empty());
    pal.levels = {{2, 2, 0}};
    pal.data = {0, 1, 2, 3};
    BlockRef<NiPixelData> p = ReadPixels(PixelBytes(V(10, 1, 0, 0), pal), V(10, 1, 0, 0));
    EXPECT_EQ(ErrorOf([&] { p->GetColors(); }),
              "The GetColors function only supports the PX_FMT_RGB8 and PX_FMT_RGBA8 pixel formats.");
    // Four colours fit the 2x2 level, so the count gives no reason to refuse and the format error
    // is the one reported.
    EXPECT_EQ(ErrorOf([&] { p->SetColors(std::vector<ColorRGBA>(4), false); }),
              "The SetColors function only supports the PX_FMT_RGB8 and PX_FMT_RGBA8 pixel formats.");

    Image rgb;
    rgb.format = 0;
    rgb.bitsPerPixel = 24;
    rgb.levels = {{2, 1, 0}};
    // Two RGB texels. 51 / 255 is 0.2 and 102 / 255 is 0.4, and the exact comparisons below need
    // the division to round to those same floats.
    rgb.data = {255, 0, 51, 0, 102, 255};
    const std::vector<ColorRGBA> colors = ReadPixels(PixelBytes(V(10, 1, 0, 0), rgb), V(10, 1, 0, 0))->GetColors();
    ASSERT_EQ(colors.size(), 2u);
    EXPECT_EQ(colors[0].r, 1.0f);
    EXPECT_EQ(colors[0].b, 0.2f);
    EXPECT_EQ(colors[1].g, 0.4f);
    EXPECT_EQ(colors[1].a, 1.0f);
}

TEST(PixelData, ConversionsStayInsideTheBuffer) {
    // Fewer bytes than level 0 needs.
    Image shortData;
    shortData.levels = {{2, 2, 0}};
    // A 2x2 image at 32 bits per pixel needs 16 bytes, so 15 is the closest size that has to be
    // refused.
    shortData.data.assign(15, 9);
    BlockRef<NiPixelData> p = ReadPixels(PixelBytes(V(10, 1, 0, 0), shortData), V(10, 1, 0, 0));
    EXPECT_THROW(p->GetColors(), std::runtime_error);
    // A level with huge sizes must not overflow the size test.
    shortData.levels = {{0x80000000u, 0x80000000u, 0}};
    // Multiplied out, 2^31 * 2^31 * 4 is 2^64, which wraps to 0 in 64 bits and would seem to fit
    // any buffer. The size test has to be written so that this product can't wrap.
    p = ReadPixels(PixelBytes(V(10, 1, 0, 0), shortData), V(10, 1, 0, 0));
    EXPECT_THROW(p->GetColors(), std::runtime_error);

    // SetColors on read data whose bits per pixel or level-0 offset do not
    // match what it writes: refused, and nothing changes.
    struct Case {
        FileVersion version;
        uint32_t bitsPerPixel;
        uint32_t offset;
    } cases[] = {
        {V(20, 0, 0, 5), 32, 0}, // no bits per pixel stored: 0
        {V(10, 1, 0, 0), 24, 0}, // RGBA8 with 24
        {V(10, 1, 0, 0), 32, 4}, // level 0 not at byte 0
    };
    for (const auto& c : cases) {
        Image img;
        img.bitsPerPixel = c.bitsPerPixel;
        img.levels = {{2, 2, c.offset}};
        // Twenty bytes hold the 16 of a 2x2 level even when it starts at byte 4, so a short buffer
        // is not the cause of the refusal.
        img.data.assign(20, 9);
        const Bytes bytes = PixelBytes(c.version, img);
        BlockRef<NiPixelData> q = ReadPixels(bytes, c.version);
        EXPECT_THROW(q->SetColors(std::vector<ColorRGBA>(4), true), std::runtime_error);
        // The bytes must equal the input, so SetColors has to finish its checks before it touches
        // the levels or the data.
        EXPECT_EQ(Write(*q, {}, c.version), bytes.str());
    }
}

TEST(PixelData, SetColorsChecksComeFirst) {
    Image none;
    none.format = 0;
    BlockRef<NiPixelData> p = ReadPixels(PixelBytes(V(10, 1, 0, 0), none), V(10, 1, 0, 0));
    // An empty list would match an image of zero texels, and format 0 is supported, so this
    // reaches the check for a missing level. It also wins over the bits per pixel, which are 32
    // here and don't suit RGB8.
    EXPECT_EQ(ErrorOf([&] { p->SetColors({}, false); }),
              "The size informatoin has not been set.  Call the IPixelData::Reset() function first.");
    NiPixelData q;
    q.Reset(2, 2, PixelFormat::PX_FMT_RGB8);
    testing::internal::CaptureStdout();
    q.SetColors(std::vector<ColorRGBA>(4, ColorRGBA{1, 1, 1, 1}), false);
    testing::internal::GetCapturedStdout();
    // Three colours for four texels are refused before anything is replaced. The 12 bytes of 255
    // from the earlier call, 2 * 2 * 3, are still there afterwards.
    EXPECT_EQ(ErrorOf([&] { q.SetColors(std::vector<ColorRGBA>(3), true); }),
              "You must pass one color for every pixel in the image.  There should be height * width colors.");
    EXPECT_EQ(Parse(q).data, std::vector<uint8_t>(12, 255));
}

TEST(PixelData, Listing) {
    NiPixelData p;
    p.Reset(2, 1, PixelFormat::PX_FMT_RGB8);
    testing::internal::CaptureStdout();
    p.SetColors({ColorRGBA{1, 0, 0, 1}, ColorRGBA{0, 0.5f, 1, 1}}, false);
    testing::internal::GetCapturedStdout();
    std::string expected = "  Pixel Format:  PX_FMT_RGB8\n"
                           "  Red Mask:  255\n"
                           "  Green Mask:  65280\n"
                           "  Blue Mask:  16711680\n"
                           "  Alpha Mask:  0\n"
                           "  Bits Per Pixel:  24\n";
    // The bytes Reset sets for RGB8, in decimal as the listing prints them: 0x60 is 96, 0x82 is
    // 130 and 0x41 is 65.
    const int eight[] = {96, 8, 130, 0, 0, 65, 0, 0};
    for (int i = 0; i < 8; ++i)
        expected += "    Unknown 8 Bytes[" + std::to_string(i) + "]:  " + std::to_string(eight[i]) + "\n";
    expected += "  Unknown Int:  0\n";
    // The limit lets indices 0 to 20 through, 21 lines, before the truncation line. The 54 bytes
    // are listed although Reset leaves them at 0, because the listing does not depend on a file
    // version.
    for (int i = 0; i <= 20; ++i) expected += "    Unknown 54 Bytes[" + std::to_string(i) + "]:  0\n";
    expected += "<Data Truncated. Use verbose mode to see complete listing.>\n"
                "  Palette:  NULL\n"
                "  Num Mipmaps:  1\n"
                "  Bytes Per Pixel:  0\n"
                "    Width:  2\n"
                "    Height:  1\n"
                "    Offset:  0\n"
                "  Data Size:  6\n"
                "    Data[0]:  255\n"
                "    Data[1]:  0\n"
                "    Data[2]:  0\n"
                "    Data[3]:  0\n"
                "    Data[4]:  127\n"
                "    Data[5]:  255\n"
                "  Unknown Int 2:  0\n";
    EXPECT_EQ(p.AsText(false), expected);
    EXPECT_NE(p.AsText(true).find("    Unknown 54 Bytes[53]:  0\n"), std::string::npos);
}

TEST(PixelPalette, RoundTripsAndListsEveryEntry) {
    Bytes b;
    // The count says 16, yet 1024 bytes follow. A palette always holds 256 entries of four bytes,
    // and the count is kept as a plain value that does not set how much is read.
    b.u8(3).u32(16);
    for (int i = 0; i < 1024; ++i) b.u8(uint8_t(i * 5));
    NiPalette palette;
    InStream in(b.str());
    LinkStack links;
    palette.Read(in, links, V(4, 0, 0, 2), 0);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_TRUE(links.empty());
    EXPECT_EQ(Write(palette, {}, V(20, 0, 0, 5)), b.str());

    const std::vector<ColorRGBA> colors = palette.GetPalette();
    ASSERT_EQ(colors.size(), 256u);
    // Entry 1 starts at byte 4, whose value is 4 * 5 = 20. Its alpha is byte 7, value 35.
    EXPECT_EQ(colors[1].r, float(20 / 255.0));
    EXPECT_EQ(colors[1].a, float(35 / 255.0));

    const std::string text = palette.AsText(false);
    const std::string head = "  Unknown Byte:  3\n"
                             "  Num Entries?:  16\n"
                             "      Palette[0][0]:  0\n"
                             "      Palette[0][1]:  5\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    size_t lines = 0;
    // Moving on by one character after each hit finds the next line. The 1024 hits are 256 entries
    // of four channels, which shows that this listing is never cut.
    for (size_t pos = 0; (pos = text.find("      Palette[", pos)) != std::string::npos; ++pos) ++lines;
    EXPECT_EQ(lines, 1024u);
    EXPECT_NE(text.find("      Palette[255][3]:  "), std::string::npos);
    EXPECT_EQ(text.find("Truncated"), std::string::npos);
}

TEST(PixelPalette, SetPaletteNeedsAllEntries) {
    NiPalette palette;
    std::vector<ColorRGBA> colors(256);
    // Red differs in each entry, so a shifted palette would show. Blue is out of range on purpose
    // and wraps to 50, as in the pixel data conversion.
    for (size_t i = 0; i < colors.size(); ++i)
        colors[i] = ColorRGBA{i / 255.0f, 0.5f, 1.2f, 1.0f};
    palette.SetPalette(colors);
    // One entry too few is refused outright, with no padding of the missing colour. The same holds
    // below for one too many.
    EXPECT_EQ(ErrorOf([&] { palette.SetPalette(std::vector<ColorRGBA>(255)); }), "Palette size must be 256");
    const std::vector<ColorRGBA> back = palette.GetPalette();
    ASSERT_EQ(back.size(), 256u);
    // Unchanged by the refused call; every channel a whole number of 1/255.
    EXPECT_EQ(back[0].r, 0.0f);
    EXPECT_EQ(back[1].g, float(127 / 255.0));
    EXPECT_EQ(back[2].b, float(50 / 255.0));
    EXPECT_EQ(back[3].a, 1.0f);
    for (const ColorRGBA& c : back)
        for (float ch : {c.r, c.g, c.b, c.a}) {
            // Scaled back to bytes, each channel has to be nearly whole. The small tolerance
            // allows for the float division done when the palette was read back.
            const double k = ch * 255.0;
            EXPECT_NEAR(k, std::round(k), 1e-4);
        }
    EXPECT_EQ(ErrorOf([&] { palette.SetPalette(std::vector<ColorRGBA>(257)); }), "Palette size must be 256");
}

} // namespace
