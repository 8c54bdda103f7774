// A whole import is true to the file: every mesh vertex, bone and dummy lies
// in world space where the file's transforms put it, each file node has a
// host node of its own, and every root of the file is imported.
#include "PluginFixture.h"

#include "plugin/HostTransform.h"

#include "blocks/anim/NiKeyframeController.h"
#include "blocks/anim/NiKeyframeData.h"
#include "blocks/scene/NiMaterialProperty.h"
#include "blocks/scene/NiSkinInstance.h"
#include "blocks/scene/NiTriShape.h"
#include "blocks/scene/NiTriShapeData.h"
#include "blocks/scene/NiTriStrips.h"
#include "blocks/scene/NiTriStripsData.h"
#include "support/RootsFile.h"

#include <cmath>
#include <functional>

namespace {

using namespace Vornik;

const char kFile[] = "C:\\Models\\placed.nif";

BlockRef<NiTriShape> Quad(const std::string& name) {
    BlockRef<NiTriShapeData> data(new NiTriShapeData);
    data->SetVertices({Float3(0, 0, 0), Float3(2, 0, 0), Float3(2, 1, 0), Float3(0, 1, 0)});
    data->SetNormals({Float3(0, 0, 1), Float3(0, 0, 1), Float3(0.6f, 0, 0.8f), Float3(0, 1, 0)});
    data->SetTriangles({Triangle(0, 1, 2), Triangle(0, 2, 3)});
    BlockRef<NiTriShape> shape(new NiTriShape);
    shape->SetName(name);
    shape->SetData(data);
    return shape;
}

BlockRef<NiTriStrips> Strip(const std::string& name) {
    BlockRef<NiTriStripsData> data(new NiTriStripsData);
    data->SetVertices({Float3(0, 0, 0), Float3(1, 0, 0), Float3(0, 1, 0), Float3(1, 1, 1)});
    data->SetStripCount(1);
    data->SetStrip(0, {0, 1, 2, 3});
    BlockRef<NiTriStrips> strips(new NiTriStrips);
    strips->SetName(name);
    strips->SetData(data);
    return strips;
}

template <class T> BlockRef<T> Placed(BlockRef<T> block, Float3 t, const Mat33& r, float scale) {
    block->SetLocalTranslation(t);
    block->SetLocalRotation(r);
    block->SetLocalScale(scale);
    return block;
}

Mat33 RotationAbout(Float3 axis, float angle) {
    const float l = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    const Point3 a(axis.x / l, axis.y / l, axis.z / l);
    Matrix3 m;
    QFromAngAxis(angle, a).MakeMatrix(m);
    return Mat33(m[0].x, m[0].y, m[0].z, m[1].x, m[1].y, m[1].z, m[2].x, m[2].y, m[2].z);
}

Point3 Apply(const Float3& p, const Mat44& m) {
    return Point3(p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                  p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                  p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]);
}

// A normal as a transform turns it: with the inverse transpose.
Point3 TurnNormal(const Point3& n, const Point3 rows[3]) {
    const Point3 c0 = CrossProd(rows[1], rows[2]), c1 = CrossProd(rows[2], rows[0]),
                 c2 = CrossProd(rows[0], rows[1]);
    const float det = DotProd(rows[0], c0);
    return Normalize((c0 * n.x + c1 * n.y + c2 * n.z) * (det < 0 ? -1.0f : 1.0f));
}

