// NiTexturingProperty: the slot and binding layouts at every version that
// changes them, the second decal's odd conditions, the slot accessors and
// their errors, shader textures, and the listing.
#include "blocks/scene/NiPalette.h"
#include "blocks/scene/NiSourceTexture.h"
#include "blocks/scene/NiTexturingProperty.h"
#include "support/ByteBuilder.h"

#include <gtest/gtest.h>

using namespace Vornik;
using VornikTest::Bytes;

namespace {

// Builds the byte stream of a texturing property by hand for a given version, reads it into a
// block, and checks the accessors, the text listing and the bytes written back against the same
// description. The helper functions append to a shared byte builder and keep a running number of
// links, which the read must then push exactly. A source index in the stream is a position in the
// list from Sources, so builder, listing and assertions must agree on that numbering. The later
// tests start from a default block and drive the slot and shader setters, their errors, and what
// the block owns afterwards.
constexpr uint32_t NONE = 0xFFFFFFFF;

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

void Bool(Bytes& b, FileVersion v, bool value) {
    if (v <= V(4, 1, 0, 1)) b.u32(value ? 1 : 0);
    else b.u8(value ? 1 : 0);
}

// Appends one texture binding and adds its source to the link count. The order of the writes is
// the order in the stream, so a new version condition has to go in at its exact place.
void Binding(Bytes& b, FileVersion v, uint32_t source, bool transform, size_t& links) {
    b.u32(source).u32(1).u32(4).u32(2); // source, clamp, filter, texture set
    ++links;
    // These two shorts exist through 10.2.0.0. 0xFFB5 is the 65461 seen in the listings, and it is
    // also what a binding holds when the stream has no such field, while the 3 differs from the
    // default 0.
    if (v <= V(10, 2, 0, 0)) b.u16(3).u16(0xFFB5);
    if (v <= V(4, 1, 0, 12)) b.u16(6);
    if (v >= V(10, 1, 0, 0)) {
        Bool(b, v, transform);
        if (transform) b.f32(0.5f).f32(0).f32(2).f32(2).f32(0.25f).u32(1).f32(0.5f).f32(0.5f);
    }
}

struct Case {
    FileVersion version;
    // The count as stored in the stream. It may be less than 7, and the seven named slots are
    // still written.
    uint32_t textureCount;
    uint32_t decals; // bit i: the slot 7 + i is set, when the count holds it
    bool bump;
};

// Tells whether a slot from 7 on carries a binding. With decals 0x5 and count 9, slot 7 is set,
// slot 8 is not, and slot 9 is left out by the count although its bit is on. The test against 32
// comes before the shift, since shifting a 32-bit value by 32 or more is undefined.
bool DecalSet(const Case& c, uint32_t slot) {
    return slot >= 7 && slot < c.textureCount && slot - 7 < 32 && (c.decals >> (slot - 7) & 1);
}

// Base (source 0, with a transform), bump (source 1), decal 0 (source 2),
// the slots from 7 on (source 3 + their number past 7) and two shader
// entries, the first used (source 0).
Bytes PropertyBytes(const Case& c, size_t& links) {
    const FileVersion v = c.version;
    Bytes b;
    // Assigned, not added, so whatever the caller had in links is dropped; the Binding calls below
    // then add to it.
    links = NetPart(b, v, "tp");
    if (v <= V(10, 0, 1, 2)) b.u16(0x21);
    // Apply mode 3 reads back as APPLY_HILIGHT, which differs from the default, so a skipped field
    // would show.
    b.u32(3).u32(c.textureCount);
    Bool(b, v, true);
    Binding(b, v, 0, true, links);
    // Slots 1 to 4 are left empty and cost one flag each. They must be written even so, or the
    // bump flag would be read as slot 1.
    for (int i = 0; i < 4; ++i) Bool(b, v, false);
    Bool(b, v, c.bump);
    if (c.bump) {
        Binding(b, v, 1, false, links);
        // Luma scale, luma offset and the four matrix values belong to the bump slot alone and
        // follow its binding. They are absent when its flag is off.
        b.f32(0.5f).f32(0.25f).f32(1).f32(2).f32(3).f32(4);
    }
    Bool(b, v, true);
    Binding(b, v, 2, false, links);
    // Slots at or past the count get no flag at all. Count 5 or 7 gives no turn of this loop, and
    // count 9 gives two, for slots 7 and 8.
    for (uint32_t slot = 7; slot < c.textureCount; ++slot) {
        Bool(b, v, DecalSet(c, slot));
        if (DecalSet(c, slot)) Binding(b, v, 3 + (slot - 7), false, links);
    }
    // Shader entries start at 10.0.1.0. A used entry is flag, binding and one more integer, here
    // 77; an unused entry is its flag and nothing else.
    if (v >= V(10, 0, 1, 0)) {
        b.u32(2);
        Bool(b, v, true);
        Binding(b, v, 0, false, links);
        b.u32(77);
        Bool(b, v, false);
    }
    return b;
}

// The listing of a slot from 7 on, as PropertyBytes gives it.
std::string DecalListing(const Case& c, uint32_t slot, const ObjectList& objects) {
    // The listing numbers decals from slot 6, so slot 7 is "Decal 1" and slot 10 is "Decal 4".
    const bool set = DecalSet(c, slot);
    const std::string flag = "    Has Decal " + std::to_string(slot - 6) + " Texture:  ";
    if (!set) return flag + "0\n";
    const std::string ps2L = c.version <= V(10, 2, 0, 0) ? "3" : "0";
    const std::string unknown1 = c.version <= V(4, 1, 0, 12) ? "6" : "0";
    return flag + "1\n      Source:  " + objects[3 + (slot - 7)]->IdText() +
           "\n      Clamp Mode:  CLAMP_S_WRAP_T\n      Filter Mode:  FILTER_NEAREST_MIPLERP\n"
           "      Texture Set:  2\n      PS2 L:  " +
           ps2L + "\n      PS2 K:  65461\n      Unknown1:  " + unknown1 +
           "\n      Has Texture Transform:  0\n";
}

// Seven textures cover the largest case: indices 0 to 2 serve base, bump and decal 0, and 3 to 6
// serve slots 7 to 10. A case that sets slot 11 or higher would need a longer list.
ObjectList Sources() {
    ObjectList objects;
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g"}) {
        BlockRef<NiSourceTexture> t(new NiSourceTexture);
        t->SetName(name);
        objects.push_back(AsBlock<NiObject>(t));
    }
    return objects;
}

