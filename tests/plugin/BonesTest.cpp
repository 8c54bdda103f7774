// The file's nodes as host bones and dummies: which kind each becomes, where
// it is placed and linked, its end point, width and nub, and what a failure
// leaves.
#include "PluginFixture.h"

#include "plugin/HostTransform.h"
#include "plugin/NifImporter.h"

#include "blocks/scene/NiTriShape.h"
#include "blocks/scene/NiTriShapeData.h"

#include <cmath>
#include <memory>

namespace {

using namespace Vornik;
using host::test::NodeKind;

// Each test builds a small block tree, hands the root's children to ImportSkeletonNodes and then
// looks the results up by name in the host scene. The importer is kept across calls within a test,
// so settings changed on it stay in force until ResetScene or TearDown drops it.
class BonesTest : public PluginFixture {
protected:
    void TearDown() override {
        // Released before the base teardown, so that the importer is destroyed while what the base
        // fixture set up still stands.
        importer.reset();
        PluginFixture::TearDown();
    }

    // An importer with the built-in settings, for blocks made in the test.
    NifImporter& Importer() {
        // Built on first use only. The near-empty file just gives the constructor something to
        // read; the nodes under test are passed in directly and never come from it.
        if (!importer) {
            MakeNif("C:\\Models\\empty.nif", Node("Scene Root"));
            importer = std::make_unique<NifImporter>("C:\\Models\\empty.nif", &imp,
                                                     GetCOREInterface(), TRUE);
        }
        return *importer;
    }

    // A fresh scene, and an importer for it: an importer's host nodes
    // belong to one scene.
    void ResetScene() {
        // A reference obtained from Importer() before this call dangles afterwards, so callers
        // must call Importer() again. That next call builds the new one.
        importer.reset();
        host::test::Reset();
    }

    static BlockRef<NiNode> Animated(BlockRef<NiNode> node) {
        // The controller is left as constructed: its presence alone makes a node count as
        // animated. The same block is returned, so calls can be nested, as in
        // Animated(At(Node("Leaf"), ...)).
        node->AddController(new NiTimeController);
        return node;
    }
    static BlockRef<NiNode> At(BlockRef<NiNode> node, Float3 t) {
        node->SetLocalTranslation(t);
        return node;
    }

    static NodeKind KindOf(const std::string& name) {
        // A name with no host node gives NodeKind::Empty, so a skipped node can be tested in the
        // same way as a made one.
        return host::test::Kind(host::test::FindNode(name));
    }

    static void ExpectPlacedLike(const BlockRef<NiNode>& block) {
        SCOPED_TRACE(block->GetName());
        // The expected side comes from the block's own parent chain, so offsets and rotations of
        // the nodes above it are checked too.
        ExpectWorldIs(host::test::FindNode(block->GetName()), block->GetWorldTransform(), 1e-4f);
    }

