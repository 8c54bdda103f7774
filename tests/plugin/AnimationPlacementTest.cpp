// An import is true to the file under its keys: at a key time every host
// node lies where the file's keys, in place of the parts of the static
// placement they replace, put the node, whatever its static matrix holds (a
// stretch, a mirror), whatever its parents are (a root that places its
// tree, a host parent that is not the parent block's own host node).
#include "PluginFixture.h"

#include "blocks/anim/NiKeyframeController.h"
#include "blocks/anim/NiKeyframeData.h"
#include "blocks/scene/NiTriShape.h"
#include "blocks/scene/NiTriShapeData.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace {

using namespace Vornik;

const char kFile[] = "C:\\Models\\animated.nif";
// Every key of these tests lies at 0.5 s: 2400 ticks at 160 per frame. A
// single key holds its value at every time, so the whole keyed pose can be
// looked at at that tick.
constexpr float kKeyTime = 0.5f;
constexpr TimeValue kKeyTick = 2400;

// The parts a node's keys give it: each one in place of that part of the
// static placement.
struct Pose {
    std::optional<Float3> translation;
    std::optional<Quaternion> rotation;
    std::optional<float> scale;
};

Quaternion Turn(float angle, Float3 axis) {
    const float l = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    const float s = std::sin(angle / 2);
    Quaternion q;
    q.w = std::cos(angle / 2);
    q.x = axis.x / l * s;
    q.y = axis.y / l * s;
    q.z = axis.z / l * s;
    return q;
}

// A node's rotation matrix holds its rows; the quaternion's matrix is the
// transpose of that.
Mat33 RowsOf(const Quaternion& q) {
    const Mat33 m = q.AsMatrix();
    Mat33 t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t.m[i][j] = m.m[j][i];
    return t;
}

Mat33 Diagonal(float a, float b, float c) { return Mat33(a, 0, 0, 0, b, 0, 0, 0, c); }

template <class T> BlockRef<T> Placed(BlockRef<T> block, Float3 t, const Mat33& r, float scale) {
    block->SetLocalTranslation(t);
    block->SetLocalRotation(r);
    block->SetLocalScale(scale);
    return block;
}

BlockRef<NiTriShape> Quad(const std::string& name) {
    BlockRef<NiTriShapeData> data(new NiTriShapeData);
    data->SetVertices({Float3(1, 2, 5), Float3(2, 0, 0), Float3(2, 1, -3), Float3(0, 1, 0)});
    data->SetTriangles({Triangle(0, 1, 2), Triangle(0, 2, 3)});
    BlockRef<NiTriShape> shape(new NiTriShape);
    shape->SetName(name);
    shape->SetData(data);
    return shape;
}

class AnimationPlacementTest : public PluginFixture {
protected:
    // Gives the object one linear key at kKeyTime on each part the pose
    // names, and remembers the pose.
    template <class T> static std::vector<AnimKey<T>> OneKey(const T& value) {
        AnimKey<T> key;
        key.time = kKeyTime;
        key.data = value;
        return {key};
    }

    void Animate(const BlockRef<NiAVObject>& object, const Pose& pose) {
        BlockRef<NiKeyframeData> data(new NiKeyframeData);
        if (pose.translation) {
            data->SetTranslationType(KeyType::LINEAR_KEY);
            data->SetTranslationKeys(OneKey(*pose.translation));
        }
        if (pose.rotation) {
            data->SetRotationType(KeyType::LINEAR_KEY);
            data->SetQuaternionKeys(OneKey(*pose.rotation));
        }
        if (pose.scale) {
            data->SetScaleType(KeyType::QUADRATIC_KEY);
            data->SetScaleKeys(OneKey(*pose.scale));
        }
        BlockRef<NiKeyframeController> controller(new NiKeyframeController);
        controller->SetData(data);
        object->AddController(controller);
        poses[object.Get()] = pose;
    }

    // The object's world transform with every pose in place.
    Mat44 PosedWorld(const NiAVObject& object) const {
        Mat44 world = IdentityMat44;
        for (const NiAVObject* o = &object; o; o = o->GetParentPointer()) {
            Float3 t = o->GetLocalTranslation();
            Mat33 r = o->GetLocalRotation();
            float s = o->GetLocalScale();
            if (const auto it = poses.find(o); it != poses.end()) {
                if (it->second.translation) t = *it->second.translation;
                if (it->second.rotation) r = RowsOf(*it->second.rotation);
                if (it->second.scale) s = *it->second.scale;
            }
            world = world * Mat44(t, r, s);
        }
        return world;
    }