// Links are written as positions in the object list, so reading the bytes back needs a list in the
// same order.
std::string Write(NiObject& block, const ObjectList& objects, FileVersion v) {
    LinkMap map;
    for (uint32_t i = 0; i < objects.size(); ++i) map[objects[i]] = i;
    OutStream out;
    block.Write(out, map, v, 0);
    return out.str();
}

// Reads a property, resolves its links and returns it. The expected link count should come from
// the code that built the bytes, not from the block, or the check would prove nothing.
BlockRef<NiTexturingProperty> ReadProperty(const std::string& bytes, FileVersion v, const ObjectList& objects,
                                           size_t expectedLinks) {
    BlockRef<NiTexturingProperty> p(new NiTexturingProperty);
    InStream in(bytes);
    LinkStack links;
    p->Read(in, links, v, 0);
    // Leftover bytes mean that a field was skipped, which the value checks alone might not reveal.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(links.size(), expectedLinks);
    links.push_back(9); // the next block's
    p->ResolveLinks(objects, links, v, 0);
    // Resolving must take exactly the property's own links from the front. One too many would eat
    // the 9, and one too few would leave an own link before it.
    EXPECT_EQ(links, LinkStack{9});
    return p;
}

// Gives the source as a base-class pointer, so it can be compared directly with an entry of the
// object list or with a null pointer.
NiObject* SourceOf(const TextureBinding& b) { return b.source.Get(); }

