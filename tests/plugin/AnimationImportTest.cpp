// The animation phase of a whole import: which objects of a file written by
// the library get keys, through which controller, and under which settings.
#include "PluginFixture.h"

#include "plugin/NifImporter.h"

#include "blocks/anim/NiInterpolators.h"
#include "blocks/anim/NiKeyframeController.h"
#include "blocks/anim/NiKeyframeData.h"
#include "blocks/anim/NiTransformController.h"
#include "blocks/scene/NiTriShape.h"
#include "blocks/scene/NiTriShapeData.h"

#include <map>
#include <memory>

namespace {

using namespace Vornik;
using host::test::Part;

// Linear scale keys whose count names the object, so that the keys found on
// a host node show whose data they came from.
BlockRef<NiKeyframeData> ScaleKeys(int count) {
    BlockRef<NiKeyframeData> data(new NiKeyframeData);
    std::vector<AnimKey<float>> keys;
    for (int i = 0; i < count; ++i) {
        AnimKey<float> key;
        key.time = 0.5f * static_cast<float>(i);
        key.data = 1.0f + static_cast<float>(i);
        keys.push_back(key);
    }
    data->SetScaleType(KeyType::LINEAR_KEY);
    data->SetScaleKeys(keys);
    return data;
}

BlockRef<NiKeyframeController> KeyframeController(int count) {
    BlockRef<NiKeyframeController> controller(new NiKeyframeController);
    controller->SetData(ScaleKeys(count));
    return controller;
}

BlockRef<NiTransformController> TransformController(BlockRef<NiInterpolator> interpolator) {
    BlockRef<NiTransformController> controller(new NiTransformController);
    controller->SetInterpolator(std::move(interpolator));
    return controller;
}

BlockRef<NiTransformInterpolator> TransformInterpolator(int count) {
    BlockRef<NiTransformInterpolator> interpolator(new NiTransformInterpolator);
    BlockRef<NiTransformData> data(new NiTransformData);
    const BlockRef<NiKeyframeData> keys = ScaleKeys(count);
    data->SetScaleType(keys->GetScaleType());
    data->SetScaleKeys(keys->GetScaleKeys());
    interpolator->SetData(data);
    return interpolator;
}

BlockRef<NiNode> Named(const std::string& name) {
    BlockRef<NiNode> node(new NiNode);
    node->SetName(name);
    return node;
}

// Scene Root
//  +- [Aardvark: a leaf, first in name order, when asked for]
//  +- Bip01 (keyframe controller, 1 key): first in name order otherwise
//  |   +- Bip01 Arm (keyframe controller, 2 keys)
//  |   |   +- Bip01 Hand (keyframe controller, 3 keys)
//  |   +- Bip01 Leg (transform controller and interpolator, 4 keys)
//  |   +- Bip01 Tail (transform controller with a float interpolator, then a
//  |   |   keyframe controller, 5 keys)
//  |   +- Bip01 Body (a shape, keyframe controller, 6 keys)
//  +- Zed (keyframe controller, 7 keys): last in name order
// Files before 10.2 store no interpolators: their transform controllers have
// none (`interpolators` false).
BlockRef<NiNode> AnimatedModel(bool withLeaf, bool interpolators = true) {
    BlockRef<NiNode> root = Named("Scene Root");
    if (withLeaf) root->AddChild(Named("Aardvark"));

    BlockRef<NiNode> bip = Named("Bip01");
    bip->AddController(KeyframeController(1));
    BlockRef<NiNode> arm = Named("Bip01 Arm");
    arm->AddController(KeyframeController(2));
    BlockRef<NiNode> hand = Named("Bip01 Hand");
    hand->AddController(KeyframeController(3));
    arm->AddChild(hand);
    BlockRef<NiNode> leg = Named("Bip01 Leg");
    leg->AddController(TransformController(interpolators ? TransformInterpolator(4) : nullptr));
    BlockRef<NiNode> tail = Named("Bip01 Tail");
    tail->AddController(KeyframeController(5));
    tail->AddController(TransformController(interpolators ? new NiFloatInterpolator : nullptr));
    BlockRef<NiTriShapeData> triangle(new NiTriShapeData);
    triangle->SetVertices({Float3(0, 0, 0), Float3(1, 0, 0), Float3(0, 1, 0)});
    triangle->SetTriangles({Triangle(0, 1, 2)});
    BlockRef<NiTriShape> body(new NiTriShape);
    body->SetName("Bip01 Body");
    body->SetData(triangle);
    body->AddController(KeyframeController(6));
    for (const BlockRef<NiAVObject>& child :
         std::initializer_list<BlockRef<NiAVObject>>{arm, leg, tail, body})
        bip->AddChild(child);
    root->AddChild(bip);

    BlockRef<NiNode> zed = Named("Zed");
    zed->AddController(KeyframeController(7));
    root->AddChild(zed);
    return root;
}

const char* const kObjects[] = {"Bip01",      "Bip01 Arm",  "Bip01 Hand", "Bip01 Leg",
                                "Bip01 Tail", "Bip01 Body", "Zed"};

// The number of scale keys on each object's host node.
std::map<std::string, std::size_t> ScaleKeyCounts() {
    std::map<std::string, std::size_t> counts;
    for (const char* name : kObjects) {
        INode* node = host::test::FindNode(name);
        counts[name] = node ? host::test::Keys(node, Part::Scale).size() : 999;
    }
    return counts;
}

class AnimationImportTest : public PluginFixture {
protected:
    const std::string file = "C:\\Models\\animated.nif";
};

TEST_F(AnimationImportTest, RotationKeysTakeThePlaceOfAMirror) {
    // Two nodes mirrored by a negative scale: the still one keeps its mirror;
    // rotation keys replace the rotation alone, so the other is its keys'
    // turn at its scale, -2, mirror and all.
    auto mirrored = [](const char* name) {
        BlockRef<NiNode> node = Named(name);
        node->SetLocalTranslation(Float3(1, 2, 3));
        node->SetLocalScale(-2.0f);
        return node;
    };
    BlockRef<NiNode> still = mirrored("Still");
    BlockRef<NiNode> turning = mirrored("Turning");
    BlockRef<NiKeyframeData> data(new NiKeyframeData);
    AnimKey<Quaternion> key;
    key.data = Quaternion(0.7071068f, 0, 0, 0.7071068f);
    data->SetRotationType(KeyType::LINEAR_KEY);
    data->SetQuaternionKeys({key});
    BlockRef<NiKeyframeController> controller(new NiKeyframeController);
    controller->SetData(data);
    turning->AddController(controller);
    BlockRef<NiNode> root = Named("Scene Root");
    BlockRef<NiNode> holder = Named("Holder");
    holder->AddChild(still);
    holder->AddChild(turning);
    root->AddChild(holder);
    MakeNif(file, root);
    ASSERT_EQ(Import(file), 1);

    auto det = [](const Matrix3& m) {
        return DotProd(CrossProd(m.GetRow(0), m.GetRow(1)), m.GetRow(2));
    };
    const Matrix3 held = host::test::WorldTM(host::test::FindNode("Still"));
    EXPECT_NEAR(det(held), -8.0f, 1e-4f);
    EXPECT_EQ(held.GetTrans(), Point3(1, 2, 3));
    const Matrix3 turned = host::test::WorldTM(host::test::FindNode("Turning"));
    EXPECT_NEAR(det(turned), -8.0f, 1e-4f);
    // -2 times the quarter turn about z.
    const Point3 rows[3] = {Point3(0, -2, 0), Point3(2, 0, 0), Point3(0, 0, -2)};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(turned.GetRow(i)[j], rows[i][j], 1e-5f) << "row " << i;
    EXPECT_EQ(turned.GetTrans(), Point3(1, 2, 3));
}

TEST_F(AnimationImportTest, EveryObjectWithKeyframeDataGetsItsKeysWhereverItIs) {
    // Nodes that sort before and after the first node, the first node itself
    // and a leaf first in name order change nothing.
    for (bool withLeaf : {false, true}) {
        SCOPED_TRACE(withLeaf ? "with a leaf first" : "without");
        host::test::Reset();
        MakeNif(file, AnimatedModel(withLeaf), 0x14000005);
        ASSERT_EQ(Import(file), 1);
        // Bip01 Leg through its transform controller's interpolator; Bip01
        // Tail's transform controller decides, without keys; Bip01 Body is
        // a shape.
        const std::map<std::string, std::size_t> expected = {
            {"Bip01", 1},      {"Bip01 Arm", 2},  {"Bip01 Hand", 3}, {"Bip01 Leg", 4},
            {"Bip01 Tail", 0}, {"Bip01 Body", 6}, {"Zed", 7},
        };
        EXPECT_EQ(ScaleKeyCounts(), expected);
        EXPECT_EQ(host::test::ControllerClass(host::test::FindNode("Bip01 Leg"), Part::Scale),
                  Class_ID(0x2004, 0));
        // No other track of the data: the other controllers are as made.
        EXPECT_EQ(host::test::ControllerClass(host::test::FindNode("Bip01 Arm"), Part::Rotation),
                  Class_ID(0x2012, 0));
    }
}

TEST_F(AnimationImportTest, KeysGoToTheHostNodeOfTheirOwnBlock) {
    // Two animated nodes of one name in different branches, and a shape as
    // the root of a file of its own: each block's keys reach its own node.
    BlockRef<NiNode> left = Named("Hand");
    left->AddController(KeyframeController(2));
    BlockRef<NiNode> right = Named("Hand");
    right->AddController(KeyframeController(3));
    BlockRef<NiNode> root = Named("Scene Root");
    root->AddChild(Named("Left"));
    root->AddChild(Named("Right"));
    CastBlock<NiNode>(root->GetChildren()[0])->AddChild(left);
    CastBlock<NiNode>(root->GetChildren()[1])->AddChild(right);
    MakeNif(file, root, 0x14000005);
    ASSERT_EQ(Import(file), 1);
    std::vector<std::size_t> counts;
    for (INode* node : host::test::SceneNodes())
        if (std::string(node->GetName()) == "Hand")
            counts.push_back(host::test::Keys(node, Part::Scale).size());
    EXPECT_EQ(counts, (std::vector<std::size_t>{2, 3}));

    host::test::Reset();
    BlockRef<NiTriShapeData> triangle(new NiTriShapeData);
    triangle->SetVertices({Float3(0, 0, 0), Float3(1, 0, 0), Float3(0, 1, 0)});
    triangle->SetTriangles({Triangle(0, 1, 2)});
    BlockRef<NiTriShape> lonely(new NiTriShape);
    lonely->SetName("Lonely");
    lonely->SetData(triangle);
    lonely->AddController(KeyframeController(4));
    MakeNif(file, lonely, 0x14000005);
    ASSERT_EQ(Import(file), 1);
    EXPECT_EQ(host::test::Keys(host::test::FindNode("Lonely"), Part::Scale).size(), 4u);
}

TEST_F(AnimationImportTest, EnableAnimationsOffTouchesNoController) {
    WriteIni("[AnimationImport]\nEnableAnimations=0\n");
    MakeNif(file, AnimatedModel(false), 0x14000005);
    ASSERT_EQ(Import(file), 1);
    for (const auto& [name, count] : ScaleKeyCounts())
        EXPECT_EQ(count, 0u) << name;
    // Every node keeps the controllers a new node gets (the dump names any
    // that differ).
    EXPECT_EQ(host::test::DumpText().find("  tm "), std::string::npos) << host::test::DumpText();
}

TEST_F(AnimationImportTest, OldFilesAnimateThroughKeyframeControllers) {
    // Before 10.2 a transform controller has no interpolator link.
    MakeNif(file, AnimatedModel(false, false), 0x04000002);
    ASSERT_EQ(Import(file), 1);
    const std::map<std::string, std::size_t> expected = {
        {"Bip01", 1},      {"Bip01 Arm", 2},  {"Bip01 Hand", 3}, {"Bip01 Leg", 0},
        {"Bip01 Tail", 0}, {"Bip01 Body", 6}, {"Zed", 7},
    };
    EXPECT_EQ(ScaleKeyCounts(), expected);
}

class AnimationPhaseTest : public AnimationImportTest {
protected:
    void SetUp() override {
        AnimationImportTest::SetUp();
        MakeNif(file, Named("Scene Root"), 0x14000005);
        importer = std::make_unique<NifImporter>(file, &imp, GetCOREInterface(), TRUE);
    }
    void TearDown() override {
        importer.reset();
        AnimationImportTest::TearDown();
    }
    // A host node from before the import, which blocks of its name reach.
    INode* HostNode(const char* name) { return importer->CreateHelper(name, Point3()); }

