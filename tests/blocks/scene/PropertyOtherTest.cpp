// Stencil, fog, vertex-colour, z-buffer, dither, shade and specular
// properties: their layouts per version, defaults and listings.
#include "EffectTestSupport.h"

#include "blocks/scene/OtherProperties.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Vornik;
using namespace EffectTest;

namespace {

// Each row appends a class's own fields behind the common parent bytes. The loop creates the class
// by its registry name, so a class that isn't registered fails here too.
TEST(PropertyOther, EveryClassRoundTripsAtEachLayout) {
    struct Case {
        const char* name;
        // Appends the own fields at a version; returns their expected size.
        std::function<size_t(Bytes&, FileVersion)> own;
    } cases[] = {
        {"NiStencilProperty",
         [](Bytes& b, FileVersion v) {
             // The flags word is stored up to and including 10.0.1.2. With it the own part is 2 +
             // 1 + 28 = 31 bytes, later 29.
             const bool flags = v <= V(10, 0, 1, 2);
             if (flags) b.u16(0x1234);
             b.u8(1); // a byte in every version, as real files store it
             for (uint32_t i = 1; i <= 7; ++i)
                 b.u32(i);
             return (flags ? 2u : 0u) + 1u + 28u;
         }},
        {"NiFogProperty",
         [](Bytes& b, FileVersion) {
             // Two bytes of flags, four of depth and twelve for a colour of three floats make 18.
             b.u16(1).f32(0.5f).f32(0.1f).f32(0.2f).f32(0.3f);
             return size_t(18);
         }},
        {"NiVertexColorProperty",
         [](Bytes& b, FileVersion) {
             b.u16(8).u32(2).u32(1);
             return size_t(10);
         }},
        {"NiZBufferProperty",
         [](Bytes& b, FileVersion v) {
             b.u16(5);
             if (v >= V(4, 1, 0, 12)) b.u32(7);
             return v >= V(4, 1, 0, 12) ? size_t(6) : size_t(2);
         }},
        {"NiDitherProperty",
         [](Bytes& b, FileVersion) {
             b.u16(9);
             return size_t(2);
         }},
        {"NiShadeProperty",
         [](Bytes& b, FileVersion) {
             b.u16(9);
             return size_t(2);
         }},
        {"NiSpecularProperty",
         [](Bytes& b, FileVersion) {
             b.u16(9);
             return size_t(2);
         }},
    };
    for (const auto& c : cases) {
        for (FileVersion v : {V(4, 0, 0, 2), V(4, 1, 0, 11), V(4, 1, 0, 12), V(10, 0, 1, 2),
                              V(10, 1, 0, 0), V(20, 0, 0, 5)}) {
            SCOPED_TRACE(testing::Message() << c.name << " " << std::hex << v);
            Bytes b = NETBytes(v, "Prop");
            const size_t parentEnd = b.size();
            // The call both appends the fields and returns their size, so it has to come after
            // parentEnd is taken and before the size is compared.
            const size_t expected = c.own(b, v);
            EXPECT_EQ(b.size() - parentEnd, expected);
            auto block = RoundTrip(c.name, b, v, {}, NETLinks(v));
            ASSERT_TRUE(CastBlock<NiProperty>(block));
        }
    }
}

TEST(PropertyOther, GatedFieldsKeepTheirDefaults) {
    // A stencil property of a newer file has no flags word and keeps 0.
    Bytes s = NETBytes(V(10, 1, 0, 0), "");
    s.u8(1);
    // The seven words count up from 1, so each getter's value tells which position it was read
    // from: the function is first, the mask third and the draw mode seventh.
    for (uint32_t i = 1; i <= 7; ++i)
        s.u32(i);
    auto stencil =
        CastBlock<NiStencilProperty>(RoundTrip("NiStencilProperty", s, V(10, 1, 0, 0), {}, 1));
    ASSERT_TRUE(stencil);
    EXPECT_EQ(stencil->GetFlags(), 0u);
    EXPECT_TRUE(stencil->GetStencilEnabled());
    EXPECT_EQ(stencil->GetStencilFunction(), 1u);
    EXPECT_EQ(stencil->GetStencilMask(), 3u);
    EXPECT_EQ(stencil->GetDrawMode(), 7u);
    EXPECT_NE(stencil->AsText(false).find("\n  Flags:  0\n  Stencil Enabled:  1\n"),
              std::string::npos);

    // A z-buffer property of an old file keeps function 3 and writes it
    // only where the version stores it.
    Bytes z = NETBytes(V(4, 0, 0, 2), "");
    // Only the flags follow the parent at 4.0.0.2. No function is read, and the member keeps what
    // the constructor gave it.
    z.u16(6);
    auto zbuffer =
        CastBlock<NiZBufferProperty>(RoundTrip("NiZBufferProperty", z, V(4, 0, 0, 2), {}, 2));
    ASSERT_TRUE(zbuffer);
    EXPECT_EQ(zbuffer->GetFlags(), 6u);
    EXPECT_EQ(zbuffer->GetFunction(), 3u);
    // Writing the old block at the first version that stores the function puts the default into
    // the file. It is the last field, so the final four bytes hold it.
    const std::string newer = Written(*zbuffer, V(4, 1, 0, 12));
    InStream tail(newer.substr(newer.size() - 4));
    EXPECT_EQ(GetUInt32(tail), 3u);
}

TEST(PropertyOther, DefaultListings) {
    // Built directly and never read, so these lines are the constructor defaults. The mask starts
    // with all bits set, 4294967295, while the other stencil fields start at 0.
    BlockRef<NiStencilProperty> stencil(new NiStencilProperty);
    EXPECT_EQ(stencil->AsText(false), stencil->NiProperty::AsText(false) +
                                          "  Flags:  0\n"
                                          "  Stencil Enabled:  0\n"
                                          "  Stencil Function:  0\n"
                                          "  Stencil Ref:  0\n"
                                          "  Stencil Mask:  4294967295\n"
                                          "  Fail Action:  0\n"
                                          "  Z Fail Action:  0\n"
                                          "  Pass Action:  0\n"
                                          "  Draw Mode:  0\n");
    BlockRef<NiZBufferProperty> zbuffer(new NiZBufferProperty);
    // Flags and function both start at 3, unlike the other properties here, whose flags start at
    // 0.
    EXPECT_EQ(zbuffer->AsText(false),
              zbuffer->NiProperty::AsText(false) + "  Flags:  3\n  Function:  3\n");
    BlockRef<NiVertexColorProperty> colors(new NiVertexColorProperty);
    EXPECT_EQ(colors->AsText(false), colors->NiProperty::AsText(false) +
                                         "  Flags:  0\n"
                                         "  Vertex Mode:  VERT_MODE_SRC_IGNORE\n"
                                         "  Lighting Mode:  LIGHT_MODE_EMISSIVE\n");
    BlockRef<NiFogProperty> fog(new NiFogProperty);
    // Depth and colour are set first so that the listing shows how fractions are printed: plainly
    // for the depth, padded to a fixed width for each colour channel.
    fog->SetFogDepth(0.25f);
    fog->SetFogColor({1, 0.5f, 0});
    EXPECT_EQ(fog->AsText(false), fog->NiProperty::AsText(false) +
                                      "  Flags:  0\n"
                                      "  Fog Depth:  0.25\n"
                                      "  Fog Color:  {R:     1 G:   0.5 B:     0}\n");
    for (const char* name : {"NiDitherProperty", "NiShadeProperty", "NiSpecularProperty"}) {
        auto block = CreateBlock(name);
        ASSERT_TRUE(block);
        const std::string text = block->AsText(false);
        // The expected ending is 13 characters long with both line breaks. The leading break makes
        // sure the flags line starts a line of its own and closes the listing.
        EXPECT_EQ(text.substr(text.size() - 13), "\n  Flags:  0\n") << name;
    }
}

TEST(PropertyOther, UnnamedModesAreKeptAndListedAsInvalid) {
    const FileVersion v = V(20, 0, 0, 5);
    Bytes b = NETBytes(v, "");
    // The vertex mode is 7, which has no name, and the lighting mode is 1, which has one. A valid
    // value behind the unnamed one shows that the second field is still read and listed normally.
    b.u16(0).u32(7).u32(1);
    auto colors = CastBlock<NiVertexColorProperty>(RoundTrip("NiVertexColorProperty", b, v, {}, 1));
    ASSERT_TRUE(colors);
    // The enum member holds the raw number unchanged, which is what lets the round trip above
    // write back the same bytes. Replacing unnamed values with a default on reading would break
    // that.
    EXPECT_EQ(static_cast<uint32_t>(colors->GetVertexMode()), 7u);
    const std::string text = colors->AsText(false);
    EXPECT_NE(text.find("  Vertex Mode:  Invalid Value! - 7\n"
                        "  Lighting Mode:  LIGHT_MODE_EMI_AMB_DIF\n"),
              std::string::npos);
}

} // namespace