// Every slot below the count is a flag and, when the flag is set, its
// binding, at every version; the seven named slots are there whatever the
// count.
TEST(TextureProperty, RoundTripsAtEachLayout) {
    std::vector<Case> cases = {
        {V(4, 1, 0, 12), 8, 1, true},     {V(4, 1, 0, 13), 7, 0, true},
        {V(10, 0, 1, 2), 8, 1, true},     {V(10, 0, 1, 3), 8, 1, false},
        {V(10, 1, 0, 0), 8, 1, true},     {V(10, 2, 0, 0), 8, 0, true},
        {V(10, 2, 0, 1), 9, 1, true},     {V(20, 0, 0, 5), 8, 0, true},
        {V(20, 0, 0, 5), 11, 0xF, false}, {V(10, 0, 1, 0), 5, 0, true},
        {V(20, 0, 0, 4), 0, 0, false},
    };
    for (FileVersion v : {V(4, 0, 0, 2), V(10, 0, 1, 0), V(20, 0, 0, 4)})
        for (uint32_t count : {7u, 8u, 9u, 10u})
            for (uint32_t decals : {0x7u, 0x5u, 0x2u})
                cases.push_back({v, count, decals, count != 9});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.version << std::dec << " count " << c.textureCount
                     << " decals " << c.decals << " bump " << c.bump);
        size_t pushes = 0;
        const Bytes bytes = PropertyBytes(c, pushes);
        const ObjectList objects = Sources();
        BlockRef<NiTexturingProperty> p = ReadProperty(bytes.str(), c.version, objects, pushes);

        const bool shaders = c.version >= V(10, 0, 1, 0);
        int decalsSet = 0;
        // Goes to slot 7 even when the count is 7 or less, since asking for that slot must answer
        // "not set" and not throw.
        for (uint32_t slot = 7; slot < std::max(c.textureCount, 8u); ++slot) {
            EXPECT_EQ(p->HasTexture(int(slot)), DecalSet(c, slot)) << slot;
            EXPECT_EQ(SourceOf(p->GetTexture(int(slot))),
                      DecalSet(c, slot) ? objects[3 + (slot - 7)].Get() : nullptr)
                << slot;
            decalsSet += DecalSet(c, slot);
        }
        EXPECT_EQ(p->GetApplyMode(), ApplyMode::APPLY_HILIGHT);
        // This getter returns the number of slots in use, not the stored count. With count 10,
        // decals 0x5 and bump on, it is base, decal 0, bump and slots 7 and 9, so 5.
        EXPECT_EQ(p->GetTextureCount(), 2 + c.bump + decalsSet);
        EXPECT_EQ(SourceOf(p->GetTexture(0)), objects[0].Get());
        EXPECT_EQ(SourceOf(p->GetTexture(5)), c.bump ? objects[1].Get() : nullptr);
        EXPECT_EQ(SourceOf(p->GetTexture(6)), objects[2].Get());
        EXPECT_EQ(p->GetTexture(0).clampMode, ClampMode::CLAMP_S_WRAP_T);
        EXPECT_EQ(p->GetTexture(0).hasTextureTransform, c.version >= V(10, 1, 0, 0));
        EXPECT_EQ(p->GetTexture(0).ps2K, 0xFFB5);
        // Without a bump slot nothing is read for the two luma values, and they stay at 0.
        EXPECT_EQ(p->GetLumaScale(), c.bump ? 0.5f : 0.0f);
        EXPECT_EQ(p->GetLumaOffset(), c.bump ? 0.25f : 0.0f);
        // An assertion that ends the test, because the calls below would ask for entries that do
        // not exist.
        ASSERT_EQ(p->GetShaderTextureCount(), shaders ? 2 : 0);
        if (shaders) {
            EXPECT_EQ(SourceOf(p->GetShaderTexture(0)), objects[0].Get());
            EXPECT_EQ(SourceOf(p->GetShaderTexture(1)), nullptr);
        }
        // Writing at the version that was read must give the same bytes, which covers the fields
        // that have no check of their own above.
        EXPECT_EQ(Write(*p, objects, c.version), bytes.str());

        // The slots from 7 on list right after decal 0's binding, a level
        // deeper, in slot order.
        const std::string text = p->AsText(false);
        std::string decalLines;
        for (uint32_t slot = 7; slot < c.textureCount; ++slot)
            decalLines += DecalListing(c, slot, objects);
        // The shader count is listed whatever the version read, so its label is a fixed end mark.
        // The decal block is found by stepping back from it by its own expected length.
        const size_t end = text.find("  Num Shader Textures:");
        const std::string decal0End = "    Has Texture Transform:  0\n";
        // Both lengths are subtracted from an unsigned position below, so a listing that is too
        // short has to stop here before the result wraps round.
        ASSERT_GE(end, decalLines.size() + decal0End.size()) << text;
        const size_t begin = end - decalLines.size();
        EXPECT_EQ(text.substr(begin, decalLines.size()), decalLines) << text;
        EXPECT_EQ(text.substr(begin - decal0End.size(), decal0End.size()), decal0End) << text;
        // The label starts four characters into its line, after the indent, hence begin + 4. With
        // a count of 7 or less no such line may appear at all.
        EXPECT_EQ(text.find("Has Decal 1"), decalLines.empty() ? std::string::npos : begin + 4)
            << text;
    }
}

