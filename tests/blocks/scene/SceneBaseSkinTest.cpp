// NiNode's side of the skinning protocol: registered skins, the influence
// marks they keep, the bind pose, and releasing a skeleton root that owns
// both its bones (listed first) and the skinned shape, built by hand and
// read from a file.
#include "SceneBaseSupport.h"

#include "blocks/scene/NiMaterialProperty.h"
#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiSkinData.h"
#include "blocks/scene/NiSkinInstance.h"
#include "blocks/scene/NiTriShape.h"
#include "blocks/scene/NiValueExtraData.h"
#include "core/NifFile.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

#include <initializer_list>


using namespace Vornik;
using namespace SceneBaseTest;

namespace {


BlockRef<NiNode> Node(const std::string& name) {
    BlockRef<NiNode> n(new Counted<NiNode>);
    n->SetName(name);
    return n;
}

bool Marked(const BlockRef<NiNode>& n) { return !n->IsSkinInfluence(); }

// Root -> [Bip01 -> [Bone], Mesh]: the bones come before the shape.
struct Skeleton {
    BlockRef<NiNode> root = Node("Root"), bip = Node("Bip01"), bone = Node("Bone");
    BlockRef<NiTriShape> mesh{new Counted<NiTriShape>};
    Skeleton() {
        bip->SetFlags(0x0008);
        bone->SetFlags(0x0008);
        root->AddChild(bip);
        bip->AddChild(bone);
        root->AddChild(mesh);
        mesh->SetName("Mesh");
        mesh->BindSkin(root, {bip, bone});
    }
};

TEST(SceneBaseSkin, ReleasingTheSkeletonRootFirstTouchesNoFreedBone) {
    gBlocksReleased = 0;
    {
        Skeleton s;
        EXPECT_TRUE(s.root->IsSkeletonRoot());
        EXPECT_FALSE(Marked(s.bip));
        EXPECT_FALSE(Marked(s.bone));
        s.bip = s.bone = BlockRef<NiNode>();
        s.mesh = BlockRef<NiTriShape>();
        // Only the root holds the graph now; releasing it frees the bones
        // before the shape, whose skin instance must not look at them.
        s.root = BlockRef<NiNode>();
        EXPECT_EQ(gBlocksReleased, 4);
    }
    // A skin instance that outlives its root forgets the root, the bones and its data.
    Skeleton s;
    BlockRef<NiSkinInstance> skin = s.mesh->GetSkinInstance();
    ASSERT_TRUE(skin);
    EXPECT_EQ(skin->GetSkeletonRoot().Get(), s.root.Get());
    s.root = s.bip = s.bone = BlockRef<NiNode>();
    EXPECT_FALSE(skin->GetSkeletonRoot());
    EXPECT_TRUE(skin->GetBones().empty());
    EXPECT_FALSE(skin->GetSkinData());
}

TEST(SceneBaseSkin, RemovingASkinKeepsTheBonesOfTheOthersMarked) {
    auto root = Node("Root"), a = Node("A"), b = Node("B"), c = Node("C");
    for (auto* n : {a.Get(), b.Get(), c.Get()}) {
        n->SetFlags(0x0008);
        root->AddChild(BlockRef<NiAVObject>(n));
    }
    BlockRef<NiSkinInstance> first(new NiSkinInstance(root, {a, b}));
    BlockRef<NiSkinInstance> second(new NiSkinInstance(root, {b, c}));
    EXPECT_FALSE(Marked(a) || Marked(b) || Marked(c));
    first = BlockRef<NiSkinInstance>(); // leaves the root through RemoveSkin
    EXPECT_TRUE(Marked(a));
    EXPECT_FALSE(Marked(b));
    EXPECT_FALSE(Marked(c));
    EXPECT_TRUE(root->IsSkeletonRoot());
    second = BlockRef<NiSkinInstance>();
    EXPECT_TRUE(Marked(b) && Marked(c));
    EXPECT_FALSE(root->IsSkeletonRoot());
    // Bones marked again can be removed.
    root->RemoveChild(a);
    EXPECT_EQ(root->GetChildren().size(), 2u);
}

// Skin data whose bone offsets are the given (rotation, translation) pairs.
BlockRef<NiSkinData> SkinData(const std::vector<std::pair<Mat33, Float3>>& bones) {
    Bytes b;
    b.f32(1).f32(0).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0).f32(1);
    b.u32(static_cast<uint32_t>(bones.size())).u8(0);
    for (const auto& [r, t] : bones) {
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 3; ++row)
                b.f32(r.m[row][col]);
        b.f32(t.x).f32(t.y).f32(t.z).f32(1);
        b.zeros(16).u16(0);
    }
    BlockRef<NiSkinData> data(new NiSkinData);
    ReadFrom(*data, b, V(20, 0, 0, 5));
    return data;
}