void ExpectNear(const Point3& a, const Point3& b, float eps, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

class PlacementTest : public PluginFixture {
protected:
    // Nodes of the scene bearing the name, in scene order.
    static std::vector<INode*> Named(const std::string& name) {
        std::vector<INode*> nodes;
        for (INode* n : host::test::SceneNodes())
            if (name == n->GetName()) nodes.push_back(n);
        return nodes;
    }
    static INode* Only(const std::string& name) {
        const auto nodes = Named(name);
        EXPECT_EQ(nodes.size(), 1u) << name;
        return nodes.empty() ? nullptr : nodes.front();
    }

    // The mesh's vertices and normals, in world space, are where the shape's
    // world transform puts the file's.
    static void ExpectMeshLikeTheFile(INode* node, const BlockRef<NiTriBasedGeom>& shape) {
        ASSERT_NE(node, nullptr) << shape->GetName();
        SCOPED_TRACE(shape->GetName());
        Mesh* mesh = host::test::MeshOf(node);
        ASSERT_NE(mesh, nullptr);
        const Mat44 world = shape->GetWorldTransform();
        const std::vector<Float3> vertices = shape->GetData()->GetVertices();
        ASSERT_EQ(mesh->getNumVerts(), static_cast<int>(vertices.size()));
        const Matrix3 held = host::test::WorldTM(node);
        for (std::size_t i = 0; i < vertices.size(); ++i)
            ExpectNear(mesh->verts[static_cast<int>(i)] * held, Apply(vertices[i], world), 1e-4f,
                       "vertex " + std::to_string(i));
        const Point3 fileRows[3] = {Point3(world.m[0][0], world.m[0][1], world.m[0][2]),
                                    Point3(world.m[1][0], world.m[1][1], world.m[1][2]),
                                    Point3(world.m[2][0], world.m[2][1], world.m[2][2])};
        const Point3 hostRows[3] = {held.GetRow(0), held.GetRow(1), held.GetRow(2)};
        const std::vector<Float3> normals = shape->GetData()->GetNormals();
        for (std::size_t i = 0; i < normals.size(); ++i) {
            const Point3 n(normals[i].x, normals[i].y, normals[i].z);
            ExpectNear(TurnNormal(mesh->getNormal(static_cast<int>(i)), hostRows),
                       TurnNormal(n, fileRows), 1e-4f, "normal " + std::to_string(i));
        }
    }
};

TEST_F(PlacementTest, ScaledRotatedAndMovedNodesAndShapesLieWhereTheFilePutsThem) {
    struct Case {
        const char* what;
        float rootScale, armScale, bladeScale;
        Mat33 armRotation;
    };
    const Mat33 turned = RotationAbout(Float3(1, 2, 3), 0.7f);
    // Rows of lengths 1, 2 and 3 under a rotation: a skew for the blade.
    const Mat33 stretched(turned.m[0][0], turned.m[0][1], turned.m[0][2], 2 * turned.m[1][0],
                          2 * turned.m[1][1], 2 * turned.m[1][2], 3 * turned.m[2][0],
                          3 * turned.m[2][1], 3 * turned.m[2][2]);
    const Case cases[] = {
        {"uniform scales", 0.5f, 2.0f, 1.56115f, turned},
        {"rows of other lengths than 1", 1.0f, 1.0f, 2.0f, stretched},
        {"a mirror", 1.0f, -1.0f, 1.0f, turned},
        {"a mirror under a mirror", -0.5f, -1.0f, 1.0f, stretched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::test::Reset();
        auto blade = Placed(Quad("Blade"), Float3(1, 2, 3), RotationAbout(Float3(0, 0, 1), 0.4f),
                            c.bladeScale);
        auto edge = Placed(Strip("Edge"), Float3(0, 0, 1), Mat33(), 1.0f);
        auto arm = Placed(Node("Arm", {blade, edge}), Float3(10, 0, 5), c.armRotation, c.armScale);
        auto root = Placed(Node("Scene Root", {arm}), Float3(0, 0, 100),
                           RotationAbout(Float3(0, 1, 0), 0.3f), c.rootScale);
        MakeNif(kFile, root);
        ASSERT_EQ(Import(kFile), 1);

        INode* armNode = Only("Arm");
        ExpectWorldIs(armNode, arm->GetWorldTransform(), 1e-5f);
        for (const auto& shape : std::vector<BlockRef<NiTriBasedGeom>>{blade, edge}) {
            INode* node = Only(shape->GetName());
            ExpectMeshLikeTheFile(node, shape);
            EXPECT_EQ(node->GetParentNode(), armNode);
        }
        // The blade's scale, and a mirror, are on its node, and its vertices
        // are the file's.
        INode* bladeNode = Only("Blade");
        ExpectWorldIs(bladeNode, blade->GetWorldTransform(), 1e-5f);
        EXPECT_EQ(host::test::MeshOf(bladeNode)->verts[1], Point3(2, 0, 0));
    }
}

TEST_F(PlacementTest, EachFileNodeHasAHostNodeOfItsOwn) {
    // Left and Right each hold a node "Hand" with a glove; Left also holds a
    // shape named "Hand" before its node. A host node "Hand" was in the
    // scene before the import.
    INode* before = GetCOREInterface()->CreateObjectNode(static_cast<DummyObject*>(
        GetCOREInterface()->CreateInstance(HELPER_CLASS_ID, DUMMY_HELPER_CLASS_ID)));
    before->SetName("Hand");
    auto leftGlove = Placed(Quad("Glove"), Float3(0, 0, 1), Mat33(), 1.0f);
    auto rightGlove = Placed(Quad("Glove"), Float3(0, 0, 2), Mat33(), 1.0f);
    auto leftHand = Placed(Node("Hand", {leftGlove}), Float3(0, 1, 0), Mat33(), 1.0f);
    auto rightHand = Placed(Node("Hand", {rightGlove}), Float3(0, -1, 0), Mat33(), 1.0f);
    auto handShape = Placed(Quad("Hand"), Float3(0, 0, 7), Mat33(), 1.0f);
    auto left = Placed(Node("Left", {handShape, leftHand}), Float3(-10, 0, 0), Mat33(), 1.0f);
    auto right = Placed(Node("Right", {rightHand}), Float3(10, 0, 0), Mat33(), 1.0f);
    MakeNif(kFile, Node("Scene Root", {left, right}));
    ASSERT_EQ(Import(kFile), 1);

    INode* leftNode = Only("Left");
    INode* rightNode = Only("Right");
    ASSERT_TRUE(leftNode && rightNode);
    std::vector<INode*> hands;
    for (INode* n : Named("Hand"))
        if (host::test::Kind(n) == host::test::NodeKind::Dummy) hands.push_back(n);
    ASSERT_EQ(hands.size(), 2u);
    // The first block the walk meets takes the node from before, which
    // keeps its place in the host's tree; the second gets one of its own.
    INode* leftHandNode = before;
    INode* rightHandNode = hands[0] == before ? hands[1] : hands[0];
    EXPECT_TRUE(hands[0] == before || hands[1] == before);
    EXPECT_EQ(leftHandNode->GetParentNode(), GetCOREInterface()->GetRootNode());
    EXPECT_EQ(rightHandNode->GetParentNode(), rightNode);
    ExpectWorldIs(leftHandNode, leftHand->GetWorldTransform());
    ExpectWorldIs(rightHandNode, rightHand->GetWorldTransform());

    // Each glove under its own hand, not under the mesh that bears the name.
    std::vector<INode*> gloves = Named("Glove");
    ASSERT_EQ(gloves.size(), 2u);
    for (INode* glove : gloves) {
        const bool onLeft = glove->GetParentNode() == leftHandNode;
        EXPECT_EQ(glove->GetParentNode(), onLeft ? leftHandNode : rightHandNode);
        ExpectMeshLikeTheFile(glove, onLeft ? leftGlove : rightGlove);
    }
    for (INode* n : Named("Hand"))
        if (host::test::Kind(n) == host::test::NodeKind::Mesh) {
            EXPECT_EQ(n->GetParentNode(), leftNode);
            ExpectMeshLikeTheFile(n, handShape);
        }
}

// An effect attached under four bones: each bone holds a copy of one
// subtree, "Scene Root" -> "PCloud03-Emitter" -> "Spark" -> shape "Flake",
// so that every level's name repeats under parents of repeated names. Three
// copies are mirrored, as a copy mirrored in a modelling program is written:
// by a rotation whose determinant is -1, by a negative scale, or through a
// mirrored bone. Every copy is placed by its own blocks, at every depth, and
// its nodes are linked, skinned and animated as their own blocks say.
TEST_F(PlacementTest, RepeatedNamesAtEveryDepthArePlacedByTheirOwnBlock) {
    // The scale keys' count names the block they came from.
    auto keyed = [](const BlockRef<NiNode>& node, int count) {
        BlockRef<NiKeyframeData> data(new NiKeyframeData);
        std::vector<AnimKey<float>> keys;
        for (int i = 0; i < count; ++i)
            keys.push_back(AnimKey<float>{0.5f * static_cast<float>(i), 1.0f});
        data->SetScaleType(KeyType::LINEAR_KEY);
        data->SetScaleKeys(keys);
        BlockRef<NiKeyframeController> controller(new NiKeyframeController);
        controller->SetData(data);
        node->AddController(controller);
    };
    auto mirrored = [](Mat33 r) {
        for (float& v : r.m[0])
            v = -v;
        return r;
    };
    constexpr int kCopies = 4;
    for (const bool animated : {false, true}) {
        SCOPED_TRACE(animated ? "animated effects (bones)" : "still effects (dummies)");
        host::test::Reset();
        std::vector<BlockRef<NiNode>> bones, effects, emitters, sparks;
        std::vector<BlockRef<NiTriShape>> flakes, trails;
        auto skeleton = Placed(Node("Bip01"), Float3(0, 0, 10), Mat33(), 1.0f);
        for (int i = 0; i < kCopies; ++i) {
            const float f = static_cast<float>(i + 1);
            auto flake =
                Placed(Quad("Flake"), Float3(0, f, 0), RotationAbout(Float3(1, 0, 0), f), 0.5f * f);
            auto spark = Placed(Node("Spark", {flake}), Float3(f, 0, 1),
                                RotationAbout(Float3(0, 1, 0), 0.3f * f), 1.0f);
            auto trail = Quad("Trail");
            auto emitter = Placed(Node("PCloud03-Emitter", {spark, trail}), Float3(0, 0, 2 * f),
                                  RotationAbout(Float3(1, 1, 0), 0.4f * f), 1.0f);
            const Mat33 turn = RotationAbout(Float3(0, 0, 1), 0.5f * f);
            auto effect = Placed(Node("Scene Root", {emitter}), Float3(3 * f, -f, 0),
                                 i == 1 ? mirrored(turn) : turn, i == 2 ? -1.5f : 1.5f);
            const Mat33 boneTurn = RotationAbout(Float3(static_cast<float>(i), 1, 2), 0.6f * f);
            auto bone =
                Placed(Node("Bip01 B" + std::to_string(i + 1), {effect}), Float3(5 * f, 0, 0),
                       i == 3 ? mirrored(boneTurn) : boneTurn, 1.0f + f);
            if (animated) {
                keyed(emitter, i + 2);
                keyed(spark, i + 2);
            }
            skeleton->AddChild(bone);
            bones.push_back(bone);
            effects.push_back(effect);
            emitters.push_back(emitter);
            sparks.push_back(spark);
            flakes.push_back(flake);
            trails.push_back(trail);
        }
        auto root = Node("Scene Root", {skeleton});
        // Each trail is skinned to its own emitter and spark.
        for (int i = 0; i < kCopies; ++i)
            trails[i]->BindSkin(root, {emitters[i], sparks[i]});
        MakeNif(kFile, root);
        ASSERT_EQ(Import(kFile), 1);

        // A file node's host node is the child of its parent's host node
        // that bears its name: one of each name per parent here.
        auto child = [](INode* parent, const std::string& name) -> INode* {
            INode* found = nullptr;
            for (int k = 0; parent && k < parent->NumberOfChildren(); ++k)
                if (name == parent->GetChildNode(k)->GetName()) {
                    EXPECT_EQ(found, nullptr) << "two children named " << name;
                    found = parent->GetChildNode(k);
                }
            EXPECT_NE(found, nullptr) << name << " under " << (parent ? parent->GetName() : "-");
            return found;
        };
        for (const char* name : {"Scene Root", "PCloud03-Emitter", "Spark", "Flake"})
            EXPECT_EQ(Named(name).size(), static_cast<std::size_t>(kCopies)) << name;
        INode* hostSkeleton = Only("Bip01");
        for (int i = 0; i < kCopies; ++i) {
            SCOPED_TRACE(bones[i]->GetName());
            INode* bone = child(hostSkeleton, bones[i]->GetName());
            INode* effect = child(bone, "Scene Root");
            INode* emitter = child(effect, "PCloud03-Emitter");
            INode* spark = child(emitter, "Spark");
            INode* flake = child(spark, "Flake");
            INode* trail = child(emitter, "Trail");
            ASSERT_TRUE(bone && effect && emitter && spark && flake && trail);
            ExpectWorldIs(bone, bones[i]->GetWorldTransform());
            ExpectWorldIs(effect, effects[i]->GetWorldTransform());
            ExpectWorldIs(emitter, emitters[i]->GetWorldTransform());
            ExpectWorldIs(spark, sparks[i]->GetWorldTransform());
            ExpectMeshLikeTheFile(flake, flakes[i]);
            ExpectMeshLikeTheFile(trail, trails[i]);
            const auto skin = host::test::SkinOf(trail);
            ASSERT_TRUE(skin.has_value());
            EXPECT_EQ(skin->bones, (std::vector<INode*>{emitter, spark}));
            const std::size_t keys = animated ? static_cast<std::size_t>(i + 2) : 0u;
            EXPECT_EQ(host::test::Keys(emitter, host::test::Part::Scale).size(), keys);
            EXPECT_EQ(host::test::Keys(spark, host::test::Part::Scale).size(), keys);
        }
    }
}

TEST_F(PlacementTest, AMeshUnderAnUnnamedNodeOrRightUnderTheRootIsLinkedAndPlaced) {
    auto lamp = Placed(Quad("Lamp"), Float3(0, 0, 3), Mat33(), 0.5f);
    auto unnamed =
        Placed(Node("", {lamp}), Float3(4, 0, 0), RotationAbout(Float3(0, 0, 1), 1.0f), 2.0f);
    auto floor = Placed(Quad("Floor"), Float3(1, 1, 0), Mat33(), 3.0f);
    auto root = Placed(Node("Scene Root", {unnamed, floor}), Float3(0, 0, 50),
                       RotationAbout(Float3(1, 0, 0), 0.5f), 2.0f);
    MakeNif(kFile, root);
    ASSERT_EQ(Import(kFile), 1);

    INode* holder = Only("");
    ExpectWorldIs(holder, unnamed->GetWorldTransform());
    INode* lampNode = Only("Lamp");
    EXPECT_EQ(lampNode->GetParentNode(), holder);
    ExpectMeshLikeTheFile(lampNode, lamp);
    // The root moves, turns and scales its tree: it has a dummy of its own,
    // at its placement, and the floor lies under it.
    INode* rootNode = Only("Scene Root");
    EXPECT_EQ(host::test::Kind(rootNode), host::test::NodeKind::Dummy);
    EXPECT_EQ(rootNode->GetParentNode(), GetCOREInterface()->GetRootNode());
    ExpectWorldIs(rootNode, root->GetWorldTransform());
    EXPECT_EQ(holder->GetParentNode(), rootNode);
    INode* floorNode = Only("Floor");
    EXPECT_EQ(floorNode->GetParentNode(), rootNode);
    ExpectMeshLikeTheFile(floorNode, floor);
}

TEST_F(PlacementTest, EveryRootOfTheFileIsImported) {
    // A shape that is the root of its file.
    auto lonely =
        Placed(Quad("Lonely"), Float3(1, 2, 3), RotationAbout(Float3(0, 1, 1), 0.2f), 4.0f);
    MakeNif(kFile, lonely);
    ASSERT_EQ(Import(kFile), 1);
    ExpectMeshLikeTheFile(Only("Lonely"), lonely);

    // Two trees, each named by the footer, which names beside them, as real
    // files do, a shape's data, a node inside the second tree and a
    // property: each tree is built once, and nothing twice.
    host::test::Reset();
    auto torso = Quad("Torso");
    BlockRef<NiMaterialProperty> material(new NiMaterialProperty);
    torso->AddProperty(material);
    auto body = Placed(Node("Body", {torso}), Float3(0, 0, 10), Mat33(), 1.0f);
    auto halo = Placed(Quad("Halo"), Float3(0, 0, 1), Mat33(), 1.0f);
    auto glow = Placed(Node("Glow", {halo}), Float3(0, 2, 0), Mat33(), 1.0f);
    auto first = Node("Scene Root", {body});
    auto second = Placed(Node("Effects", {glow}), Float3(5, 0, 0), Mat33(), 2.0f);
    VornikTest::WriteRootsFile(Native(kFile), {first, second},
                               {first, halo->GetData(), glow, second, material});
    ASSERT_EQ(Import(kFile), 1);
    ExpectWorldIs(Only("Body"), body->GetWorldTransform());
    ExpectWorldIs(Only("Glow"), glow->GetWorldTransform());
    ExpectMeshLikeTheFile(Only("Torso"), torso);
    ExpectMeshLikeTheFile(Only("Halo"), halo);
    // Only the root that places its tree has a host node.
    EXPECT_TRUE(Named("Scene Root").empty());
    ExpectWorldIs(Only("Effects"), second->GetWorldTransform());
    EXPECT_EQ(Only("Glow")->GetParentNode(), Only("Effects"));
}

TEST_F(PlacementTest, AScaleOfZeroGivesATinyFiniteScale) {
    // A node the file scales to nothing, with a node, a bone and a shape
    // below it: every host value stays finite, the host node keeps a tiny
    // scale, and the shape's vertices meet at the one point the file puts
    // them all.
    auto gem = Placed(Quad("Gem"), Float3(1, 0, 0), Mat33(), 1.0f);
    auto tip = Node("Tip");
    tip->AddController(new NiKeyframeController);
    auto below = Placed(Node("Below", {gem, tip}), Float3(0, 3, 0), Mat33(), 1.0f);
    auto gone =
        Placed(Node("Gone", {below}), Float3(7, 8, 9), RotationAbout(Float3(0, 0, 1), 0.5f), 0.0f);
    MakeNif(kFile, Node("Scene Root", {gone}));
    ASSERT_EQ(Import(kFile), 1);

    const std::string dump = host::test::DumpText();
    EXPECT_EQ(dump.find("nan"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("inf"), std::string::npos) << dump;
    INode* goneNode = Only("Gone");
    const Matrix3 world = host::test::WorldTM(goneNode);
    EXPECT_EQ(world.GetTrans(), Point3(7, 8, 9));
    EXPECT_NEAR(Length(world.GetRow(0)), kMinHostScale, 1e-9f);
    EXPECT_EQ(host::test::Kind(Only("Tip")), host::test::NodeKind::Bone);
    for (const char* name : {"Below", "Tip"})
        ExpectNear(host::test::WorldTM(Only(name)).GetTrans(), Point3(7, 8, 9), 1e-4f, name);
    INode* gemNode = Only("Gem");
    EXPECT_EQ(gemNode->GetParentNode(), Only("Below"));
    Mesh* mesh = host::test::MeshOf(gemNode);
    ASSERT_NE(mesh, nullptr);
    for (int i = 0; i < mesh->getNumVerts(); ++i)
        ExpectNear(mesh->verts[i] * host::test::WorldTM(gemNode), Point3(7, 8, 9), 1e-4f,
                   "vertex " + std::to_string(i));
}

} // namespace