TEST(TextureProperty, ASourceOfAnotherClassIsRefused) {
    // Every source a palette, or only the one that decal 2 names.
    const Case cases[] = {{V(20, 0, 0, 5), 7, 0, false}, {V(4, 0, 0, 2), 9, 0x2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textureCount);
        size_t pushes = 0;
        const Bytes bytes = PropertyBytes(c, pushes);
        ObjectList objects = Sources();
        // The first case replaces every source. In the second, mask 0x2 sets slot 8, whose source
        // index is 3 + (8 - 7) = 4, so just that entry is swapped and the error must come from a
        // slot past the named ones.
        if (c.textureCount == 7)
            for (auto& o : objects)
                o = BlockRef<NiObject>(new NiPalette);
        else
            objects[4] = BlockRef<NiObject>(new NiPalette);
        NiTexturingProperty p;
        InStream in(bytes.str());
        LinkStack links;
        p.Read(in, links, c.version, 0);
        // Reading succeeds because it sees mere indices. The class can be checked only once an
        // index is turned into a block.
        EXPECT_THROW(p.ResolveLinks(objects, links, c.version, 0), std::runtime_error);
    }
}

TEST(TextureProperty, DefaultBlockWritesNoBinding) {
    NiTexturingProperty p;
    Bytes expected;
    NetPart(expected, V(10, 0, 1, 0), "");
    // The defaults are flags 0, apply mode 2 (listed as APPLY_MODULATE) and a count of 7, which is
    // why seven empty flags follow.
    expected.u16(0).u32(2).u32(7);
    for (int i = 0; i < 7; ++i) expected.u8(0);
    expected.u32(0);
    EXPECT_EQ(Write(p, {}, V(10, 0, 1, 0)), expected.str());
    EXPECT_EQ(p.GetTextureCount(), 0);
    // The bump matrix starts with 1 on the diagonal and 0 beside it, not with all zeros.
    EXPECT_EQ(p.GetBumpMapMatrix().m[0][0], 1.0f);
    EXPECT_EQ(p.GetBumpMapMatrix().m[0][1], 0.0f);
}