TEST(SceneBaseSkin, BindPositionSetsEachChildBoneRelativeToItsParentBone) {
    const Mat33 rz(0, 1, 0, -1, 0, 0, 0, 0, 1); // x -> y
    struct Case {
        Mat33 ta;
        Float3 tb;
        Float3 translation;
        Mat33 rotation;
    } cases[] = {
        {Mat33(), Float3(0, -1, 0), Float3(0, 1, 0), Mat33()},
        // inverse(TB) x TA; the reverse product would give (0, 1, 0).
        {rz, Float3(0, -1, 0), Float3(-1, 0, 0), rz},
    };
    for (const auto& c : cases) {
        auto root = Node("Root"), a = Node("A"), b = Node("B");
        root->AddChild(a);
        a->AddChild(b);
        a->SetLocalTranslation(Float3(5, 5, 5));
        b->SetLocalScale(3);
        b->SetLocalTranslation(Float3(7, 7, 7));
        BlockRef<NiSkinInstance> skin(new NiSkinInstance(root, {a, b}));
        skin->SetSkinData(SkinData({{c.ta, Float3()}, {Mat33(), c.tb}}));
        root->GoToSkeletonBindPosition();
        EXPECT_EQ(b->GetLocalTranslation(), c.translation);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_FLOAT_EQ(b->GetLocalRotation().m[i][j], c.rotation.m[i][j]);
        EXPECT_EQ(b->GetLocalScale(), 1.0f);
        // A's parent is no bone of the skin: A keeps its transform.
        EXPECT_EQ(a->GetLocalTranslation(), Float3(5, 5, 5));
    }
}

TEST(SceneBaseSkin, BindPositionSkipsSkinsWithoutDataAndRefusesCountMismatch) {
    auto root = Node("Root"), a = Node("A"), b = Node("B");
    root->AddChild(a);
    a->AddChild(b);
    b->SetLocalTranslation(Float3(7, 7, 7));
    BlockRef<NiSkinInstance> bare(new NiSkinInstance(root, {a, b}));
    root->GoToSkeletonBindPosition();
    EXPECT_EQ(b->GetLocalTranslation(), Float3(7, 7, 7));
    BlockRef<NiSkinInstance> wrong(new NiSkinInstance(root, {a, b}));
    wrong->SetSkinData(SkinData({{Mat33(), Float3()}, {Mat33(), Float3()}, {Mat33(), Float3()}}));
    try {
        root->GoToSkeletonBindPosition();
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Bone counts in NiSkinInstance and attached NiSkinData must match");
    }
}

BlockNumbers Live(std::initializer_list<NiObject*> blocks) {
    BlockNumbers live;
    for (NiObject* block : blocks) live.Add(block);
    return live;
}

// A skin instance that does not outlive a read is detached from its root,
// and a parent that does not outlive it is forgotten.
TEST(SceneBaseSkin, WeakLinkCleanupDetachesSkinsThatDoNotSurvive) {
    auto root = Node("Root"), bone = Node("Bone"), stray = Node("Stray");
    root->AddChild(bone);
    BlockRef<NiSkinInstance> skin(new NiSkinInstance(root, {bone}));
    BlockRegistry::Instance().ClearDanglingWeakLinks(*root, Live({root.Get(), bone.Get()}));
    EXPECT_FALSE(root->IsSkeletonRoot());
    EXPECT_FALSE(skin->GetSkeletonRoot());
    // A skin that survives while its root does not keeps its bones and data
    // when that root goes.
    auto root2 = Node("Root2"), bone2 = Node("Bone2");
    root2->AddChild(bone2);
    BlockRef<NiSkinInstance> kept(new NiSkinInstance(root2, {bone2}));
    kept->SetSkinData(SkinData({{Mat33(), Float3()}}));
    BlockRegistry::Instance().ClearDanglingWeakLinks(*kept, Live({kept.Get(), bone2.Get()}));
    EXPECT_FALSE(kept->GetSkeletonRoot());
    root2 = BlockRef<NiNode>();
    EXPECT_EQ(kept->GetBoneCount(), 1);
    EXPECT_TRUE(kept->GetSkinData());

    auto orphan = Node("Orphan");
    orphan->SetParent(stray.Get());
    BlockRegistry::Instance().ClearDanglingWeakLinks(*orphan, Live({orphan.Get()}));
    EXPECT_FALSE(orphan->GetParent());
}

TEST(SceneBaseSkin, SkinnedFileReadsBackAndReleasesCleanly) {
    for (FileVersion v : {V(4, 0, 0, 2), V(10, 0, 1, 0), V(20, 0, 0, 5)}) {
        SCOPED_TRACE(testing::Message() << std::hex << v);
        std::string first;
        {
            Skeleton s;
            BlockRef<NiExtraData> note(new NiStringExtraData);
            static_cast<NiStringExtraData&>(*note).SetData("note");
            s.root->AddExtraData(note, v);
            s.mesh->AddProperty(BlockRef<NiProperty>(new NiMaterialProperty));
            OutStream out;
            WriteStream(out, s.root, v, 0);
            first = out.str();
        }
        gBlocksReleased = 0;
        InStream in(first);
        BlockRef<NiObject> root = ReadStream(in);
        auto node = CastBlock<NiNode>(root);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->GetName(), "Root");
        EXPECT_TRUE(node->IsSkeletonRoot());
        ASSERT_EQ(node->GetChildren().size(), 2u);
        EXPECT_EQ(node->GetExtraData().size(), 1u);
        OutStream again;
        WriteStream(again, root, v, 0);
        EXPECT_EQ(again.str(), first);
        root = BlockRef<NiObject>(); // bones first, then the skinned shape
    }
}

} // namespace
