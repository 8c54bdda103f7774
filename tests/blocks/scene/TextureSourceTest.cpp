// NiSourceTexture: both storage forms at each layout, the shared unknown
// byte, odd "Use External" values, owned links and the listing.
#include "blocks/scene/NiPalette.h"
#include "blocks/scene/NiPixelData.h"
#include "blocks/scene/NiSourceTexture.h"
#include "core/Registry.h"
#include "support/ByteBuilder.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Vornik;
using VornikTest::Bytes;

namespace {

// Checks how a source texture is stored in its two forms, as a reference to an external file or
// with pixel data held in a linked block. Bytes are built by hand for each version and form, read,
// resolved against a small object list and compared with the getters and with what the block
// writes. The other tests cover default values, one byte that appears twice in the layout,
// ownership when the form is switched, the listing, and creation by class name.
constexpr uint32_t NONE = 0xFFFFFFFF;

// The named-object part with no extra data and no controller; returns the
// number of links it pushes.
size_t NetPart(Bytes& b, FileVersion v, const std::string& name) {
    b.str(name);
    size_t links = 1;
    if (v <= V(4, 2, 2, 0)) {
        b.u32(NONE);
        ++links;
    }
    if (v >= V(10, 0, 1, 0)) b.u32(0);
    b.u32(NONE);
    return links;
}

// The position in the object list becomes the written link index, so the same list must be used
// for resolving.
std::string Write(NiObject& block, const ObjectList& objects, FileVersion v) {
    LinkMap map;
    for (uint32_t i = 0; i < objects.size(); ++i) map[objects[i]] = i;
    OutStream out;
    block.Write(out, map, v, 0);
    return out.str();
}

struct SourceCase {
    FileVersion version;
    // 1 selects the external form and 0 the internal one. With another value, such as 2, neither
    // form's fields are in the stream.
    uint8_t useExternal;
};

// Layout of the texture's own fields, written straight from the format
// description: pixel data is block 0, the unknown link block 1.
Bytes SourceBytes(const SourceCase& c, size_t& links) {
    Bytes b;
    links = NetPart(b, c.version, "tex");
    b.u8(c.useExternal);
    if (c.useExternal == 1) {
        b.str("skin.dds");
        if (c.version >= V(10, 1, 0, 0)) {
            b.u32(1);
            ++links;
        }
    } else if (c.useExternal == 0) {
        if (c.version <= V(10, 0, 1, 0)) b.u8(9);
        if (c.version >= V(10, 1, 0, 0)) b.str("orig.tga");
        b.u32(0);
        ++links;
    }
    b.u32(2).u32(1).u32(0); // layout, mipmaps, alpha
    // Must equal the 9 written in the internal form. The block keeps one value for both places,
    // and two different numbers here would break the byte comparison.
    b.u8(9);
    if (c.version >= V(10, 1, 0, 106)) b.u8(4);
    return b;
}

TEST(TextureSource, RoundTripsEachFormAtEachLayout) {
    const SourceCase cases[] = {
        {V(4, 0, 0, 2), 1},   {V(4, 2, 2, 0), 0},    {V(10, 0, 1, 0), 1},   {V(10, 0, 1, 0), 0},
        {V(10, 1, 0, 0), 1},  {V(10, 1, 0, 0), 0},   {V(10, 1, 0, 106), 1}, {V(10, 1, 0, 106), 0},
        {V(20, 0, 0, 5), 0},  {V(20, 0, 0, 5), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version << " use external " << int(c.useExternal));
        size_t pushes = 0;
        const Bytes bytes = SourceBytes(c, pushes);
        // The palette stands at index 1 for the unknown link, which accepts it although the pixel
        // data link would not.
        ObjectList objects{BlockRef<NiObject>(new NiPixelData), BlockRef<NiObject>(new NiPalette)};
        BlockRef<NiSourceTexture> tex(new NiSourceTexture);
        InStream in(bytes.str());
        LinkStack links;
        tex->Read(in, links, c.version, 0);
        EXPECT_TRUE(in.AtEnd());
        ASSERT_EQ(links.size(), pushes);
        links.push_back(7); // the next block's
        tex->ResolveLinks(objects, links, c.version, 0);
        // The 7 must survive: resolving may consume the texture's own links and no more.
        EXPECT_EQ(links, LinkStack{7});

        const bool linksUnknown = c.useExternal == 1 && c.version >= V(10, 1, 0, 0);
        EXPECT_EQ(tex->GetPixelData().Get(), c.useExternal == 0 ? objects[0].Get() : nullptr);
        EXPECT_EQ(tex->GetUnknownLink().Get(), linksUnknown ? objects[1].Get() : nullptr);
        EXPECT_EQ(tex->GetExternalFileName(), c.useExternal == 1 ? "skin.dds" : "");
        // Any value but 0 counts as external, so 2 does too, yet its file name stays empty as none
        // was read.
        EXPECT_EQ(tex->IsExternal(), c.useExternal != 0);
        EXPECT_EQ(tex->GetPixelLayout(), PixelLayout::PIX_LAY_TRUE_COLOR_32);
        EXPECT_EQ(tex->GetMipMapFormat(), MipMapFormat::MIP_FMT_YES);
        EXPECT_EQ(tex->GetAlphaFormat(), AlphaFormat::ALPHA_NONE);
        EXPECT_EQ(Write(*tex, objects, c.version), bytes.str());
    }
}

// A new texture is external with an empty name, and its missing link is written as NONE. The
// values 5, 2 and 3 are the default layout, mipmap and alpha settings.
TEST(TextureSource, DefaultWritesTheDocumentedBytes) {
    struct Case {
        FileVersion version;
        Bytes own;
    };
    Case cases[] = {
        {V(4, 2, 2, 0), Bytes().u8(1).str("").u32(5).u32(2).u32(3).u8(0)},
        {V(10, 1, 0, 0), Bytes().u8(1).str("").u32(NONE).u32(5).u32(2).u32(3).u8(0)},
        {V(10, 1, 0, 106), Bytes().u8(1).str("").u32(NONE).u32(5).u32(2).u32(3).u8(0).u8(1)},
    };
    for (const auto& c : cases) {
        Bytes expected;
        NetPart(expected, c.version, "");
        expected.append(c.own);
        NiSourceTexture tex;
        EXPECT_EQ(Write(tex, {}, c.version), expected.str()) << std::hex << c.version;
    }
}

TEST(TextureSource, TheTwoUnknownBytesShareOneMember) {
    Bytes b;
    NetPart(b, V(10, 0, 1, 0), "");
    // The first occurrence holds 5 and the second 7, so the result shows which one is kept.
    b.u8(0).u8(5).u32(NONE).u32(5).u32(2).u32(3).u8(7);
    NiSourceTexture tex;
    InStream in(b.str());
    LinkStack links;
    tex.Read(in, links, V(10, 0, 1, 0), 0);
    tex.ResolveLinks({}, links, V(10, 0, 1, 0), 0);
    EXPECT_EQ(tex.GetUnknownByte(), 7);
    Bytes expected;
    NetPart(expected, V(10, 0, 1, 0), "");
    // The later byte wins and is written in both places, so bytes with two different values do not
    // come back unchanged.
    expected.u8(0).u8(7).u32(NONE).u32(5).u32(2).u32(3).u8(7);
    EXPECT_EQ(Write(tex, {}, V(10, 0, 1, 0)), expected.str());
}

TEST(TextureSource, PixelDataOfAnotherClassIsRefused) {
    size_t pushes = 0;
    const Bytes bytes = SourceBytes({V(20, 0, 0, 5), 0}, pushes);
    // Index 0 is where the internal form looks for pixel data, and here it finds a palette.
    // Reading passes; resolving throws.
    ObjectList objects{BlockRef<NiObject>(new NiPalette)};
    NiSourceTexture tex;
    InStream in(bytes.str());
    LinkStack links;
    tex.Read(in, links, V(20, 0, 0, 5), 0);
    EXPECT_THROW(tex.ResolveLinks(objects, links, V(20, 0, 0, 5), 0), std::runtime_error);
}

TEST(TextureSource, OwnsBothLinksWhateverTheForm) {
    BlockRef<NiObject> extra(new NiPalette);
    BlockRef<NiPixelData> pixels(new NiPixelData);
    NiSourceTexture tex;
    tex.SetExternalFile("a.dds", extra);
    // Switching to internal data clears the external file name but keeps the link given with it,
    // so the texture owns both blocks, that link first.
    tex.SetInternalData(3, "inner.tga", pixels);
    EXPECT_FALSE(tex.IsExternal());
    EXPECT_EQ(tex.GetExternalFileName(), "");
    EXPECT_EQ(tex.GetInternalFileName(), "inner.tga");
    EXPECT_EQ(tex.GetUnknownByte(), 3);
    auto owned = tex.OwnedLinks();
    ASSERT_EQ(owned.size(), 2u);
    EXPECT_EQ(owned.front().Get(), extra.Get());
    EXPECT_EQ(owned.back().Get(), static_cast<NiObject*>(pixels.Get()));

    // The other direction is not symmetrical: going external releases the pixel data and clears
    // the internal name, leaving one owned link.
    tex.SetExternalFile("b.dds", extra);
    EXPECT_EQ(tex.GetPixelData().Get(), nullptr);
    EXPECT_EQ(tex.GetInternalFileName(), "");
    EXPECT_EQ(tex.OwnedLinks().size(), 1u);
}

TEST(TextureSource, Listing) {
    NiSourceTexture ext;
    ext.SetName("stone");
    ext.SetExternalFile("textures\\stone.dds", BlockRef<NiObject>());
    // The lines before and after the form's own part are shared by both expected texts, so a
    // difference can come only from that part.
    const std::string head = "  Name:  stone\n"
                             "  Extra Data:  NULL\n"
                             "  Num Extra Data List:  0\n"
                             "  Controller:  NULL\n";
    const std::string tail = "  Pixel Layout:  PIX_LAY_DEFAULT\n"
                             "  Use Mipmaps:  MIP_FMT_DEFAULT\n"
                             "  Alpha Format:  ALPHA_DEFAULT\n"
                             "  Unknown Byte 2:  1\n";
    EXPECT_EQ(ext.AsText(false), head +
                                     "  Use External:  1\n"
                                     "    File Name:  textures\\stone.dds\n"
                                     "    Unknown Link:  NULL\n" +
                                     tail);

    BlockRef<NiPixelData> pixels(new NiPixelData);
    NiSourceTexture inner;
    inner.SetName("stone");
    // 200 is above the range of plain characters, so the listing must print the byte as a number.
    inner.SetInternalData(200, "stone.tga", pixels);
    EXPECT_EQ(inner.AsText(false), head +
                                       "  Use External:  0\n"
                                       "    Unknown Byte:  200\n"
                                       "    Original File Name?:  stone.tga\n"
                                       "    Pixel Data:  " + pixels->IdText() + "\n" +
                                       tail);
    const std::string suffix = "(NiSourceTexture) {stone}";
    const std::string id = inner.IdText();
    // Just the end of the identifier is compared, with class and name. The check makes sure that
    // something stands before it and that the subtraction below cannot wrap.
    ASSERT_GT(id.size(), suffix.size());
    EXPECT_EQ(id.substr(id.size() - suffix.size()), suffix);
}

// The parent is looked up in two places, the type object of a created block and the class tree
// entry, and both must give the same name.
TEST(TextureSource, RegistryCreatesTheFamily) {
    struct Case {
        const char* name;
        const char* parent;
    } cases[] = {{"NiSourceTexture", "NiObjectNET"},
                 {"NiPixelData", "NiObject"},
                 {"NiPalette", "NiObject"},
                 {"NiTexturingProperty", "NiProperty"}};
    for (const auto& c : cases) {
        BlockRef<NiObject> block = CreateBlock(c.name);
        // Ends the test on an empty result, since the next lines use the block.
        ASSERT_TRUE(block) << c.name;
        EXPECT_EQ(block->TypeObject().Name(), c.name);
        ASSERT_NE(block->TypeObject().Parent(), nullptr);
        EXPECT_EQ(block->TypeObject().Parent()->Name(), c.parent);
        const ClassTreeEntry* entry = FindInClassTree(c.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->parent, c.parent);
    }
}

} // namespace