// Fixes the exact text of a whole property. The transform lines appear, one level deeper, because
// the flag is on; the centre offset was not set and lists as zeros.
TEST(TextureProperty, ListingWithABaseTexture) {
    BlockRef<NiSourceTexture> stone(new NiSourceTexture);
    stone->SetName("stone");
    TextureBinding base;
    base.source = stone;
    base.filterMode = FilterMode::FILTER_BILERP;
    base.textureSet = 1;
    base.hasTextureTransform = true;
    base.translation = {0.5f, 0};
    base.tiling = {2, 2};
    base.wRotation = 0.25f;
    base.transformType = 1;
    NiTexturingProperty p;
    p.SetName("mat");
    p.SetTexture(0, base);
    // Growing the shader list creates unused entries, which list as a single "Is Used" line.
    p.SetShaderTextureCount(1);
    const std::string expected = "  Name:  mat\n"
                                 "  Extra Data:  NULL\n"
                                 "  Num Extra Data List:  0\n"
                                 "  Controller:  NULL\n"
                                 "  Flags:  0\n"
                                 "  Apply Mode:  APPLY_MODULATE\n"
                                 "  Texture Count:  7\n"
                                 "  Has Base Texture:  1\n"
                                 "    Source:  " + stone->IdText() + "\n"
                                 "    Clamp Mode:  WRAP_S_WRAP_T\n"
                                 "    Filter Mode:  FILTER_BILERP\n"
                                 "    Texture Set:  1\n"
                                 "    PS2 L:  0\n"
                                 "    PS2 K:  65461\n"
                                 "    Unknown1:  0\n"
                                 "    Has Texture Transform:  1\n"
                                 "      Translation:  (   0.5,     0)\n"
                                 "      Tiling:  (     2,     2)\n"
                                 "      W Rotation:  0.25\n"
                                 "      Transform Type?:  1\n"
                                 "      Center Offset:  (     0,     0)\n"
                                 "  Has Dark Texture:  0\n"
                                 "  Has Detail Texture:  0\n"
                                 "  Has Gloss Texture:  0\n"
                                 "  Has Glow Texture:  0\n"
                                 "  Has Bump Map Texture:  0\n"
                                 "  Has Decal 0 Texture:  0\n"
                                 "  Num Shader Textures:  1\n"
                                 "    Is Used:  0\n";
    EXPECT_EQ(p.AsText(false), expected);
}

TEST(TextureProperty, ListingOfDecalOneBumpAndShaderEntries) {
    size_t pushes = 0;
    const Bytes bytes = PropertyBytes({V(20, 0, 0, 5), 8, 1, true}, pushes);
    const ObjectList objects = Sources();
    BlockRef<NiTexturingProperty> p = ReadProperty(bytes.str(), V(20, 0, 0, 5), objects, pushes);
    const std::string text = p->AsText(false);
    const std::string bump = "  Has Bump Map Texture:  1\n"
                             "    Source:  " + objects[1]->IdText() + "\n"
                             "    Clamp Mode:  CLAMP_S_WRAP_T\n"
                             "    Filter Mode:  FILTER_NEAREST_MIPLERP\n"
                             "    Texture Set:  2\n"
                             "    PS2 L:  0\n"
                             "    PS2 K:  65461\n"
                             "    Unknown1:  0\n"
                             "    Has Texture Transform:  0\n"
                             "    Bump Map Luma Scale:  0.5\n"
                             "    Bump Map Luma Offset:  0.25\n"
                             "    Bump Map Matrix:  \n";
    EXPECT_NE(text.find(bump), std::string::npos) << text;
    const std::string decal1 = "    Has Decal 1 Texture:  1\n"
                               "      Source:  " + objects[3]->IdText() + "\n";
    EXPECT_NE(text.find(decal1), std::string::npos) << text;
    // Compared with the very end of the text, so it also proves that nothing is listed after the
    // last shader entry.
    const std::string shaders = "  Num Shader Textures:  2\n"
                                "    Is Used:  1\n"
                                "      Source:  " + objects[0]->IdText() + "\n"
                                "      Clamp Mode:  CLAMP_S_WRAP_T\n"
                                "      Filter Mode:  FILTER_NEAREST_MIPLERP\n"
                                "      Texture Set:  2\n"
                                "      PS2 L:  0\n"
                                "      PS2 K:  65461\n"
                                "      Unknown1:  0\n"
                                "      Has Texture Transform:  0\n"
                                "      Unknown Int:  77\n"
                                "    Is Used:  0\n";
    EXPECT_EQ(text.substr(text.size() - shaders.size()), shaders);
}

