// Level-of-detail nodes and their range data: the value-switched layout,
// the owned range data and the untruncated level listing.
#include "EffectTestSupport.h"

#include "blocks/scene/NiLODData.h"
#include "blocks/scene/NiLODNode.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

using namespace Vornik;
using namespace EffectTest;

namespace {

// Crosses three file versions with four LOD types. A hand-built block is round-tripped, and its
// size and owned links are compared with the row, so a layout change has to be made both in the
// bytes built here and in the row.
TEST(LODBlocks, NodeLayoutFollowsTheLODType) {
    struct Case {
        uint32_t lodType;
        // Type 0 takes 4 bytes for the type, 12 for the centre, 4 for the count and 16 for two
        // near/far pairs. Type 1 takes the type, a 2-byte short and a 4-byte link. Type 2 and even
        // 0xFFFFFFFF are accepted and carry the type word alone.
        size_t ownBytes, ownLinks;
    } cases[] = {{0, 4 + 12 + 4 + 16, 0}, {1, 4 + 2 + 4, 1}, {2, 4, 0}, {0xFFFFFFFF, 4, 0}};
    for (FileVersion v : {V(4, 0, 0, 2), V(10, 1, 0, 0), V(20, 0, 0, 5)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << std::hex << v << " type " << c.lodType);
            Bytes b = NodeBytes(v, "LOD");
            const size_t parentEnd = b.size();
            b.u32(c.lodType);
            if (c.lodType == 0) b.f32(1).f32(2).f32(3).u32(2).f32(0).f32(10).f32(10).f32(50);
            if (c.lodType == 1) b.u16(7).u32(0);
            // Guards the test itself: the bytes built by hand must have the size the row claims
            // before the block is judged by them.
            EXPECT_EQ(b.size() - parentEnd, c.ownBytes);
            // The link value 0 written for type 1 is an index into this list, so it resolves to
            // this range data block.
            ObjectList objects = {CreateBlock("NiRangeLODData")};
            auto node = RoundTrip("NiLODNode", b, v, objects, AVLinks(v) + c.ownLinks);
            ASSERT_TRUE(node);
            EXPECT_TRUE(CastBlock<NiNode>(node));
            auto owned = node->OwnedLinks();
            EXPECT_EQ(owned.size(), c.ownLinks);
            if (c.ownLinks) {
                EXPECT_EQ(owned.back().Get(), objects[0].Get());
            }
        }
    }
}

// Files of 20.0.0.4 with user version 0 follow type 3 with the fields of
// type 1; elsewhere type 3 is followed by nothing.
TEST(LODBlocks, Type3CarriesTheRangeFieldsOnlyIn20_0_0_4FilesOfUserVersion0) {
    const struct {
        FileVersion v;
        UserVersion user;
        bool rangeFields;
    } layouts[] = {{V(20, 0, 0, 4), 0, true},
                   {V(20, 0, 0, 4), 11, false},
                   {V(20, 0, 0, 5), 0, false},
                   {V(10, 0, 1, 0), 0, false}};
    for (const auto& l : layouts) {
        SCOPED_TRACE(testing::Message() << std::hex << l.v << " user " << std::dec << l.user);
        Bytes b = NodeBytes(l.v, "base");
        b.u32(3);
        // kNone still takes up four bytes and counts as a link, but resolves to no object, which
        // is why no owned link is expected below.
        if (l.rangeFields) b.u16(0).u32(kNone);
        ObjectList objects = {CreateBlock("NiRangeLODData")};
        // The bool adds 1 to the expected link count just where the range data link is stored.
        auto node = RoundTrip("NiLODNode", b, l.v, objects, AVLinks(l.v) + l.rangeFields, l.user);
        ASSERT_TRUE(node);
        EXPECT_TRUE(node->OwnedLinks().empty());
        const std::string text = node->AsText(false);
        // The two range lines are listed for type 3 in all four layouts. Where the file holds no
        // such fields, their defaults, 0 and NULL, are shown.
        EXPECT_NE(text.find("  LOD Type:  3\n    Unknown Short:  0\n    Range Data:  NULL\n"),
                  std::string::npos)
            << text;
    }
    // The link there is the range data link, cast as for type 1.
    const FileVersion v = V(20, 0, 0, 4);
    Bytes b = NodeBytes(v, "base");
    b.u32(3).u16(5).u32(0);
    ObjectList objects = {CreateBlock("NiRangeLODData")};
    auto node = RoundTrip("NiLODNode", b, v, objects, AVLinks(v) + 1);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->OwnedLinks().back().Get(), objects[0].Get());
}

