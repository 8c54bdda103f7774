// Collision data named by a node's collision-object link: files of 20.0.0.4
// with user version 0 hold it there, 13 bytes long for collision type 0;
// every other layout keeps the collision-object link and the volume.
#include "CollisionTestSupport.h"

#include "blocks/collision/NiCollisionData.h"
#include "blocks/collision/NiCollisionObject.h"
#include "blocks/scene/NiNode.h"
#include "core/NifFile.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Vornik;
using namespace CollisionTest;

namespace {

const char* const kCastError = "Link could not be cast to required type during file read. "
                               "This NIF file may be invalid or improperly understood.";

// A node at the identity transform whose collision-object link names block
// `collision`, with no children.
Bytes NodeNaming(uint32_t collision) {
    Bytes b = EffectTest::NETBytes(V(20, 0, 0, 4), "satyr");
    b.u16(2).f32(0).f32(0).f32(0);
    b.f32(1).f32(0).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0).f32(1).f32(1);
    return b.u32(0).u32(collision).u32(0).u32(0);
}

// Collision data of type 0 targeting block 0, with the volume or without.
Bytes CollisionData(bool volume) {
    Bytes b;
    b.u32(0).u32(6).u8(3).u32(0);
    if (volume) b.u32(9).f32(1).f32(2).f32(3);
    return b;
}

// A file of 20.0.0.4 with user version 0 holding the node (block 0) and its
// collision data (block 1).
std::string File() {
    FileHeader h;
    h.version = V(20, 0, 0, 4);
    h.userVersion = 0;
    h.blockTypes = {"NiNode", "NiCollisionData"};
    h.blockTypeIndex = {0, 1};
    OutStream out;
    h.Write(out);
    return out.str() + NodeNaming(1).str() + CollisionData(false).str() +
           Bytes().u32(1).u32(0).str();
}

TEST(CollisionDataLink, NamedThroughTheObjectLinkAndHeldIn13Bytes) {
    const std::string bytes = File();
    InStream in(bytes);
    FileHeader header;
    ObjectList blocks = ReadBlocksFromStream(in, &header);
    ASSERT_EQ(blocks.size(), 2u);
    ASSERT_TRUE(CastBlock<NiCollisionData>(blocks[1]));
    auto owned = blocks[0]->OwnedLinks();
    ASSERT_EQ(owned.size(), 1u);
    EXPECT_EQ(owned.front().Get(), blocks[1].Get());
    const std::string text = blocks[0]->AsText(false);
    EXPECT_NE(text.find("  Collision Object:  " + blocks[1]->IdText() + "\n"), std::string::npos)
        << text;
    EXPECT_NE(blocks[1]->AsText(false).find("  Target Node:  "), std::string::npos);

    OutStream out;
    WriteBlocksToStream(out, header, blocks, {0});
    EXPECT_EQ(out.str(), bytes);
}

// Elsewhere the link takes collision objects only and type 0 holds its
// volume, as at 10.0.1.0.
TEST(CollisionDataLink, OtherLayoutsKeepTheObjectLinkAndTheVolume) {
    const std::pair<FileVersion, UserVersion> layouts[] = {
        {V(10, 0, 1, 0), 0}, {V(20, 0, 0, 4), 11}, {V(20, 0, 0, 5), 11}};
    for (auto [v, user] : layouts) {
        SCOPED_TRACE(testing::Message() << std::hex << v << " user " << std::dec << user);
        const Bytes data = CollisionData(true);
        BlockRef<NiObject> block = CreateBlock("NiCollisionData");
        InStream in(data.str());
        LinkStack links;
        block->Read(in, links, v, user);
        EXPECT_TRUE(in.AtEnd()) << in.Remaining() << " bytes left unread";
        ObjectList objects = {CreateBlock("NiNode")};
        block->ResolveLinks(objects, links, v, user);
        OutStream out;
        block->Write(out, EffectTest::MapOf(objects), v, user);
        EXPECT_EQ(out.str(), data.str());
    }
    for (UserVersion user : {11u, 0u}) {
        const FileVersion v = user ? V(20, 0, 0, 4) : V(20, 0, 0, 5);
        SCOPED_TRACE(testing::Message() << std::hex << v << " user " << std::dec << user);
        BlockRef<NiObject> node = CreateBlock("NiNode");
        InStream in(NodeNaming(1).str());
        LinkStack links;
        node->Read(in, links, v, user);
        ObjectList objects = {node, CreateBlock("NiCollisionData")};
        try {
            node->ResolveLinks(objects, links, v, user);
            ADD_FAILURE() << "a collision data block was taken as a collision object";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), kCastError);
        }
    }
}

// Written at another layout, the collision data moves to the "Collision
// Data" link where the version has one; a version with no place for it
// refuses the write rather than lose it.
TEST(CollisionDataLink, AnotherVersionKeepsTheCollisionDataOrRefuses) {
    InStream in(File());
    const BlockRef<NiObject> root = ReadStream(in);
    const std::string before = root->AsText(true);
    struct Case {
        FileVersion v;
        UserVersion user;
        bool kept;
    } cases[] = {{V(10, 0, 1, 0), 0, true},  {V(10, 2, 0, 0), 0, true},
                 {V(20, 0, 0, 4), 0, true},  {V(20, 0, 0, 4), 11, false},
                 {V(20, 0, 0, 5), 0, false}, {V(4, 0, 0, 2), 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.v << " user " << std::dec << c.user);
        OutStream out;
        try {
            WriteStream(out, root, c.v, c.user);
            EXPECT_TRUE(c.kept) << "written";
            InStream back(out.Take());
            const BlockRef<NiObject> copy = ReadWrittenTree(back);
            auto owned = copy->OwnedLinks();
            ASSERT_EQ(owned.size(), 1u);
            EXPECT_TRUE(CastBlock<NiCollisionData>(owned.front()));
        } catch (const std::runtime_error& e) {
            EXPECT_FALSE(c.kept) << e.what();
            EXPECT_EQ(std::string(e.what()),
                      "Cannot write block 0 (NiNode) at version " + VersionText(c.v) +
                          ": files of that version do not store its \"Collision Object\", so its "
                          "link to block 1 (NiCollisionData) would be lost.");
        }
        EXPECT_EQ(root->AsText(true), before);
    }
}

// The link still names collision objects at 20.0.0.4, and nothing else.
TEST(CollisionDataLink, TheObjectLinkTakesCollisionObjectsAndRefusesOtherClasses) {
    const FileVersion v = V(20, 0, 0, 4);
    for (const char* target : {"bhkCollisionObject", "NiCollisionData", "NiNode"}) {
        SCOPED_TRACE(target);
        BlockRef<NiObject> node = CreateBlock("NiNode");
        InStream in(NodeNaming(1).str());
        LinkStack links;
        node->Read(in, links, v, 0);
        ObjectList objects = {node, CreateBlock(target)};
        const bool collision = std::string(target) != "NiNode";
        try {
            node->ResolveLinks(objects, links, v, 0);
            EXPECT_TRUE(collision) << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_FALSE(collision) << e.what();
            EXPECT_STREQ(e.what(), kCastError);
        }
        if (!collision) continue;
        auto owned = node->OwnedLinks();
        ASSERT_EQ(owned.size(), 1u);
        EXPECT_EQ(owned.front().Get(), objects[1].Get());
        OutStream out;
        node->Write(out, EffectTest::MapOf(objects), v, 0);
        EXPECT_EQ(out.str(), NodeNaming(1).str());
    }
}

} // namespace