TEST(TextureProperty, SlotAccessors) {
    BlockRef<NiSourceTexture> src(new NiSourceTexture);
    TextureBinding b;
    b.source = src;
    NiTexturingProperty p;
    p.SetTexture(0, b);
    p.SetTexture(5, b);
    EXPECT_EQ(p.GetTextureCount(), 2);

    // Slot 7 lies beyond the default count of 7.
    try {
        p.SetTexture(7, b);
        ADD_FAILURE() << "slot 7 accepted at count 7";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "SetTexture - Index out of range.  Call SetTextureCount to resize.");
    }
    EXPECT_THROW(p.SetTexture(-1, b), std::runtime_error);
    // At count 7 slot 7 can be queried but not set; the setter above throws for it.
    EXPECT_FALSE(p.HasTexture(7));
    p.SetTextureCount(8);
    p.SetTexture(7, b);
    EXPECT_TRUE(p.HasTexture(7));
    EXPECT_EQ(p.GetTextureCount(), 3);

    // Written at 20.0.0.4 with the count 8, the second decal comes back.
    LinkMap map{{AsBlock<NiObject>(src), 0}};
    OutStream out;
    p.Write(out, map, V(20, 0, 0, 4), 0);
    // Links: the controller, then slots 0, 5 and 7.
    BlockRef<NiTexturingProperty> back = ReadProperty(out.str(), V(20, 0, 0, 4), {AsBlock<NiObject>(src)}, 4);
    EXPECT_TRUE(back->HasTexture(7));
    EXPECT_EQ(SourceOf(back->GetTexture(7)), src.Get());

    // Lowering the count clears the slots it drops, and only those.
    NiTexturingProperty q;
    for (int slot = 0; slot < 7; ++slot) q.SetTexture(slot, b);
    // The count rules the named slots too: at 5, slots 5 and 6 are emptied although they still
    // exist.
    q.SetTextureCount(5);
    for (int slot = 0; slot < 8; ++slot) EXPECT_EQ(q.HasTexture(slot), slot < 5) << slot;
    EXPECT_EQ(SourceOf(q.GetTexture(6)), nullptr);
    // One owned link per set slot, even though all five hold the same texture. Equal sources are
    // not merged.
    EXPECT_EQ(q.OwnedLinks().size(), 5u);
    // From a count above the named slots, down to 0: every slot goes.
    p.SetTextureCount(0);
    EXPECT_EQ(p.GetTextureCount(), 0);
    EXPECT_TRUE(p.OwnedLinks().empty());
}