// Reading only collects link numbers, so a link to a block of the wrong class passes Read and is
// refused in ResolveLinks, once the objects are known.
TEST(LODBlocks, RangeDataThatIsNotRangeDataFailsTheRead) {
    const FileVersion v = V(20, 0, 0, 5);
    Bytes b = NodeBytes(v, "LOD");
    b.u32(1).u16(0).u32(0);
    auto node = CreateBlock("NiLODNode");
    InStream in(b.str());
    LinkStack links;
    node->Read(in, links, v, 0);
    ObjectList objects = {CreateBlock("NiScreenLODData")};
    EXPECT_THROW(node->ResolveLinks(objects, links, v, 0), std::runtime_error);
}

TEST(LODBlocks, DataBlocksRoundTrip) {
    for (FileVersion v : {V(4, 0, 0, 2), V(20, 0, 0, 5)}) {
        Bytes range;
        // A centre of three floats, a count of 3, then the six floats of three near/far pairs.
        range.f32(1).f32(2).f32(3).u32(3);
        for (int i = 0; i < 6; ++i)
            range.f32(float(i));
        RoundTrip("NiRangeLODData", range, v, {}, 0);

        Bytes screen;
        for (int i = 0; i < 8; ++i)
            screen.f32(float(i) / 2);
        // Here the count is 2 and covers just the two floats behind it, not the eight floats in
        // front.
        screen.u32(2).f32(5).f32(6);
        RoundTrip("NiScreenLODData", screen, v, {}, 0);
    }
    // The eight floats always come first: a count of 0 right after them.
    Bytes empty;
    empty.zeros(32).u32(0);
    RoundTrip("NiScreenLODData", empty, V(20, 0, 0, 5), {}, 0);
}

TEST(LODBlocks, NodeWithTwoLevelsListing) {
    const FileVersion v = V(20, 0, 0, 5);
    Bytes b = NodeBytes(v, "LOD");
    b.u32(0).f32(1).f32(2).f32(3).u32(2).f32(0).f32(10).f32(10).f32(50);
    auto node = CastBlock<NiLODNode>(RoundTrip("NiLODNode", b, v, {}, AVLinks(v)));
    ASSERT_TRUE(node);
    const std::string own = "  LOD Type:  0\n"
                            "    LOD Center:  (     1,     2,     3)\n"
                            "    Num LOD Levels:  2\n"
                            "      Near Extent:  0\n"
                            "      Far Extent:  10\n"
                            "      Near Extent:  10\n"
                            "      Far Extent:  50\n";
    // The qualified call skips virtual dispatch and gives the parent's listing alone, so only the
    // lines added by the LOD node are spelled out above.
    EXPECT_EQ(node->AsText(false), node->NiNode::AsText(false) + own);
}

TEST(LODBlocks, ListingsOfLevelsAreNeverCut) {
    const FileVersion v = V(20, 0, 0, 5);
    Bytes b = NodeBytes(v, "LOD");
    // Thirty levels are more than the 21 entries a non-verbose array listing shows before it is
    // cut, so a truncated level listing would be noticed.
    b.u32(0).zeros(12).u32(30).zeros(30 * 8);
    auto node = RoundTrip("NiLODNode", b, v, {}, AVLinks(v));
    Bytes r;
    r.zeros(12).u32(30).zeros(30 * 8);
    auto range = RoundTrip("NiRangeLODData", r, v, {}, 0);
    for (auto* block : {node.Get(), range.Get()}) {
        const std::string text = block->AsText(false);
        size_t lines = 0;
        // Each search restarts one character after the last hit, so every level is counted once.
        for (size_t p = text.find("Far Extent:  "); p != std::string::npos;
             p = text.find("Far Extent:  ", p + 1))
            ++lines;
        EXPECT_EQ(lines, 30u);
        EXPECT_EQ(text.find(kTruncated), std::string::npos);
    }
    // Range data levels sit one level in; the screen data's floats are cut.
    EXPECT_NE(range->AsText(false).find("\n    Near Extent:  0\n"), std::string::npos);
    Bytes s;
    // The eight leading floats are 32 bytes. The 25 counted floats pass the listing limit: indices
    // 0 to 20 are shown, then the truncation line, and index 24 appears only in verbose mode.
    s.zeros(32).u32(25).zeros(25 * 4);
    auto screen = RoundTrip("NiScreenLODData", s, v, {}, 0);
    const std::string text = screen->AsText(false);
    EXPECT_NE(text.find("    Unknown Floats[7]:  0\n  Unknown Count:  25\n"), std::string::npos);
    EXPECT_NE(text.find("    Unknown Floats 2[20]:  0\n" + std::string(kTruncated) + "\n"),
              std::string::npos);
    EXPECT_NE(screen->AsText(true).find("Unknown Floats 2[24]"), std::string::npos);
}

} // namespace