    ImpInterface imp;
    // Declared after imp, whose address it is given, so it would also be destroyed first if
    // TearDown had not already released it.
    std::unique_ptr<NifImporter> importer;
};

TEST_F(BonesTest, OnlyAChildlessBoundingBoxWithFlagBitsTwoIsSkipped) {
    // The first row meets all the conditions and gets no host node. Each later row breaks just
    // one: the flag bits, the missing child, or the exact case of the name.
    struct Case {
        const char* name;
        int bits;
        bool withKid;
        NodeKind kind;
    } cases[] = {
        {"Bounding Box", 2, false, NodeKind::Empty},
        {"Bounding Box", 0, false, NodeKind::Dummy},
        {"Bounding Box", 2, true, NodeKind::Dummy},
        {"bounding box", 2, false, NodeKind::Dummy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " bits " << c.bits << " kid " << c.withKid);
        // The rows reuse the same names, and a host node left by an earlier row would be found
        // again by name.
        ResetScene();
        auto node = Node(c.name);
        node->SetFlagBits1To2(c.bits);
        if (c.withKid) node->AddChild(Node("kid"));
        auto root = Node("Scene Root", {node});
        Importer().ImportSkeletonNodes({node});
        EXPECT_EQ(KindOf(c.name), c.kind);
        EXPECT_EQ(KindOf("kid"), c.withKid ? NodeKind::Dummy : NodeKind::Empty);
    }
}

TEST_F(BonesTest, InnerAnimatedNodesBecomeBonesAndTheRestDummies) {
    // A root child is a dummy even when animated; below it a node needs a
    // controller to be a bone.
    auto leaf = Animated(At(Node("Leaf"), Float3(0, 0, 6)));
    auto still = At(Node("Still", {leaf}), Float3(0, 3, 0));
    auto inner = Animated(At(Node("Inner", {still}), Float3(0, 0, 5)));
    auto top = Animated(At(Node("Top", {inner}), Float3(0, 0, 10)));
    auto root = Node("Scene Root", {top});
    // Only Still carries the bit. Leaf's own bit stays clear, so a hidden Leaf shows that the
    // state is inherited.
    still->SetFlagBit0(true);
    Importer().ImportSkeletonNodes({top});

    EXPECT_EQ(KindOf("Top"), NodeKind::Dummy);
    EXPECT_EQ(KindOf("Inner"), NodeKind::Bone);
    EXPECT_EQ(KindOf("Still"), NodeKind::Dummy);
    // The node's own controller decides: Leaf is a bone although its parent Still is a dummy.
    EXPECT_EQ(KindOf("Leaf"), NodeKind::Bone);
    // Linked like the blocks, hidden as flag bit 0 of the node or of any
    // node above it says.
    EXPECT_EQ(host::test::FindNode("Inner")->GetParentNode(), host::test::FindNode("Top"));
    EXPECT_EQ(host::test::FindNode("Still")->GetParentNode(), host::test::FindNode("Inner"));
    EXPECT_EQ(host::test::FindNode("Leaf")->GetParentNode(), host::test::FindNode("Still"));
    EXPECT_FALSE(host::test::FindNode("Inner")->IsHidden());
    EXPECT_TRUE(host::test::FindNode("Still")->IsHidden());
    EXPECT_TRUE(host::test::FindNode("Leaf")->IsHidden());
    EXPECT_FALSE(host::test::FindNode("Top")->IsHidden());

    // A hidden root, which has no host node, hides every node below it.
    ResetScene();
    // The blocks are reused and only the host scene is new. Still would be hidden anyway by its
    // own bit, so Top and Inner are the telling ones here.
    root->SetFlagBit0(true);
    Importer().ImportSkeletonNodes({top});
    for (const char* name : {"Top", "Inner", "Still", "Leaf"})
        EXPECT_TRUE(host::test::FindNode(name)->IsHidden()) << name;
}

TEST_F(BonesTest, BonesDummiesAndNubsSitAtTheBlocksWorldPlacement) {
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    auto head = Animated(At(Node("Head"), Float3(0, 0, 6)));
    auto spine = Animated(At(Node("Spine", {head}), Float3(0, 0, 5)));
    // Spine turns about x and Pelvis about z. Such rotations do not commute, so multiplying the
    // transforms in the wrong order would show in the placements.
    spine->SetLocalRotation(Mat33(1, 0, 0, 0, c, s, 0, -s, c));
    auto pelvis = Animated(At(Node("Pelvis", {spine}), Float3(0, 2, 10)));
    pelvis->SetLocalRotation(Mat33(c, s, 0, -s, c, 0, 0, 0, 1));
    // The root gets no host node, yet its offset of 1 along x must still reach every node below
    // it.
    auto root = At(Node("Scene Root", {pelvis}), Float3(1, 0, 0));
    Importer().ImportSkeletonNodes({pelvis});

    for (const auto& block : {pelvis, spine, head})
        ExpectPlacedLike(block);

    // Spine's one child lies 6 away; Head has none and lies 6 from Spine.
    const Float3 spineAt = spine->GetWorldTransform().GetTranslation();
    const Float3 headAt = head->GetWorldTransform().GetTranslation();
    auto spineBone = host::test::BoneOf(host::test::FindNode("Spine"));
    auto headBone = host::test::BoneOf(host::test::FindNode("Head"));
    ASSERT_TRUE(spineBone && headBone);
    // The end lies along world x from the start, whatever the node's rotation: Spine's length of 6
    // is added to x alone. The width is a quarter of the length, 6 / 4 = 1.5.
    EXPECT_EQ(spineBone->end, Point3(spineAt.x + 6, spineAt.y, spineAt.z));
    EXPECT_FLOAT_EQ(spineBone->width, 1.5f);
    EXPECT_FLOAT_EQ(spineBone->height, 1.5f);
    // With no child to measure to, the distance of 6 from the parent gives a length of 2, and so a
    // width of 2 / 4 = 0.5.
    EXPECT_EQ(headBone->end, Point3(headAt.x + 2, headAt.y, headAt.z));
    EXPECT_FLOAT_EQ(headBone->width, 0.5f);

    // A nub for the childless bone only: hidden, at its end, under it.
    EXPECT_EQ(host::test::FindNode("Spine Nub"), nullptr);
    INode* nub = host::test::FindNode("Head Nub");
    ASSERT_NE(nub, nullptr);
    EXPECT_EQ(host::test::Kind(nub), NodeKind::Dummy);
    EXPECT_TRUE(nub->IsHidden());
    EXPECT_EQ(nub->GetParentNode(), host::test::FindNode("Head"));
    const Point3 nubAt = host::test::WorldTM(nub).GetTrans();
    EXPECT_NEAR(nubAt.x, headAt.x + 2, 1e-4f);
    EXPECT_NEAR(nubAt.y, headAt.y, 1e-4f);
    EXPECT_NEAR(nubAt.z, headAt.z, 1e-4f);
}

TEST_F(BonesTest, TheLengthIsTheMeanChildDistanceAndShapesAtTheOriginCountTheirSize) {
    // The distances are 3, 4 and 5, with a mean of 4. Only Three has a controller, so children
    // that become dummies count towards the length as well.
    auto kids3 = Animated(At(Node("Three"), Float3(3, 0, 0)));
    auto kids4 = At(Node("Four"), Float3(0, 4, 0));
    auto kids5 = At(Node("Five"), Float3(0, 0, 5));
    auto forked = Animated(Node("Forked", {kids3, kids4, kids5}));

    BlockRef<NiTriShapeData> data(new NiTriShapeData);
    data->SetVertices({Float3(-2.5f, 0, 0), Float3(2.5f, 0, 0)});
    // The length expected for Holder rests on this radius, so the test stops here if it differs.
    ASSERT_FLOAT_EQ(data->GetRadius(), 2.5f);
    BlockRef<NiTriShape> shape(new NiTriShape);
    shape->SetData(data);
    auto holder = Animated(Node("Holder", {shape}));

    // Forked and Holder need a node between them and the root, since a direct child of the root
    // becomes a dummy and would have no bone to inspect.
    auto top = Node("Top", {forked, holder});
    auto root = Node("Scene Root", {top});
    Importer().ImportSkeletonNodes({top});

    auto forkedBone = host::test::BoneOf(host::test::FindNode("Forked"));
    ASSERT_TRUE(forkedBone);
    EXPECT_EQ(forkedBone->end - forkedBone->start, Point3(4, 0, 0));
    EXPECT_FLOAT_EQ(forkedBone->width, 1.0f);
    EXPECT_EQ(host::test::FindNode("Forked Nub"), nullptr);

    auto holderBone = host::test::BoneOf(host::test::FindNode("Holder"));
    ASSERT_TRUE(holderBone);
    // The shape sits at Holder's origin, so its distance is 0 and twice its radius is used
    // instead: 2 * 2.5 = 5.
    EXPECT_EQ(holderBone->end - holderBone->start, Point3(5, 0, 0));
    // Shapes are no child nodes: the bone ends in a nub.
    EXPECT_NE(host::test::FindNode("Holder Nub"), nullptr);
}

TEST_F(BonesTest, TheWidthFollowsTheLengthWithinItsLimitsAndTheMinimumWins) {
    // A quarter of the length is cut to the maximum first and raised to the minimum last: 100
    // gives 25, cut to 3; 1 gives 0.25, raised to 0.5; 4 gives 1, which fits. In the last row 1
    // passes the maximum of 1 but is then raised to the minimum of 2.
    struct Case {
        float length, minimum, maximum, width;
    } cases[] = {
        {100, 0.5f, 3.0f, 3.0f},
        {1, 0.5f, 3.0f, 0.5f},
        {4, 0.5f, 3.0f, 1.0f},
        {4, 2.0f, 1.0f, 2.0f},
    };
    NifImporter& importer = Importer();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length);
        importer.MinBoneWidth = c.minimum;
        importer.MaxBoneWidth = c.maximum;
        const std::string name = std::string("b").append(std::to_string(n++));
        // Starting at (1, 1, 1) rather than the origin makes the length depend on the difference
        // of the two points, not on the end alone.
        INode* bone =
            importer.CreateBone(name, Point3(1, 1, 1), Point3(1, 1 + c.length, 1), Point3(0, 1, 0));
        ASSERT_NE(bone, nullptr);
        EXPECT_STREQ(bone->GetName(), name.c_str());
        auto view = host::test::BoneOf(bone);
        ASSERT_TRUE(view);
        EXPECT_FLOAT_EQ(view->width, c.width);
        EXPECT_FLOAT_EQ(view->height, c.width);
        EXPECT_EQ(view->zAxis, Point3(0, 1, 0));
        EXPECT_TRUE(view->boneOn);
    }
}

