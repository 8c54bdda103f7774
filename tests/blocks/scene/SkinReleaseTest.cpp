// Releasing skinned graphs in every order a file can give them: a skeleton
// root that does not hold the bones, bones freed before their skin, skin
// links of the wrong class, and a failed read of a skinned file.
#include "SceneBaseSupport.h"

#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiSkinInstance.h"
#include "blocks/scene/NiTriShape.h"
#include "core/NifFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Vornik;
using namespace SceneBaseTest;

namespace {

constexpr FileVersion kV = V(20, 0, 0, 5);

BlockRef<NiNode> Node(const std::string& name) {
    BlockRef<NiNode> n(new Counted<NiNode>);
    n->SetName(name);
    return n;
}

// A skin instance's body: no data, no partition, then root and bones.
std::string SkinBytes(uint32_t root, const std::vector<uint32_t>& bones) {
    Bytes b;
    b.u32(kNone).u32(kNone).u32(root).u32(static_cast<uint32_t>(bones.size()));
    for (uint32_t bone : bones)
        b.u32(bone);
    return b;
}

void Resolve(NiObject& block, const std::string& bytes, const ObjectList& objects) {
    LinkStack links = ReadFrom(block, bytes, kV);
    block.ResolveLinks(objects, links, kV, 0);
}

// Top -> [Holder -> [Bone, Mesh], Other] or with Other first; Mesh's skin
// names Other as its skeleton root and Bone as its bone, as a file may.
struct RootBesideBones {
    BlockRef<NiNode> top = Node("Top"), holder = Node("Scene Root"), other = Node("Scene Root");
    BlockRef<NiNode> bone = Node("Bone");
    BlockRef<NiTriShape> mesh{new Counted<NiTriShape>};
    BlockRef<NiSkinInstance> skin{new Counted<NiSkinInstance>};

    explicit RootBesideBones(bool holderFirst) {
        top->AddChild(holderFirst ? holder : other);
        top->AddChild(holderFirst ? other : holder);
        holder->AddChild(bone);
        holder->AddChild(mesh);
        const ObjectList objects{top, holder, other, bone, mesh, skin};
        Resolve(*skin, SkinBytes(2, {3}), objects);
        Bytes shape;
        PutNet(shape, kV, Net{});
        PutAv(shape, kV, Av{});
        shape.u32(kNone).u32(5).u8(0);
        Resolve(*mesh, shape, objects);
    }
};

TEST(SkinRelease, RootBesideTheBoneHolderReleasesInEitherChildOrder) {
    for (bool holderFirst : {true, false}) {
        SCOPED_TRACE(holderFirst ? "bone holder first" : "skeleton root first");
        gBlocksReleased = 0;
        {
            RootBesideBones g(holderFirst);
            ASSERT_TRUE(g.other->IsSkeletonRoot());
            g.holder = g.other = g.bone = BlockRef<NiNode>();
            g.mesh = BlockRef<NiTriShape>();
            g.skin = BlockRef<NiSkinInstance>();
            g.top = BlockRef<NiNode>();
            EXPECT_EQ(gBlocksReleased, 6);
        }
        // A skin that outlives the graph has forgotten its freed root and bone.
        BlockRef<NiSkinInstance> skin;
        {
            RootBesideBones g(holderFirst);
            skin = g.skin;
        }
        EXPECT_FALSE(skin->GetSkeletonRoot());
        for (const auto& bone : skin->GetBones())
            EXPECT_FALSE(bone);
    }
}

TEST(SkinRelease, BoneFreedBeforeItsSkinLeavesAnEmptyEntry) {
    gBlocksReleased = 0;
    BlockRef<NiNode> root = Node("Root"), bip = Node("Bip01"), bone = Node("Bone");
    root->AddChild(bip);
    bip->AddChild(bone);
    BlockRef<NiSkinInstance> skin(new Counted<NiSkinInstance>);
    Resolve(*skin, SkinBytes(0, {1, 2}), {root, bip, bone});
    // The file left the bones' marks clear, so the bone can leave its parent.
    bone->SetSkinInfluence(false);
    bip->RemoveChild(bone);
    bone = BlockRef<NiNode>();
    EXPECT_EQ(gBlocksReleased, 1);
    const auto bones = skin->GetBones();
    ASSERT_EQ(bones.size(), 2u);
    EXPECT_EQ(bones[0].Get(), bip.Get());
    EXPECT_FALSE(bones[1]);
    // Leaving the root resets the marks of the bones that are left.
    bip->SetSkinInfluence(true);
    skin = BlockRef<NiSkinInstance>();
    EXPECT_FALSE(bip->IsSkinInfluence());
    EXPECT_FALSE(root->IsSkeletonRoot());
}

TEST(SkinRelease, LinksOfTheWrongClassAreRefusedAndNothingIsKept) {
    struct Case {
        const char* what;
        uint32_t root;
        std::vector<uint32_t> bones;
    } cases[] = {
        {"a root that is a shape", 1, {0}},
        {"a bone that is a shape after a good root", 0, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gBlocksReleased = 0;
        BlockRef<NiNode> root = Node("Root");
        BlockRef<NiTriShape> shape{new Counted<NiTriShape>};
        BlockRef<NiSkinInstance> skin(new Counted<NiSkinInstance>);
        LinkStack links = ReadFrom(*skin, SkinBytes(c.root, c.bones), kV);
        try {
            skin->ResolveLinks({root, shape}, links, kV, 0);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), kCastError);
        }
        EXPECT_FALSE(skin->GetSkeletonRoot());
        for (const auto& bone : skin->GetBones())
            EXPECT_FALSE(bone);
        EXPECT_FALSE(root->IsSkeletonRoot());
        // The root goes first, as a failed read may release it.
        root = BlockRef<NiNode>();
        shape = BlockRef<NiTriShape>();
        skin = BlockRef<NiSkinInstance>();
        EXPECT_EQ(gBlocksReleased, 3);
    }
}

// A skinned file written by the library, with the index of one bone
// changed to name the shape: the read fails and releases what it made.
TEST(SkinRelease, FailedReadOfASkinnedFileReleasesCleanly) {
    BlockRef<NiNode> root(new NiNode), bone(new NiNode);
    BlockRef<NiTriShape> mesh(new NiTriShape);
    root->SetName("Root");
    bone->SetName("Bone");
    root->AddChild(bone);
    root->AddChild(mesh);
    mesh->BindSkin(root, {bone});
    TypeMap types;
    LinkMap map;
    BuildLinkMap(root, types, map);
    OutStream file, body;
    WriteStream(file, root, kV, 0);
    mesh->GetSkinInstance()->Write(body, map, kV, 0);
    const uint32_t meshIndex = map.at(AsBlock<NiObject>(mesh));
    root = bone = BlockRef<NiNode>();
    mesh = BlockRef<NiTriShape>();

    std::string bytes = file.str();
    const size_t at = bytes.find(body.str());
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(body.str(), at + 1), std::string::npos);
    std::memcpy(&bytes[at + 16], &meshIndex, 4);
    InStream in(bytes);
    try {
        ReadStream(in);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), kCastError);
    }
}

} // namespace
