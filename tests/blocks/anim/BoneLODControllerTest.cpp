// Bone level-of-detail controllers: the group layout after the controller
// header, the links it binds and owns, and the listing of the groups.
#include "PropertyControllerTestSupport.h"

#include "blocks/anim/BoneLODControllers.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

using namespace Vornik;
using namespace PropertyControllerTest;

namespace {

// 0-2 nodes, 3 and 5 shapes, 4 a skin instance.
ObjectList Scene() {
    // The byte builders and the table of wrong links below refer to these positions, from 0 to 5;
    // 6 is used there as the first index past the end.
    return {CreateBlock("NiNode"),     CreateBlock("NiNode"),         CreateBlock("NiNode"),
            CreateBlock("NiTriShape"), CreateBlock("NiSkinInstance"), CreateBlock("NiTriShape")};
}

// Two node groups of 3 and 0 nodes.
Bytes NodeGroupBytes() {
    // The two integers 77 and 88 stand on either side of the group count, so a reader that takes
    // them in the wrong order would get 77 or 88 groups instead of 2. The second group is only its
    // zero count, which checks that an empty group uses up four bytes and no links.
    Bytes b = ControllerBytes(kNone, 0);
    b.u32(77).u32(2).u32(88);
    b.u32(3).u32(0).u32(1).u32(2);
    b.u32(0);
    return b;
}

// One shape group of a full pair and a pair without skin, then a second
// shape list of a shape and an empty entry.
Bytes ShapeGroupBytes() {
    Bytes b;
    // One group with a count of 2, then the pairs (3, 4) and (5, none). The count in a group is of
    // pairs, so it stands for four links, not two.
    b.u32(1).u32(2).u32(3).u32(4).u32(5).u32(kNone);
    b.u32(2).u32(5).u32(kNone);
    return b;
}

// The number of links pushed and the number owned differ on purpose. The full block pushes 3 node
// links, 4 from the shape pairs and 2 from the second list, empty ones included, but owns only 7
// of those 9. Block 0 is also named in the controller header and still appears once, so that link
// isn't owned.
TEST(BoneLODController, RoundTripsAndOwnsItsGroupsInFileOrder) {
    for (FileVersion v : {V(4, 0, 0, 2), V(10, 1, 0, 0), V(20, 0, 0, 5)}) {
        SCOPED_TRACE(testing::Message() << std::hex << v);
        ObjectList objects = Scene();
        auto bs =
            RoundTrip("NiBSBoneLODController", NodeGroupBytes(), v, objects, kControllerLinks + 3);
        ASSERT_TRUE(bs);
        EXPECT_TRUE(CastBlock<ABoneLODController>(bs));
        EXPECT_EQ(Pointers(bs->OwnedLinks()),
                  (std::vector<NiObject*>{objects[0].Get(), objects[1].Get(), objects[2].Get()}));

        // The larger class continues the layout of the smaller one: the shape groups and the
        // second list follow the node groups directly, so the same node bytes serve both classes.
        // Block 5 is reached through a pair and through the second list, and is expected twice
        // because owned links aren't merged.
        Bytes full = NodeGroupBytes();
        full.append(ShapeGroupBytes());
        auto lod = RoundTrip("NiBoneLODController", full, v, objects, kControllerLinks + 3 + 4 + 2);
        ASSERT_TRUE(lod);
        // The empty skin instance and the empty second-list entry are left out.
        EXPECT_EQ(Pointers(lod->OwnedLinks()),
                  (std::vector<NiObject*>{objects[0].Get(), objects[1].Get(), objects[2].Get(),
                                          objects[3].Get(), objects[4].Get(), objects[5].Get(),
                                          objects[5].Get()}));
    }
}

// The row 0, 3, 4, 5 would be correct, and each case departs from it in a single column, so every
// link kind is tested by itself. An index past the list, 6 with six blocks, must give the same
// message as a block of the wrong class.
TEST(BoneLODController, LinksOfTheWrongClassFailTheResolve) {
    const FileVersion v = V(20, 0, 0, 5);
    struct Case {
        const char* what;
        uint32_t node, shape, skin, shape2;
    } cases[] = {
        {"a node that is a shape", 3, 3, 4, 5},
        {"a shape that is a node", 0, 1, 4, 5},
        {"a skin instance that is a shape", 0, 3, 5, 5},
        {"a second-list shape that is a skin instance", 0, 3, 4, 4},
        {"an index past the block list", 0, 3, 4, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = ControllerBytes(kNone, 0);
        // The smallest block that holds every kind of link: one node group of one node, one shape
        // group of one pair, and one entry in the second list. The zeros are the integers around
        // the group count.
        b.u32(0).u32(1).u32(0).u32(1).u32(c.node);
        b.u32(1).u32(1).u32(c.shape).u32(c.skin);
        b.u32(1).u32(c.shape2);
        ExpectResolveError("NiBoneLODController", b, v, Scene(), kCastError);
    }
}

TEST(BoneLODController, ListingShowsEveryGroupWithoutHeadings) {
    const FileVersion v = V(20, 0, 0, 5);
    ObjectList objects = Scene();
    Bytes full = NodeGroupBytes();
    full.append(ShapeGroupBytes());
    // The 9 links are the 3 nodes, the 4 links in pairs and the 2 second-list entries; they are
    // counted whether or not they are empty.
    auto lod = RoundTrip("NiBoneLODController", full, v, objects, kControllerLinks + 9);
    ASSERT_TRUE(lod);
    // Indentation alone marks where a group begins, as no heading is printed. The empty node group
    // appears as its count line only, and empty links are listed as NULL in place, so the
    // positions still match the file.
    const std::string expected = ControllerListing(objects[0].Get()) +
                                 "  Unknown Int 1:  77\n"
                                 "  Num Node Groups:  2\n"
                                 "  Unknown Int 2:  88\n"
                                 "    Num Nodes:  3\n"
                                 "      Nodes[0]:  " +
                                 objects[0]->IdText() +
                                 "\n"
                                 "      Nodes[1]:  " +
                                 objects[1]->IdText() +
                                 "\n"
                                 "      Nodes[2]:  " +
                                 objects[2]->IdText() +
                                 "\n"
                                 "    Num Nodes:  0\n"
                                 "  Num Shape Groups:  1\n"
                                 "    Num Link Pairs:  2\n"
                                 "      Shape:  " +
                                 objects[3]->IdText() +
                                 "\n"
                                 "      Skin Instance:  " +
                                 objects[4]->IdText() +
                                 "\n"
                                 "      Shape:  " +
                                 objects[5]->IdText() +
                                 "\n"
                                 "      Skin Instance:  NULL\n"
                                 "  Num Shape Groups 2:  2\n"
                                 "    Shape Groups 2[0]:  " +
                                 objects[5]->IdText() +
                                 "\n"
                                 "    Shape Groups 2[1]:  NULL\n";
    EXPECT_EQ(lod->AsText(false), expected);
}

// The listing limit applies to each group separately. Of 25 nodes, indices 0 to 20 are printed and
// 21 to 24 are replaced by the notice, after which the next group starts afresh with its own node.
TEST(BoneLODController, EachNodeGroupIsCutAfterTwentyOneNodesUnlessVerbose) {
    const FileVersion v = V(20, 0, 0, 5);
    Bytes b = ControllerBytes(kNone, kNone);
    b.u32(0).u32(2).u32(0);
    b.u32(25);
    for (int i = 0; i < 25; ++i)
        b.u32(kNone);
    b.u32(1).u32(kNone);
    for (const char* name : {"NiBSBoneLODController", "NiBoneLODController"}) {
        SCOPED_TRACE(name);
        Bytes bytes = b;
        // The larger class reads two more counts after the node groups, so its bytes need a zero
        // for the shape groups and a zero for the second list.
        if (std::string(name) == "NiBoneLODController") bytes.u32(0).u32(0);
        // Every link is empty, so the object list can be empty too; the 26 links are 25 nodes and
        // the single node of the second group.
        auto block = RoundTrip(name, bytes, v, {}, kControllerLinks + 26);
        ASSERT_TRUE(block);
        for (bool verbose : {false, true}) {
            const std::string text = block->AsText(verbose);
            EXPECT_NE(text.find("      Nodes[20]:  NULL\n"), std::string::npos);
            // Comparing the search result with the flag tests both directions at once: the line
            // must be missing in the short listing and present in the verbose one.
            EXPECT_EQ(text.find("Nodes[21]") != std::string::npos, verbose);
            EXPECT_EQ(text.find("      Nodes[24]:  NULL\n") != std::string::npos, verbose);
            // The expected text runs from the last printed node through the notice into the next
            // group, which proves that nothing is printed between them and that the cut doesn't
            // end the whole listing.
            const std::string cut =
                "      Nodes[20]:  NULL\n<Data Truncated. Use verbose mode to "
                "see complete listing.>\n    Num Nodes:  1\n      Nodes[0]:  NULL\n";
            EXPECT_EQ(text.find(cut) != std::string::npos, !verbose);
        }
    }
}

// The source has its nodes bound, which makes the empty links of the copy a result of cloning and
// not of the input.
TEST(BoneLODController, ACloneKeepsTheGroupsWithEmptyLinks) {
    const FileVersion v = V(20, 0, 0, 5);
    ObjectList objects = Scene();
    auto bs =
        RoundTrip("NiBSBoneLODController", NodeGroupBytes(), v, objects, kControllerLinks + 3);
    ASSERT_TRUE(bs);
    // The copy keeps the group sizes; its links are never resolved.
    auto copy = bs->Clone(v, 0);
    EXPECT_EQ(copy->OwnedLinks().size(), 0u);
    const std::string written = Written(*copy, v);
    // The integers and counts, 77, 2, 88, 3 and 0, are carried over, and the three node slots are
    // written as none. The header target, block 0 in the source, is none as well.
    Bytes expected = ControllerBytes(kNone, kNone);
    expected.u32(77).u32(2).u32(88).u32(3).u32(kNone).u32(kNone).u32(kNone).u32(0);
    EXPECT_EQ(written, expected.str());
}

} // namespace
