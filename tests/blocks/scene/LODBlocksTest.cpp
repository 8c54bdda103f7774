// Level-of-detail nodes and their range data: the value-switched layout,
// the owned range data and the untruncated level listing.
#include "EffectTestSupport.h"

#include "blocks/scene/NiLODData.h"
#include "blocks/scene/NiLODNode.h"
#include "core/NifFile.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

using namespace Vornik;
using namespace EffectTest;

namespace {

// Reads and resolves the block, which must use up the bytes and push
// `pushed` links, without writing it back.
BlockRef<NiObject> ReadNode(const Bytes& bytes, FileVersion v, const ObjectList& objects,
                            size_t pushed, UserVersion user = 0) {
    BlockRef<NiObject> block = CreateBlock("NiLODNode");
    InStream in(bytes.str());
    LinkStack links;
    block->Read(in, links, v, user);
    // The link count is taken here, before ResolveLinks takes entries off the stack. AtEnd catches
    // a read that stops short of the bytes the test laid out.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(links.size(), pushed);
    block->ResolveLinks(objects, links, v, user);
    return block;
}

// Files before 10.1.0.0 hold the levels in the node (type 0), later files
// in range data the node links (type 1, and type 3 in 20.0.0.4 files of
// user version 0): a node of another form reads, and its write there is
// refused.
bool FilesHoldTheForm(uint32_t lodType, FileVersion v, UserVersion user) {
    if (v < V(10, 1, 0, 0)) return lodType == 0;
    return lodType == 1 || (lodType == 3 && v == V(20, 0, 0, 4) && user == 0);
}

// Checks the write half for a node that ReadNode has already read. A form the version holds must
// give back the same bytes; for another form the write must throw, so a caller passes each
// combination without sorting them first.
void ExpectWrittenOrRefused(NiObject& node, uint32_t lodType, const Bytes& bytes, FileVersion v,
                            const ObjectList& objects, UserVersion user = 0) {
    OutStream out;
    if (FilesHoldTheForm(lodType, v, user)) {
        node.Write(out, MapOf(objects), v, user);
        EXPECT_EQ(out.str(), bytes.str());
        return;
    }
    EXPECT_THROW(node.Write(out, MapOf(objects), v, user), std::runtime_error);
}

TEST(LODBlocks, NodeLayoutFollowsTheLODType) {
    struct Case {
        uint32_t lodType;
        // Bytes after the parent's part. Type 0 has the type (4), a centre of three floats (12),
        // the level count (4) and two levels of two floats (16), 36 in all and no link. Type 1 has
        // the type, a 16-bit field and a link, 10 bytes. Types 2 and 0xFFFFFFFF have the type
        // alone.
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
            EXPECT_EQ(b.size() - parentEnd, c.ownBytes);
            ObjectList objects = {CreateBlock("NiRangeLODData")};
            auto node = ReadNode(b, v, objects, AVLinks(v) + c.ownLinks);
            EXPECT_TRUE(CastBlock<NiNode>(node));
            auto owned = node->OwnedLinks();
            // Null links take a place on the stack but are left out of OwnedLinks, so the size
            // here is the node's own link count.
            EXPECT_EQ(owned.size(), c.ownLinks);
            if (c.ownLinks) {
                EXPECT_EQ(owned.back().Get(), objects[0].Get());
            }
            ExpectWrittenOrRefused(*node, c.lodType, b, v, objects);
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
        if (l.rangeFields) b.u16(0).u32(kNone);
        ObjectList objects = {CreateBlock("NiRangeLODData")};
        auto node = ReadNode(b, l.v, objects, AVLinks(l.v) + l.rangeFields, l.user);
        EXPECT_TRUE(node->OwnedLinks().empty());
        const std::string text = node->AsText(false);
        // The listing shows both range lines for type 3 in each layout, also where the file ends
        // after the type; the fields then stand at 0 and NULL, the same values the first row reads
        // from its bytes.
        EXPECT_NE(text.find("  LOD Type:  3\n    Unknown Short:  0\n    Range Data:  NULL\n"),
                  std::string::npos)
            << text;
        ExpectWrittenOrRefused(*node, 3, b, l.v, objects, l.user);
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

// A tree written at another version: a node whose levels stand in it is
// written up to 10.0.1.0 and refused from 10.1.0.0 on, a node that links
// its range data the reverse; the refusal names the block and its reason.
TEST(LODBlocks, AWriteGivesTheNodeTheFormFilesOfTheVersionHold) {
    // A node read from a 10.0.1.0 file, its range data (type 1) block 0.
    auto tree = [](uint32_t lodType) {
        // The node becomes a child of a plain root so that WriteStream has a tree to number, with
        // the root as block 0 and the node as block 1.
        BlockRef<NiNode> root(new NiNode);
        Bytes b = NodeBytes(V(10, 0, 1, 0), "lod");
        b.u32(lodType);
        if (lodType == 0) b.f32(1).f32(2).f32(3).u32(1).f32(0).f32(10);
        if (lodType == 1) b.u16(0).u32(0);
        const ObjectList range = {CreateBlock("NiRangeLODData")};
        // lodType doubles as the number of extra links: type 0 pushes none and type 1 pushes one.
        // It works just for these two values.
        root->AddChild(CastBlock<NiAVObject>(ReadNode(b, V(10, 0, 1, 0), range,
                                                      AVLinks(V(10, 0, 1, 0)) + lodType)));
        return root;
    };
    const struct {
        uint32_t lodType;
        FileVersion v;
        const char* refusal; // null when written
    } cases[] = {
        {0, V(4, 0, 0, 2), nullptr},
        {0, V(10, 0, 1, 0), nullptr},
        {0, V(10, 1, 0, 0),
         "its \"LOD Type\" is 0 (its levels stand in the node), and files from 10.1.0.0 on keep "
         "them in a range data block of their own."},
        {0, V(20, 0, 0, 5),
         "its \"LOD Type\" is 0 (its levels stand in the node), and files from 10.1.0.0 on keep "
         "them in a range data block of their own."},
        {1, V(10, 0, 1, 0),
         "its \"LOD Type\" is 1, and files before 10.1.0.0 keep their levels in the node itself "
         "(\"LOD Type\" 0)."},
        {1, V(10, 1, 0, 0), nullptr},
        {1, V(20, 0, 0, 5), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lodType << " at " << std::hex << c.v);
        BlockRef<NiNode> root = tree(c.lodType);
        OutStream out;
        try {
            // A refused form throws here, so the lines below run only for a tree that was written.
            // For a case with a refusal text, getting past this call is a failure.
            WriteStream(out, root, c.v, 0);
            EXPECT_FALSE(c.refusal) << "written";
            InStream in(out.Take());
            auto lod = CastBlock<NiLODNode>(
                CastBlock<NiNode>(ReadWrittenTree(in))->GetChildren().front().Get());
            ASSERT_TRUE(lod);
            const std::string text = lod->AsText(true);
            // The type must come back as it went in: a write does not turn one form into the
            // other.
            EXPECT_NE(text.find("  LOD Type:  " + std::to_string(c.lodType) + "\n"),
                      std::string::npos);
            if (c.lodType == 0) {
                EXPECT_NE(text.find("    LOD Center:  (     1,     2,     3)\n"
                                    "    Num LOD Levels:  1\n"),
                          std::string::npos);
            } else {
                ASSERT_EQ(lod->OwnedLinks().size(), 1u);
                EXPECT_TRUE(CastBlock<NiRangeLODData>(lod->OwnedLinks().front()));
            }
        } catch (const std::runtime_error& e) {
            ASSERT_TRUE(c.refusal) << e.what();
            EXPECT_EQ(std::string(e.what()),
                      "Cannot write block 1 (NiLODNode) at version " + VersionText(c.v) + ": " +
                          c.refusal);
            // The refusal comes before the first byte goes out, although the root in front of the
            // node could have been written.
            EXPECT_EQ(out.Tell(), 0u);
        }
    }
}

// The kind of the linked block is checked when links are resolved, not when bytes are read: Read
// sees just the index 0, so it has to succeed outside the EXPECT_THROW.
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
        // A centre of three floats, a count of 3, then three near and far pairs: 40 bytes. The six
        // values differ, so a skipped or repeated float changes the bytes written back.
        range.f32(1).f32(2).f32(3).u32(3);
        for (int i = 0; i < 6; ++i)
            range.f32(float(i));
        RoundTrip("NiRangeLODData", range, v, {}, 0);

        Bytes screen;
        for (int i = 0; i < 8; ++i)
            screen.f32(float(i) / 2);
        screen.u32(2).f32(5).f32(6);
        RoundTrip("NiScreenLODData", screen, v, {}, 0);
    }
    // The eight floats always come first: a count of 0 right after them.
    Bytes empty;
    empty.zeros(32).u32(0);
    RoundTrip("NiScreenLODData", empty, V(20, 0, 0, 5), {}, 0);
}

TEST(LODBlocks, NodeWithTwoLevelsListing) {
    const FileVersion v = V(10, 0, 1, 0);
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
    // The qualified call gives the parent's listing alone, so the node's lines must follow it
    // directly, with nothing in between or after.
    EXPECT_EQ(node->AsText(false), node->NiNode::AsText(false) + own);
}

TEST(LODBlocks, ListingsOfLevelsAreNeverCut) {
    const FileVersion v = V(20, 0, 0, 5);
    Bytes b = NodeBytes(V(10, 0, 1, 0), "LOD");
    // Thirty levels of 8 bytes each, more than the 21 entries after which other lists are cut in a
    // listing that is not verbose.
    b.u32(0).zeros(12).u32(30).zeros(30 * 8);
    auto node = RoundTrip("NiLODNode", b, V(10, 0, 1, 0), {}, AVLinks(V(10, 0, 1, 0)));
    Bytes r;
    r.zeros(12).u32(30).zeros(30 * 8);
    auto range = RoundTrip("NiRangeLODData", r, v, {}, 0);
    for (auto* block : {node.Get(), range.Get()}) {
        const std::string text = block->AsText(false);
        size_t lines = 0;
        for (size_t p = text.find("Far Extent:  "); p != std::string::npos;
             p = text.find("Far Extent:  ", p + 1))
            ++lines;
        EXPECT_EQ(lines, 30u);
        EXPECT_EQ(text.find(kTruncated), std::string::npos);
    }
    // Range data levels sit one level in; the screen data's floats are cut.
    EXPECT_NE(range->AsText(false).find("\n    Near Extent:  0\n"), std::string::npos);
    Bytes s;
    // The eight fixed floats take the 32 bytes, then come 25 counted ones. Entries 0 to 20 are
    // listed before the cut, and the verbose listing goes on to entry 24, the last.
    s.zeros(32).u32(25).zeros(25 * 4);
    auto screen = RoundTrip("NiScreenLODData", s, v, {}, 0);
    const std::string text = screen->AsText(false);
    EXPECT_NE(text.find("    Unknown Floats[7]:  0\n  Unknown Count:  25\n"), std::string::npos);
    EXPECT_NE(text.find("    Unknown Floats 2[20]:  0\n" + std::string(kTruncated) + "\n"),
              std::string::npos);
    EXPECT_NE(screen->AsText(true).find("Unknown Floats 2[24]"), std::string::npos);
}

} // namespace