    ImpInterface imp;
    std::unique_ptr<NifImporter> importer;
};

TEST_F(AnimationPhaseTest, AControllerWithoutDataGivesNoKeysAndOtherKindsArePassedOver) {
    INode* arm = HostNode("Bip01 Arm");
    BlockRef<NiNode> noData = Named("Bip01 Arm");
    noData->AddController(KeyframeController(9));
    noData->AddController(TransformController(new NiTransformInterpolator));
    EXPECT_FALSE(importer->ImportNodeAnimation(noData));
    BlockRef<NiNode> emptyController = Named("Bip01 Arm");
    emptyController->AddController(new NiKeyframeController);
    EXPECT_FALSE(importer->ImportNodeAnimation(emptyController));
    EXPECT_TRUE(host::test::Keys(arm, Part::Scale).empty());
    // A keyframe controller behind controllers of other kinds is found.
    BlockRef<NiNode> behind = Named("Bip01 Arm");
    behind->AddController(KeyframeController(9));
    behind->AddController(new NiTimeController);
    EXPECT_TRUE(importer->ImportNodeAnimation(behind));
    EXPECT_EQ(host::test::Keys(arm, Part::Scale).size(), 9u);
}

TEST_F(AnimationPhaseTest, ANodeAmongItsOwnDescendantsIsAnimatedOnce) {
    INode* armNode = HostNode("Bip01 Arm");
    INode* handNode = HostNode("Bip01 Hand");
    // A damaged graph: Bip01 Arm -> Bip01 Hand -> Bip01 Arm.
    BlockRef<NiNode> arm = Named("Bip01 Arm");
    arm->AddController(KeyframeController(8));
    BlockRef<NiNode> hand = Named("Bip01 Hand");
    hand->AddController(KeyframeController(9));
    arm->AddChild(hand);
    hand->AddChild(arm);
    EXPECT_TRUE(importer->ImportAnimationTree({arm}));
    arm->SetFlags(0x0008); // not a skin influence, so that the cycle can be cut
    hand->RemoveChild(arm);
    EXPECT_EQ(host::test::Keys(armNode, Part::Scale).size(), 8u);
    EXPECT_EQ(host::test::Keys(handNode, Part::Scale).size(), 9u);
    EXPECT_FALSE(importer->ImportAnimationTree({Named("Nobody")}));
}

} // namespace
