// String palettes (names addressed by byte offset) and object palettes
// (names with back-pointers to scene objects).
#include "blocks/anim/Palettes.h"
#include "blocks/scene/EffectTestSupport.h"
#include "blocks/scene/NiNode.h"
#include "blocks/scene/SceneBaseSupport.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

using namespace Vornik;
using EffectTest::Addr;
using EffectTest::kNone;
using EffectTest::RoundTrip;
using VornikTest::Bytes;

namespace {

// The explicit length keeps the NUL bytes inside; without it the string would end after the first
// name. The names start at 0, 6 and 17, and the last one ends before 38. The 40 bytes take in the
// literal's own terminator, so two NULs close the text and anything appended starts at 40.
const std::string kNames("Bip01\0Bip01 Head\0NiTransformController\0", 40);

// The text is set as it stands and gets no closing NUL. The tests below depend on this when they
// need a last name that is left open.
BlockRef<NiStringPalette> PaletteOf(const std::string& text) {
    BlockRef<NiStringPalette> p(new NiStringPalette);
    p->SetPalette(text);
    return p;
}

TEST(PaletteString, RoundTripsAndListsTheTextWithItsNulBytes) {
    for (FileVersion v : {V(10, 2, 0, 0), V(20, 0, 0, 4)}) {
        Bytes b;
        b.str(kNames).u32(static_cast<uint32_t>(kNames.size()));
        BlockRef<NiObject> block = RoundTrip("NiStringPalette", b, v, {}, 0);
        ASSERT_TRUE(block);
        auto* palette = static_cast<NiStringPalette*>(block.Get());
        EXPECT_EQ(palette->GetPalette(), kNames);
        EXPECT_TRUE(block->OwnedLinks().empty());
        EXPECT_EQ(block->AsText(false), "  Palette:  " + kNames + "\n  Length:  " +
                                            std::to_string(kNames.size()) + "\n");
    }
}

// The length is the text's, as in every real file: a file that says
// another is read, and written with the text's.
TEST(PaletteString, LengthFollowsTheText) {
    Bytes b;
    b.str("a").u32(2);
    BlockRef<NiObject> block(new NiStringPalette);
    InStream in(b.str());
    LinkStack links;
    block->Read(in, links, V(20, 0, 0, 4), 0);
    EXPECT_EQ(EffectTest::Written(*block, V(20, 0, 0, 4)), Bytes().str("a").u32(1).str());
    auto* palette = static_cast<NiStringPalette*>(block.Get());
    palette->SetPalette(kNames);
    palette->AddSubStr("Extra");
    const std::string text = kNames + std::string("Extra\0", 6);
    EXPECT_EQ(EffectTest::Written(*block, V(20, 0, 0, 4)),
              Bytes().str(text).u32(static_cast<uint32_t>(text.size())).str());
}

TEST(PaletteString, GetSubStrStopsAtNulOrEndAndRefusesOutOfRangeOffsets) {
    auto palette = PaletteOf(kNames + "Tail"); // the last name has no NUL
    // An offset outside the text gives an empty string, not an exception, which is the same answer
    // as an offset on a NUL. An offset inside a name gives the rest of it: 8 lies two bytes into
    // the name at 6. With "Tail" the text is 44 bytes long, so 44 is the first offset past its
    // last byte.
    struct Case {
        int16_t offset;
        std::string expected;
    } cases[] = {
        {0, "Bip01"}, {6, "Bip01 Head"}, {8, "p01 Head"}, {5, ""}, // on a NUL
        {40, "Tail"}, {42, "il"},        {44, ""},                 // at the end
        {300, ""},    {-1, ""},          {-2, ""},        {INT16_MIN, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(palette->GetSubStr(c.offset), c.expected) << c.offset;
    // In an empty palette even offset 0 is already the end.
    EXPECT_EQ(PaletteOf("")->GetSubStr(0), "");
}

TEST(PaletteString, AddSubStrFindsWholeNamesAndTailsButNotPrefixes) {
    auto palette = PaletteOf(std::string("Bip01 Head\0", 11));
    // A tail of a name is found inside it.
    EXPECT_EQ(palette->AddSubStr("Head"), 6u);
    // A match has to be followed by a NUL, which both "Head" and the whole name are. Finding one
    // returns its offset and leaves the text alone, as the next check shows.
    EXPECT_EQ(palette->AddSubStr("Bip01 Head"), 0u);
    EXPECT_EQ(palette->GetPalette(), std::string("Bip01 Head\0", 11));
    // A beginning is no match: it is appended after the former end.
    EXPECT_EQ(palette->AddSubStr("Bip01"), 11u);
    // The 11 old bytes plus five letters and a NUL make 17.
    EXPECT_EQ(palette->GetPalette(), std::string("Bip01 Head\0Bip01\0", 17));
    EXPECT_EQ(palette->GetSubStr(11), "Bip01");
    // Once it is stored with its NUL the same name is found at 11, so adding it again does not
    // grow the palette.
    EXPECT_EQ(palette->AddSubStr("Bip01"), 11u);
    // An empty text finds the first NUL.
    EXPECT_EQ(palette->AddSubStr(""), 10u);

    auto empty = PaletteOf("");
    // There is no NUL to find here, so one is appended at offset 0 and the palette is no longer
    // empty.
    EXPECT_EQ(empty->AddSubStr(""), 0u);
    EXPECT_EQ(empty->GetPalette(), std::string(1, '\0'));
    // A palette whose last name lacks its NUL does not match that name.
    auto open = PaletteOf("abc");
    // The new copy goes directly behind the open name, giving "abcabc" and a NUL. Offset 3 reads
    // "abc", while a read from 0 would run through both.
    EXPECT_EQ(open->AddSubStr("abc"), 3u);
    EXPECT_EQ(open->GetSubStr(3), "abc");
}

// The reader takes strings of up to 10000 bytes: a palette at the limit reads
// back, one byte more is refused by the write, which would not read back.
TEST(PaletteString, AWriteRefusesATextLongerThanTheReaderAccepts) {
    const std::string atLimit =
        EffectTest::Written(*PaletteOf(std::string(10000, 'x')), V(20, 0, 0, 4));
    NiStringPalette copy;
    InStream in(atLimit);
    LinkStack links;
    // The block is only read, not resolved, as a string palette has no links to bind.
    copy.Read(in, links, V(20, 0, 0, 4), 0);
    EXPECT_EQ(copy.GetPalette(), std::string(10000, 'x'));

    // The exception is caught by hand so that its text, with both the length and the limit in it,
    // can be compared.
    try {
        EffectTest::Written(*PaletteOf(std::string(10001, 'x')), V(20, 0, 0, 4));
        ADD_FAILURE() << "wrote a string of 10001 bytes";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(
            e.what(),
            "Cannot write a string of 10001 characters: files hold at most 10000 in one string.");
    }
}

// Block 0 is the palette; 1 a node; 2 a string palette (no scene object).
ObjectList ObjectPaletteGraph() {
    ObjectList objects{BlockRef<NiObject>(new NiDefaultAVObjectPalette), CreateBlock("NiNode"),
                       BlockRef<NiObject>(new NiStringPalette)};
    static_cast<NiNode*>(objects[1].Get())->SetName("Bip01");
    return objects;
}

// Each entry is a name and a link index. The first always names the node; the caller picks the
// second: none for an empty entry, 2 for a block of the wrong class, 3 for an index past the three
// blocks.
Bytes ObjectPaletteBytes(uint32_t secondIndex) {
    Bytes b;
    b.u32(7).u32(2);
    b.str("Bip01").u32(1);
    b.str("gone").u32(secondIndex);
    return b;
}

TEST(PaletteObject, RoundTripsWithUncountedBackPointersAndListsAddresses) {
    for (FileVersion v : {V(10, 1, 0, 106), V(20, 0, 0, 5)}) {
        ObjectList objects = ObjectPaletteGraph();
        // Taken before the palette is read. A counted link would raise it while `block` is alive,
        // so an equal count afterwards shows that the entry does not keep the node alive.
        const int32_t nodeCount = objects[1]->RefCount();
        BlockRef<NiObject> block =
            RoundTrip("NiDefaultAVObjectPalette", ObjectPaletteBytes(kNone), v, objects, 2);
        ASSERT_TRUE(block);
        EXPECT_EQ(objects[1]->RefCount(), nodeCount);
        EXPECT_TRUE(block->OwnedLinks().empty());
        // Back-pointers are listed by address, so the expected text is built from this run's
        // objects, and the empty entry shows the null address.
        EXPECT_EQ(block->AsText(false), "  Unknown Int:  7\n"
                                        "  Num Objs:  2\n"
                                        "    Name:  Bip01\n"
                                        "    Object:  " +
                                            Addr(objects[1].Get()) +
                                            "\n"
                                            "    Name:  gone\n"
                                            "    Object:  " +
                                            Addr(nullptr) + "\n");
    }
}

TEST(PaletteObject, AnObjectThatIsNoSceneObjectFailsTheCast) {
    // Index 2 exists but is a string palette, and 3 is one past the end. Both must end in the same
    // cast error.
    for (uint32_t index : {2u, 3u}) {
        ObjectList objects = ObjectPaletteGraph();
        NiDefaultAVObjectPalette palette;
        const std::string bytes = ObjectPaletteBytes(index);
        InStream in(bytes);
        LinkStack links;
        // Reading stands outside the try block because it must succeed: a bad index is only
        // noticed when the links are resolved.
        palette.Read(in, links, V(20, 0, 0, 4), 0);
        try {
            palette.ResolveLinks(objects, links, V(20, 0, 0, 4), 0);
            ADD_FAILURE() << "index " << index << " resolved";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), SceneBaseTest::kCastError);
        }
    }
}

TEST(PaletteObject, AnEntryCountTheBytesCannotHoldIsRefused) {
    Bytes b;
    // The links of 1000 entries would fill the 4000 bytes exactly, so it is the names that no
    // longer fit.
    b.u32(0).u32(1000).zeros(4000);
    NiDefaultAVObjectPalette palette;
    InStream in(b.str());
    LinkStack links;
    EXPECT_THROW(palette.Read(in, links, V(20, 0, 0, 4), 0), std::runtime_error);
}

} // namespace