    // The host node of the name lies, at the key tick, where the poses put
    // the block; a mesh's vertices too.
    void ExpectPosed(const BlockRef<NiAVObject>& object, INode* node = nullptr) const {
        SCOPED_TRACE(object->GetName());
        if (!node) node = host::test::FindNode(object->GetName());
        ASSERT_NE(node, nullptr);
        const Mat44 want = PosedWorld(*object);
        ExpectWorldIs(node, want, 2e-5f, kKeyTick);
        if (Mesh* mesh = host::test::MeshOf(node)) {
            const auto shape = CastBlock<NiTriShape>(object);
            ASSERT_TRUE(shape);
            const std::vector<Float3> vertices = shape->GetData()->GetVertices();
            ASSERT_EQ(mesh->getNumVerts(), static_cast<int>(vertices.size()));
            const Matrix3 held = host::test::WorldTM(node, kKeyTick);
            float size = 1;
            for (const Float3& v : vertices) {
                const Float3 p = want * v;
                size = std::max({size, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
            }
            for (std::size_t i = 0; i < vertices.size(); ++i) {
                const Point3 at = mesh->verts[static_cast<int>(i)] * held;
                const Float3 file = want * vertices[i];
                EXPECT_NEAR(at.x, file.x, 2e-5f * size) << "vertex " << i;
                EXPECT_NEAR(at.y, file.y, 2e-5f * size) << "vertex " << i;
                EXPECT_NEAR(at.z, file.z, 2e-5f * size) << "vertex " << i;
            }
        }
    }

    static float Determinant(const Matrix3& m) {
        return DotProd(CrossProd(m.GetRow(0), m.GetRow(1)), m.GetRow(2));
    }

    std::map<const NiAVObject*, Pose> poses;
};

TEST_F(AnimationPlacementTest, KeysReplaceOnlyTheirOwnPartOfAStretchedOrMirroredPlacement) {
    // Each case is a node of the given static rotation matrix and scale,
    // under a placed holder, with keys on the parts named, and a shape
    // below it; the last cases key the shape itself.
    const Quaternion key = Turn(1.1f, Float3(1, 2, 3));
    const Mat33 stretched = Mat33(1.0011f, 0, 0, 0, 1, 0.0004f, 0, 0, 0.9995f) *
                            RowsOf(Turn(0.4f, Float3(0, 0, 1)));
    const Mat33 turnedStretch = Diagonal(1, 2, 3) * RowsOf(Turn(0.5f, Float3(1, 0, 0)));
    struct Case {
        const char* name;
        Mat33 rotation;
        float scale;
        Pose pose;
        float determinant; // of the keyed node's world matrix, the holder's 1.5 aside
        bool keyShape = false;
    } cases[] = {
        {"mirrored matrix, rotation keys", Diagonal(-1, 1, 1), 2, {{}, key, {}}, 8},
        {"stretched matrix, rotation keys", stretched, 2, {{}, key, {}}, 8},
        {"mirrored matrix, scale keys", Diagonal(-1, 1, 1), 1, {{}, {}, 2.0f}, -8},
        {"negative scale, scale keys", IdentityMat33, -2, {{}, {}, 3.0f}, 27},
        {"stretched and turned matrix, scale keys", turnedStretch, 1, {{}, {}, 0.5f}, 0.75f},
        {"mirrored matrix, negative scale keys", Diagonal(-1, 1, 1), 1, {{}, {}, -2.0f}, 8},
        {"mirrored matrix, every part keyed", Diagonal(1, 1, -1), 3,
         {Float3(4, 5, 6), key, 0.25f}, 0.015625f},
        {"mirrored shape, scale keys", Diagonal(-1, 1, 1), 1, {{}, {}, 5.0f}, -125, true},
        {"negative scale shape, rotation keys", IdentityMat33, -2, {{}, key, {}}, -8, true},
    };
    auto holder = Placed(Node("Holder"), Float3(10, 0, 0), RowsOf(Turn(0.3f, Float3(0, 1, 0))),
                         1.5f);
    std::vector<BlockRef<NiAVObject>> keyed, below;
    for (const Case& c : cases) {
        auto shape = Placed(Quad(std::string(c.name) + " shape"), Float3(0, 1, 2),
                            RowsOf(Turn(0.7f, Float3(0, 0, 1))), 1.25f);
        if (c.keyShape) {
            Placed(shape, Float3(1, 2, 3), c.rotation, c.scale);
            holder->AddChild(shape);
            Animate(shape, c.pose);
            keyed.push_back(shape);
            continue;
        }
        auto node = Placed(Node(c.name, {shape}), Float3(1, 2, 3), c.rotation, c.scale);
        holder->AddChild(node);
        Animate(node, c.pose);
        keyed.push_back(node);
        below.push_back(shape);
    }
    MakeNif(kFile, Node("Scene Root", {holder}), 0x14000005);
    ASSERT_EQ(Import(kFile), 1);

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        ExpectPosed(keyed[i]);
        INode* node = host::test::FindNode(keyed[i]->GetName());
        ASSERT_NE(node, nullptr);
        EXPECT_NEAR(Determinant(host::test::WorldTM(node, kKeyTick)) / (1.5f * 1.5f * 1.5f),
                    cases[i].determinant, 1e-3f * std::fabs(cases[i].determinant));
    }
    for (const auto& shape : below)
        ExpectPosed(shape);
}

TEST_F(AnimationPlacementTest, ARootThatPlacesItsTreeKeepsItsTransformAndKeysForItsChildren) {
    // A root turned 93 degrees and moved, with keys of its own or without;
    // its children keyed, a grandchild and a shape static below them.
    for (bool rootKeyed : {true, false}) {
        SCOPED_TRACE(rootKeyed ? "root keyed" : "root static");
        host::test::Reset();
        poses.clear();
        auto shape = Placed(Quad("Bolt"), Float3(0, 0, 4), IdentityMat33, 1);
        auto string = Placed(Node("String", {shape}), Float3(0, 1, 0), IdentityMat33, 1);
        auto arm = Placed(Node("Arm", {string}), Float3(3, 0, 0),
                          RowsOf(Turn(0.2f, Float3(0, 0, 1))), 1);
        auto leg = Placed(Node("Leg"), Float3(-3, 0, 0), IdentityMat33, 1);
        auto root = Placed(Node("Crossbow", {arm, leg}), Float3(0, 0, 50),
                           RowsOf(Turn(1.623156f, Float3(1, 1, 0))), 1);
        if (rootKeyed) Animate(root, {Float3(0, 5, 50), Turn(0.5f, Float3(0, 0, 1)), {}});
        Animate(arm, {Float3(3, 1, 0), Turn(-0.4f, Float3(0, 1, 0)), {}});
        Animate(leg, {{}, Turn(0.02077f, Float3(0, 0, 1)), 1.5f});
        MakeNif(kFile, root, 0x14000005);
        ASSERT_EQ(Import(kFile), 1);

        INode* rootNode = host::test::FindNode("Crossbow");
        ASSERT_NE(rootNode, nullptr);
        EXPECT_EQ(host::test::Kind(rootNode), host::test::NodeKind::Dummy);
        EXPECT_EQ(host::test::Keys(rootNode, host::test::Part::Rotation).size(),
                  rootKeyed ? 1u : 0u);
        for (const BlockRef<NiAVObject>& object :
             std::initializer_list<BlockRef<NiAVObject>>{root, arm, leg, string, shape})
            ExpectPosed(object);
        // The static pose stands at time 0 where nothing is keyed before it.
        ExpectWorldIs(host::test::FindNode("Arm"), PosedWorld(*arm));
    }
}

TEST_F(AnimationPlacementTest, KeysAreCarriedToAHostParentThatIsNotTheParentBlocksOwn) {
    // Host nodes from before the import: a turned, scaled and moved Arm with
    // a Hand and a Finger under it. The file puts Hand under a Wrist of its
    // own elsewhere; Hand keeps its host parent, and its keys (which are
    // local to Wrist) must be carried into Arm's frame.
    auto helper = [](const char* name, INode* parent, const Point3& at, const Quat& q, float s) {
        auto* dummy = static_cast<DummyObject*>(
            GetCOREInterface()->CreateInstance(HELPER_CLASS_ID, DUMMY_HELPER_CLASS_ID));
        INode* node = GetCOREInterface()->CreateObjectNode(dummy);
        node->SetName(name);
        Control* tm = node->GetTMController();
        ScaleValue scale(Point3(s, s, s));
        Quat rotation = q;
        Point3 position = at;
        tm->GetScaleController()->SetValue(0, &scale, 1, CTRL_ABSOLUTE);
        tm->GetRotationController()->SetValue(0, &rotation, 1, CTRL_ABSOLUTE);
        tm->GetPositionController()->SetValue(0, &position, 1, CTRL_ABSOLUTE);
        if (parent) parent->AttachChild(node, 0);
        return node;
    };
    INode* armNode =
        helper("Arm", nullptr, Point3(7, -2, 1), QFromAngAxis(0.8f, Normalize(Point3(1, 1, 0))), 2);
    INode* handNode = helper("Hand", armNode, Point3(1, 0, 0), Quat(), 1);
    helper("Finger", handNode, Point3(0, 1, 0), Quat(), 1);

    auto finger = Placed(Node("Finger"), Float3(0, 0, 2), IdentityMat33, 1);
    auto hand = Placed(Node("Hand", {finger}), Float3(1, 0, 0), RowsOf(Turn(0.3f, Float3(1, 0, 0))),
                       1.25f);
    auto wrist = Placed(Node("Wrist", {hand}), Float3(0, 4, 0), RowsOf(Turn(-1.2f, Float3(0, 0, 1))),
                        3);
    Animate(hand, {Float3(2, 0, 1), Turn(0.9f, Float3(0, 1, 1)), 0.5f});
    Animate(finger, {Float3(0, 0, 3), {}, {}});
    MakeNif(kFile, Node("Scene Root", {wrist}), 0x14000005);
    ASSERT_EQ(Import(kFile), 1);

    EXPECT_EQ(handNode->GetParentNode(), armNode);
    ExpectPosed(hand, handNode);
    ExpectPosed(finger);
}

} // namespace