TEST_F(BonesTest, AnExistingHostNodeIsMovedInPlaceAndItsSubtreeStillVisited) {
    Interface* ip = GetCOREInterface();
    NifImporter& importer = Importer();
    INode* holder = importer.CreateHelper("Holder", Point3(50, 0, 0));
    INode* existing = importer.CreateHelper("Top", Point3(-3, -3, -3));
    // The second argument keeps the child's world position while linking. With the holder at x =
    // 50, a placement wrongly taken as relative to the host parent would end up far off.
    holder->AttachChild(existing, 1);

    auto kid = At(Node("Kid"), Float3(0, 0, 2));
    auto top = At(Node("Top", {kid}), Float3(0, 0, 10));
    top->SetLocalRotation(Mat33(0, 1, 0, -1, 0, 0, 0, 0, 1));
    auto root = Node("Scene Root", {top});
    // Counted after both helpers exist, so the one node added later can only be Kid; a second Top
    // would make it two.
    const std::size_t nodesBefore = host::test::AllNodes().size();
    importer.ImportSkeletonNodes({top});

    EXPECT_EQ(ip->GetINodeByName("Top"), existing);
    // An existing node keeps its host parent and is not relinked to follow the file.
    EXPECT_EQ(existing->GetParentNode(), holder);
    ExpectPlacedLike(top);
    EXPECT_EQ(host::test::AllNodes().size(), nodesBefore + 1);
    ASSERT_NE(host::test::FindNode("Kid"), nullptr);
    EXPECT_EQ(host::test::FindNode("Kid")->GetParentNode(), existing);
    // Made hidden for want of a controller, then shown as flag bit 0 says.
    EXPECT_FALSE(host::test::FindNode("Kid")->IsHidden());
    ExpectPlacedLike(kid);
}

