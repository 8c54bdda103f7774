// Skin modifiers: which bones reach the host, which weights go to which
// vertex, and what a missing piece of the skin leaves.
#include "PluginFixture.h"

#include "plugin/NifImporter.h"

#include "blocks/scene/NiMaterialProperty.h"
#include "blocks/scene/NiSkinData.h"
#include "blocks/scene/NiSkinInstance.h"
#include "blocks/scene/NiSourceTexture.h"
#include "blocks/scene/NiTexturingProperty.h"
#include "blocks/scene/NiTriShape.h"
#include "blocks/scene/NiTriShapeData.h"

#include <memory>

namespace {

using namespace Vornik;
using Weights = std::vector<std::pair<INode*, float>>;

// Checks how the bones and vertex weights of a shape reach the host's skin modifier, and what is
// left when a part of that cannot be had. The block tree is built in memory and handed to the
// importer directly; the file it is constructed with is just an empty model. Typically a test
// makes host nodes for some bones, binds the shape, sets weights, runs ImportShapeTree and reads
// the result through SkinOfBody. The host nodes must exist before the import, because a bone
// without one is left out.
class SkinTest : public PluginFixture {
protected:
    void SetUp() override {
        PluginFixture::SetUp();
        MakeNif("C:\\Models\\empty.nif", Node("Scene Root"));
        NewImporter();
        arm = Node("Arm");
        elbow = Node("Elbow");
        hand = Node("Hand");
        skeleton = Node("Skeleton", {arm, elbow, hand});
        shape = MakeShape("Body");
        root = Node("Scene Root", {skeleton, shape});
    }
    // Without this reset the importer would live until the fixture's destructor, which runs after
    // the base class has already torn down.
    void TearDown() override {
        importer.reset();
        PluginFixture::TearDown();
    }

    void NewImporter() {
        importer =
            std::make_unique<NifImporter>("C:\\Models\\empty.nif", &imp, GetCOREInterface(), TRUE);
    }
    // A fresh scene, and an importer for it: an importer's host nodes
    // belong to one scene.
    void ResetScene() {
        // The importer is dropped first so that it never outlives the scene its nodes belong to.
        // Host bones made earlier are gone afterwards and have to be made again.
        importer.reset();
        host::test::Reset();
        NewImporter();
    }

    // A square of two triangles that share the edge from vertex 0 to vertex 2, so valid weight
    // indices run from 0 to 3. Each call makes its own data block, which keeps two shapes
    // independent.
    static BlockRef<NiTriShape> MakeShape(const std::string& name) {
        BlockRef<NiTriShapeData> data(new NiTriShapeData);
        data->SetVertices({Float3(0, 0, 0), Float3(1, 0, 0), Float3(1, 1, 0), Float3(0, 1, 0)});
        data->SetTriangles({Triangle(0, 1, 2), Triangle(0, 2, 3)});
        BlockRef<NiTriShape> s(new NiTriShape);
        s->SetName(name);
        s->SetData(data);
        return s;
    }

    // Host nodes for the named bones only.
    void MakeHostBones(std::initializer_list<const char*> names) {
        for (const char* name : names)
            importer->CreateHelper(name, Point3());
    }
    static INode* Host(const char* name) { return host::test::FindNode(name); }

    // The returned data is the block the shape refers to, so weights set on it afterwards are what
    // the import reads. Its bone indices are positions in the list passed here: after Bind({arm,
    // hand}), index 1 means Hand.
    BlockRef<NiSkinData> Bind(const std::vector<BlockRef<NiNode>>& bones) {
        shape->BindSkin(skeleton, bones);
        return shape->GetSkinInstance()->GetSkinData();
    }

    // It throws because the fatal ASSERT macros cannot be used in a function that returns a value.
    // The exception ends the test as a failure before an absent view is read.
    host::test::SkinView SkinOfBody() {
        INode* body = Host("Body");
        if (!body) throw std::runtime_error("no Body");
        auto view = host::test::SkinOf(body);
        if (!view) throw std::runtime_error("no skin on Body");
        return *view;
    }