// The slots after decal 1 take the accessors below the count, are written
// and read back, and go when the count drops below them.
TEST(TextureProperty, SlotsAfterDecalOne) {
    // Slot 9 is set and its neighbours 8 and 10 are left empty, so a slot stored under the wrong
    // number would be noticed.
    const ObjectList sources = Sources();
    TextureBinding b;
    b.source = CastBlock<NiSourceTexture>(sources[4]);
    b.textureSet = 5;
    NiTexturingProperty p;
    p.SetTextureCount(11);
    p.SetTexture(9, b);
    EXPECT_FALSE(p.HasTexture(8));
    EXPECT_TRUE(p.HasTexture(9));
    EXPECT_FALSE(p.HasTexture(10));
    EXPECT_EQ(SourceOf(p.GetTexture(9)), sources[4].Get());
    EXPECT_EQ(p.GetTexture(9).textureSet, 5u);
    // An empty slot below the count gives an empty binding; the error is kept for slots past the
    // count.
    EXPECT_EQ(SourceOf(p.GetTexture(10)), nullptr);
    EXPECT_EQ(p.GetTextureCount(), 1);
    // Past the count: the errors of slots that do not exist.
    try {
        (void)p.HasTexture(11);
        ADD_FAILURE() << "slot 11 accepted at count 11";
    } catch (const char* text) {
        EXPECT_STREQ(text, "You have specified an invalid texture type.");
    }
    EXPECT_THROW(p.GetTexture(11), std::runtime_error);
    EXPECT_THROW(p.SetTexture(11, b), std::runtime_error);

    // The slots up to the count are written, the empty ones as a flag.
    for (FileVersion v : {V(4, 0, 0, 2), V(10, 0, 1, 0), V(20, 0, 0, 4)}) {
        SCOPED_TRACE(testing::Message() << std::hex << v);
        const std::string bytes = Write(p, sources, v);
        Bytes net;
        const size_t netLinks = NetPart(net, v, "");
        BlockRef<NiTexturingProperty> back = ReadProperty(bytes, v, sources, netLinks + 1);
        for (int slot = 0; slot < 11; ++slot)
            EXPECT_EQ(back->HasTexture(slot), slot == 9) << slot;
        EXPECT_EQ(SourceOf(back->GetTexture(9)), sources[4].Get());
        EXPECT_EQ(Write(*back, sources, v), bytes);
        const std::string text = back->AsText(false);
        EXPECT_NE(text.find("  Texture Count:  11\n"), std::string::npos) << text;
        EXPECT_NE(
            text.find("    Has Decal 3 Texture:  1\n      Source:  " + sources[4]->IdText() + "\n"),
            std::string::npos)
            << text;
        EXPECT_NE(text.find("    Has Decal 4 Texture:  0\n"), std::string::npos) << text;
    }

    // Lowering the count drops the slots past it, with their sources.
    p.SetTextureCount(9);
    EXPECT_THROW(p.GetTexture(9), std::runtime_error);
    EXPECT_TRUE(p.OwnedLinks().empty());
    // Raising the count again must not bring the old binding back, so slot 9 returns empty with
    // its texture set at 0.
    p.SetTextureCount(10);
    EXPECT_FALSE(p.HasTexture(9));
    EXPECT_EQ(p.GetTexture(9).textureSet, 0u);

    // A huge count holds no slot until one is set; clearing goes by the
    // slots held, not by the count.
    p.SetTextureCount(0xFFFFFFFF);
    EXPECT_FALSE(p.HasTexture(2000000000));
    EXPECT_EQ(SourceOf(p.GetTexture(2000000000)), nullptr);
    p.SetTexture(20, b);
    EXPECT_TRUE(p.HasTexture(20));
    EXPECT_EQ(p.GetTextureCount(), 1);
    p.ClearTexture(20);
    p.ClearTexture(2000000000);
    EXPECT_EQ(p.GetTextureCount(), 0);
    EXPECT_TRUE(p.OwnedLinks().empty());
    p.SetTexture(20, b);
    // Slot 20 lies past the new count, so its texture is released, just as for a small count.
    p.SetTextureCount(7);
    EXPECT_TRUE(p.OwnedLinks().empty());
    EXPECT_FALSE(p.HasTexture(7));
}

// A count of slots that the bytes left could not hold is refused where it
// stands, before anything is sized from it.
TEST(TextureProperty, ACountTheBytesCannotHoldIsRefused) {
    for (FileVersion v : {V(4, 0, 0, 2), V(20, 0, 0, 4)}) {
        for (uint32_t count : {0xFFFFFFFFu, 40u}) {
            SCOPED_TRACE(testing::Message() << std::hex << v << std::dec << " count " << count);
            Bytes b;
            NetPart(b, v, "tp");
            if (v <= V(10, 0, 1, 2)) b.u16(0);
            // Leaves 39 bytes after the count. An empty slot needs at least one byte, so 40 is the
            // smallest count that cannot fit with one-byte flags; with four-byte flags it is far
            // out of reach.
            b.u32(2).u32(count).zeros(39);
            NiTexturingProperty p;
            InStream in(b.str());
            LinkStack links;
            try {
                p.Read(in, links, v, 0);
                ADD_FAILURE() << "read";
            } catch (const std::runtime_error& e) {
                const std::string expected =
                    "Invalid count " + std::to_string(count) + " for \"Texture Count\"";
                // Searching backwards from position 0 matches at the start alone, so the message
                // may go on after the expected words.
                EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << e.what();
            }
        }
    }
    // As many empty slots as the bytes hold read, and write back.
    const FileVersion v = V(20, 0, 0, 4);
    Bytes b;
    size_t links = NetPart(b, v, "tp");
    // The same 39 bytes, now split into 35 one-byte flags and the four-byte shader count.
    b.u32(2).u32(35).zeros(35).u32(0);
    BlockRef<NiTexturingProperty> p = ReadProperty(b.str(), v, {}, links);
    EXPECT_EQ(p->GetTextureCount(), 0);
    EXPECT_FALSE(p->HasTexture(34));
    EXPECT_EQ(Write(*p, {}, v), b.str());
}