TEST_F(BonesTest, AFailingNodeEndsOnlyItsOwnSubtree) {
    // One fault throws a standard exception and the other something else, so a handler for
    // std::exception alone would not be enough.
    for (auto fault : {host::test::Fault::ThrowStd, host::test::Fault::ThrowOther}) {
        ResetScene();
        host::test::ThrowOnSetName("Second", fault);
        auto first = Node("First");
        auto second = Node("Second", {Node("Below Second")});
        // Third comes after the failing node, so finding it and its child shows that the walk over
        // the siblings goes on.
        auto third = Node("Third", {Node("Below Third")});
        auto root = Node("Scene Root", {first, second, third});
        Importer().ImportSkeletonNodes({first, second, third});
        EXPECT_NE(host::test::FindNode("First"), nullptr);
        EXPECT_EQ(host::test::FindNode("Below Second"), nullptr);
        EXPECT_NE(host::test::FindNode("Third"), nullptr);
        EXPECT_NE(host::test::FindNode("Below Third"), nullptr);
    }
}

TEST_F(BonesTest, ABoneTheHostWillNotMakeLeavesItsSubtreeOut) {
    using host::test::BoneFault;
    // Each fault breaks a different step of making a bone, from getting the interface to a null
    // node in the result, and all must end the same way.
    for (auto fault : {BoneFault::InterfaceAbsent, BoneFault::FindFnFails, BoneFault::InvokeFails,
                       BoneFault::WrongResultType, BoneFault::NullNode}) {
        SCOPED_TRACE(static_cast<int>(fault));
        ResetScene();
        host::test::SetBoneFault(fault);
        // Without a controller this would become a dummy, which the host can still make, so its
        // absence comes from the failure of its parent.
        auto below = Node("Below");
        auto bone = Animated(Node("Bone", {below}));
        auto top = Node("Top", {bone});
        auto root = Node("Scene Root", {top});
        Importer().ImportSkeletonNodes({top});
        EXPECT_EQ(KindOf("Top"), NodeKind::Dummy);
        EXPECT_EQ(host::test::FindNode("Bone"), nullptr);
        EXPECT_EQ(host::test::FindNode("Bone Nub"), nullptr);
        // The child is left out altogether, not linked to Top in place of the missing bone.
        EXPECT_EQ(host::test::FindNode("Below"), nullptr);
    }
}

} // namespace