    ImpInterface imp;
    std::unique_ptr<NifImporter> importer;
    BlockRef<NiNode> arm, elbow, hand, skeleton, root;
    BlockRef<NiTriShape> shape;
};

// Elbow has no host node, so its 0.1 on vertex 0 disappears and Arm's 0.7 and Hand's 0.3 remain.
// Weights are passed on as they are and not scaled up to one: vertex 3 stays at 0.5.
TEST_F(SkinTest, BonesInTheSceneGetTheirWeightsPerVertexInBoneOrder) {
    MakeHostBones({"Arm", "Hand"});
    auto data = Bind({arm, elbow, hand});
    data->SetBoneWeights(0, {SkinWeight{0, 0.7f}, SkinWeight{1, 1.0f}});
    data->SetBoneWeights(1, {SkinWeight{0, 0.1f}, SkinWeight{2, 1.0f}});
    // Vertex 9 lies past the mesh's four vertices.
    data->SetBoneWeights(2, {SkinWeight{3, 0.5f}, SkinWeight{0, 0.3f}, SkinWeight{9, 1.0f}});
    importer->ImportShapeTree(root);

    const auto skin = SkinOfBody();
    EXPECT_EQ(skin.skinModifiers, 1);
    // The host's list closes the gap: Hand is third in the file but second here, so file indices
    // cannot be used as host indices.
    EXPECT_EQ(skin.bones, (std::vector<INode*>{Host("Arm"), Host("Hand")}));
    EXPECT_EQ(skin.weights.at(0), (Weights{{Host("Arm"), 0.7f}, {Host("Hand"), 0.3f}}));
    EXPECT_EQ(skin.weights.at(1), (Weights{{Host("Arm"), 1.0f}}));
    EXPECT_EQ(skin.weights.count(2), 0u) << "Elbow's vertex has no bone in the scene";
    EXPECT_EQ(skin.weights.at(3), (Weights{{Host("Hand"), 0.5f}}));
    // Weights are added once per vertex and not once per bone. Vertices 0, 1 and 3 have a usable
    // weight, which makes three calls, although four pairs of bone and weight are stored.
    int addWeights = 0;
    for (const auto& call : skin.calls)
        addWeights += call.rfind("AddWeights", 0) == 0;
    EXPECT_EQ(addWeights, 3);

    // Smoothed is the mesh under the modifier.
    TriObject* base = host::test::TriObjectOf(Host("Body"));
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(base->GetMesh().WasAutoSmoothed());
    EXPECT_FLOAT_EQ(base->GetMesh().GetAutoSmoothAngle(), 0.5235988f);
    EXPECT_TRUE(host::test::InScene(Host("Body")));
}

// ImportSkin is called directly here, so the node, its mesh and its place in the scene are set up
// by hand.
TEST_F(SkinTest, AnExistingSkinModifierIsReused) {
    MakeHostBones({"Arm"});
    Bind({arm})->SetBoneWeights(0, {SkinWeight{1, 1.0f}});
    ImpNode* node = imp.CreateNode();
    TriObject* tri = CreateNewTriObject();
    // As many vertices as the shape has, so the weighted vertex 1 exists in the host mesh too.
    tri->GetMesh().setNumVerts(4);
    node->Reference(tri);
    node->SetName("Body");
    imp.AddNodeToScene(node);
    EXPECT_TRUE(importer->ImportSkin(node, shape));
    // The second call has to find the modifier added by the first. One modifier, a single Arm and
    // a single weight show that nothing was doubled.
    EXPECT_TRUE(importer->ImportSkin(node, shape));
    const auto skin = SkinOfBody();
    EXPECT_EQ(skin.skinModifiers, 1);
    EXPECT_EQ(skin.bones, (std::vector<INode*>{Host("Arm")}));
    EXPECT_EQ(skin.weights.at(1), (Weights{{Host("Arm"), 1.0f}}));
}

// Bind is not called, so the shape has no skin instance. The node must then refer to the geometry
// itself, with no modifier wrapped around it.
TEST_F(SkinTest, AShapeWithoutSkinKeepsItsPlainObject) {
    importer->ImportShapeTree(root);
    INode* body = Host("Body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetObjectRef()->SuperClassID(), GEOMOBJECT_CLASS_ID);
    EXPECT_FALSE(host::test::SkinOf(body));
}

// A damaged file can give the data more bone records than the instance has
// bones: the records without a bone are dropped.
TEST_F(SkinTest, SkinDataWithMoreBonesThanTheInstanceUsesTheSmallerCount) {
    // All three bones get host nodes, so a bone absent from the result was dropped because of the
    // counts and not for want of a node.
    MakeHostBones({"Arm", "Elbow", "Hand"});
    auto other = MakeShape("Other");
    auto otherRoot = Node("Other Root", {other});
    auto a2 = Node("Arm"), e2 = Node("Elbow"), h2 = Node("Hand");
    // The second set of bones is hung below skeleton before BindSkin names that node as their
    // root.
    skeleton->AddChild(Node("Spare", {a2, e2, h2}));
    other->BindSkin(skeleton, {a2, e2, h2});
    auto threeBones = other->GetSkinInstance()->GetSkinData();
    threeBones->SetBoneWeights(0, {SkinWeight{0, 0.5f}});
    threeBones->SetBoneWeights(1, {SkinWeight{0, 0.5f}});
    threeBones->SetBoneWeights(2, {SkinWeight{1, 1.0f}});

    Bind({arm, hand});
    // BindSkin yields data that matches its own bone list, so the mismatch is made by swapping in
    // the data of the other shape: two bones against three records. Records are matched by
    // position. Record 1, made for an Elbow, therefore goes to Hand, and record 2 with its weight
    // on vertex 1 has no bone.
    shape->GetSkinInstance()->SetSkinData(threeBones);
    importer->ImportShapeTree(root);
    const auto skin = SkinOfBody();
    EXPECT_EQ(skin.bones, (std::vector<INode*>{Host("Arm"), Host("Hand")}));
    EXPECT_EQ(skin.weights.at(0), (Weights{{Host("Arm"), 0.5f}, {Host("Hand"), 0.5f}}));
    EXPECT_EQ(skin.weights.count(1), 0u);
}

TEST_F(SkinTest, AMissingSkinInterfaceOrSkinDataLeavesTheSkinIncomplete) {
    MakeHostBones({"Arm"});
    Bind({arm})->SetBoneWeights(0, {SkinWeight{0, 1.0f}});
    // The last two numbers are the expected counts of bones and of weighted vertices. Without
    // either interface no bone is added. Without skin data the bone is still listed, since the
    // bones come from the instance, but no vertex gets a weight.
    struct Case {
        const char* what;
        bool skin, importData, data;
        std::size_t bones;
        std::size_t weighted;
    } cases[] = {
        {"no ISkin", false, true, true, 0, 0},
        {"no ISkinImportData", true, false, true, 0, 0},
        {"no skin data", true, true, false, 1, 0},
    };
    // Kept outside the loop because the last case replaces the data in the instance with a null
    // reference, while the shape is shared by all cases.
    const auto data = shape->GetSkinInstance()->GetSkinData();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetScene();
        MakeHostBones({"Arm"});
        host::test::SetSkinInterfaces(c.skin, c.importData);
        shape->GetSkinInstance()->SetSkinData(c.data ? data : BlockRef<NiSkinData>());
        EXPECT_TRUE(importer->ImportShapeTree(root));
        // SkinOfBody throws when there is no skin, so this line also shows that the modifier stays
        // on the node in all three cases.
        const auto skin = SkinOfBody();
        EXPECT_EQ(skin.bones.size(), c.bones);
        EXPECT_EQ(skin.weights.size(), c.weighted);
        EXPECT_TRUE(host::test::InScene(Host("Body")));
    }
}

// Each host object the import asks for may not be made: that piece is left
// out and the rest of the shape still arrives.
TEST_F(SkinTest, AHostObjectThatCannotBeMadeLeavesOnlyItsPieceOut) {
    // The shape is given a material, a texture and a skin, so that each refused host object has a
    // piece it can take away.
    BlockRef<NiMaterialProperty> material(new NiMaterialProperty);
    material->SetName("Skin");
    shape->AddProperty(material);
    BlockRef<NiSourceTexture> source(new NiSourceTexture);
    source->SetExternalFile("body.dds", BlockRef<NiObject>());
    BlockRef<NiTexturingProperty> textures(new NiTexturingProperty);
    textures->SetTextureCount(1);
    TextureBinding base;
    base.source = source;
    textures->SetTexture(0, base);
    shape->AddProperty(textures);
    Bind({arm})->SetBoneWeights(0, {SkinWeight{0, 1.0f}});

    // The flags say what survives. The map hangs on the material, so losing the material loses
    // both, while a refused bitmap leaves the material in place. Without a node or a mesh object
    // nothing of the shape remains.
    struct Case {
        const char* operation;
        bool mesh, material, map, skin;
    } cases[] = {
        {"ImpInterface::CreateNode", false, false, false, false},
        {"CreateNewTriObject", false, false, false, false},
        {"NewDefaultStdMat", true, false, false, true},
        {"NewDefaultBitmapTex", true, true, false, true},
        {"CreateDerivedObject", true, true, true, false},
        {"CreateInstance", true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        ResetScene();
        MakeHostBones({"Arm"});
        // The failure is armed after the host bone is made; set earlier, it could be used up by
        // the Arm helper and not reach Body.
        host::test::FailNext(c.operation);
        // A piece that cannot be made is no failure of the import, so the result stays true even
        // when the node itself is refused.
        EXPECT_TRUE(importer->ImportShapeTree(root));
        INode* body = Host("Body");
        ASSERT_EQ(body != nullptr, c.mesh);
        if (!body) continue;
        EXPECT_NE(host::test::MeshOf(body), nullptr);
        StdMat2* m = host::test::MaterialOf(body);
        EXPECT_EQ(m != nullptr, c.material);
        if (m) {
            EXPECT_EQ(m->GetSubTexmap(1) != nullptr, c.map);
        }
        EXPECT_EQ(host::test::SkinOf(body).has_value(), c.skin);
        if (!c.skin) {
            // A skin that could not be finished must leave the node on its plain geometry, not on
            // a half-built wrapper.
            EXPECT_EQ(body->GetObjectRef()->SuperClassID(), GEOMOBJECT_CLASS_ID);
        }
    }
}

} // namespace