TEST(TextureProperty, SlotErrors) {
    NiTexturingProperty p;
    // With the default count of 7, slot 8 is past the end and -1 is negative. HasTexture throws a
    // plain character pointer here, while GetTexture throws a runtime_error, so callers need
    // different handlers.
    for (int slot : {8, -1}) {
        try {
            (void)p.HasTexture(slot);
            ADD_FAILURE() << "no throw for slot " << slot;
        } catch (const char* text) {
            EXPECT_STREQ(text, "You have specified an invalid texture type.");
        }
    }
    try {
        p.GetTexture(8);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid texture requested.");
    }
    EXPECT_THROW(p.GetTexture(-1), std::runtime_error);
    // Clearing a slot that does not exist is silently accepted, unlike the getters.
    p.ClearTexture(8);
    p.ClearTexture(-3);
    EXPECT_EQ(p.GetTextureCount(), 0);
}

TEST(TextureProperty, ShaderTextures) {
    NiTexturingProperty p;
    p.SetShaderTextureCount(3);
    Bytes own;
    // Apply mode, count and seven empty flags are the same at both versions below; flags take one
    // byte at each.
    own.u32(2).u32(7);
    for (int i = 0; i < 7; ++i) own.u8(0);
    Bytes at10;
    NetPart(at10, V(10, 0, 1, 0), "");
    at10.u16(0).append(own).u32(3).u8(0).u8(0).u8(0);
    EXPECT_EQ(Write(p, {}, V(10, 0, 1, 0)), at10.str());
    EXPECT_NE(p.AsText(false).find("  Num Shader Textures:  3\n"), std::string::npos);
    Bytes at4;
    NetPart(at4, V(4, 2, 2, 0), "");
    at4.u16(0).append(own);
    EXPECT_EQ(Write(p, {}, V(4, 2, 2, 0)), at4.str());

    // A binding set on an unused entry is owned but never referenced.
    BlockRef<NiSourceTexture> src(new NiSourceTexture);
    TextureBinding b;
    b.source = src;
    p.SetShaderTexture(1, b);
    EXPECT_EQ(SourceOf(p.GetShaderTexture(1)), src.Get());
    auto owned = p.OwnedLinks();
    ASSERT_EQ(owned.size(), 1u);
    EXPECT_EQ(owned.front().Get(), static_cast<NiObject*>(src.Get()));
    LinkMap map{{AsBlock<NiObject>(src), 0}};
    OutStream out;
    p.Write(out, map, V(10, 0, 1, 0), 0);
    // The same bytes as before the binding was set: SetShaderTexture does not turn on the entry's
    // used flag, so neither its source nor its other fields are written.
    EXPECT_EQ(out.str(), at10.str());

    // Index 3 equals the count and is the first one out of range.
    for (int index : {3, -1}) {
        EXPECT_THROW(p.GetShaderTexture(index), std::runtime_error);
        try {
            p.SetShaderTexture(index, b);
            ADD_FAILURE() << "no error for " << index;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "SetShaderTexture - Index out of range.  Call SetShaderTextureCount to resize.");
        }
    }
    EXPECT_THROW(p.SetShaderTextureCount(-1), std::runtime_error);
    p.SetShaderTextureCount(1);
    EXPECT_EQ(p.GetShaderTextureCount(), 1);
    EXPECT_TRUE(p.OwnedLinks().empty()); // the dropped entry took its source along
}

} // namespace
