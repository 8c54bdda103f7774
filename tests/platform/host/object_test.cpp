/*
 * Checks how classes are made from their ids and how nodes, objects, modifiers and skin data
 * connect. Instances come from a registry keyed by super-class and class id, which
 * CreateNewTriObject and NewDefaultStdMat consult too. A node refers to a derived object, which
 * stacks modifiers over another object, and MeshOf and SkinOf follow that chain from the node.
 * Skin weights go in through the import interface of a modifier and are read back through ISkin or
 * SkinOf.
 */
#include "HostFixture.h"

namespace {

using namespace host::test;

class ObjectTest : public HostTest {};

TEST_F(ObjectTest, ClassRegistry) {
    const struct {
        SClass_ID sclass;
        Class_ID cid;
    } classes[] = {
        {HELPER_CLASS_ID, Class_ID(0x876234, 0)},
        {OSM_CLASS_ID, Class_ID(0x0095C723, 0x00015666)},
        {0x900B, Class_ID(0x118F7E02, 0xFFEE238A)},
        {0x9003, Class_ID(0x2001, 0)},
        {0x9003, Class_ID(0x2007, 0)},
        {0x9003, Class_ID(0x442311, 0)},
        {0x900C, Class_ID(0x2003, 0)},
        {0x900C, Class_ID(0x2009, 0)},
        {0x900C, Class_ID(0x442313, 0)},
        {0x900C, Class_ID(0x2012, 0)},
        {0x900D, Class_ID(0x2004, 0)},
        {0x900D, Class_ID(0x2010, 0)},
        {0x900D, Class_ID(0x442315, 0)},
    };
    for (const auto& c : classes) {
        auto* a = static_cast<Animatable*>(GetCOREInterface()->CreateInstance(c.sclass, c.cid));
        ASSERT_NE(a, nullptr) << c.cid.PartA();
        EXPECT_EQ(a->ClassID(), c.cid);
        EXPECT_EQ(a->SuperClassID(), c.sclass);
        DisableClass(c.sclass, c.cid);
        EXPECT_EQ(CreateInstance(c.sclass, c.cid), nullptr);
        EnableClass(c.sclass, c.cid);
        EXPECT_NE(CreateInstance(c.sclass, c.cid), nullptr);
    }
    // A class id under the wrong super-class is no class.
    EXPECT_EQ(CreateInstance(0x9003, Class_ID(0x2003, 0)), nullptr);
    // An unknown pair is an error, not a silent no-op.
    EXPECT_THROW(DisableClass(0x9003, Class_ID(1, 2)), std::invalid_argument);
    // The helpers go through the same registry.
    DisableClass(GEOMOBJECT_CLASS_ID, triObjectClassID);
    DisableClass(MATERIAL_CLASS_ID, STANDARD_MATERIAL_CLASS_ID);
    EXPECT_EQ(CreateNewTriObject(), nullptr);
    EXPECT_EQ(NewDefaultStdMat(), nullptr);
    EXPECT_NE(NewDefaultBitmapTex(), nullptr);
    // New nodes still get their controllers.
    DisableClass(0x9003, Class_ID(0x2007, 0));
    EXPECT_NE(GetCOREInterface()->CreateObjectNode(nullptr)->GetTMController(), nullptr);
}

TEST_F(ObjectTest, ConversionAndDerivedObjects) {
    TriObject* tri = CreateNewTriObject();
    EXPECT_EQ(tri->SuperClassID(), GEOMOBJECT_CLASS_ID);
    EXPECT_TRUE(tri->CanConvertToType(triObjectClassID));
    EXPECT_EQ(tri->ConvertToType(0, triObjectClassID), tri);
    EXPECT_FALSE(tri->CanConvertToType(DUMMY_HELPER_CLASS_ID));
    IDerivedObject* d = CreateDerivedObject(tri);
    EXPECT_EQ(d->SuperClassID(), 2u);
    // The derived object does not answer for the object below it, though MeshOf still reaches that
    // one's mesh.
    EXPECT_FALSE(d->CanConvertToType(triObjectClassID));
    EXPECT_EQ(d->GetObjRef(), tri);
    auto* first = static_cast<Modifier*>(CreateInstance(OSM_CLASS_ID, SKIN_MODIFIER_CLASS_ID));
    auto* second = static_cast<Modifier*>(CreateInstance(OSM_CLASS_ID, SKIN_MODIFIER_CLASS_ID));
    // Each AddModifier records whether this flag is set at that moment: set for first, cleared for
    // second. The record is in call order, true then false, while the stack itself runs the other
    // way.
    d->SetAFlag(0x08000000);
    d->AddModifier(first, nullptr, 0);
    d->ClearAFlag(0x08000000);
    d->AddModifier(second, nullptr, 0);
    // A null modifier is dropped: the count stays 2 and no lock state is added for it.
    d->AddModifier(nullptr);
    EXPECT_EQ(d->NumModifiers(), 2);
    EXPECT_EQ(d->GetModifier(0), second); // index 0 is the top of the stack
    EXPECT_EQ(d->GetModifier(2), nullptr);
    EXPECT_EQ(d->AddModifierLockStates(), (std::vector<bool>{true, false}));
    EXPECT_FALSE(d->TestAFlag(0x08000000));

    // A second derived object with no modifiers of its own wraps d. The lookups have to walk
    // through both levels to reach the mesh and count 0 + 2 modifiers.
    INode* n = GetCOREInterface()->CreateObjectNode(CreateDerivedObject(d));
    EXPECT_EQ(MeshOf(n), &tri->GetMesh());
    EXPECT_EQ(Kind(n), NodeKind::Mesh);
    EXPECT_EQ(SkinOf(n)->skinModifiers, 2);
}

// Three nodes start without objects, and Body then gets a derived object carrying one skin
// modifier. The data pointer comes from that modifier and is fetched before a test switches the
// interfaces, so it can still be used after the import interface is switched off.
class SkinTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        Interface* ip = GetCOREInterface();
        for (const char* name : {"Arm", "Hand", "Body"}) {
            INode* n = ip->CreateObjectNode(nullptr);
            n->SetName(name);
        }
        arm = ip->GetINodeByName("Arm");
        hand = ip->GetINodeByName("Hand");
        body = ip->GetINodeByName("Body");
        skin = static_cast<Modifier*>(CreateInstance(OSM_CLASS_ID, SKIN_MODIFIER_CLASS_ID));
        IDerivedObject* d = CreateDerivedObject(CreateNewTriObject());
        d->AddModifier(skin);
        body->SetObjectRef(d);
        data = static_cast<ISkinImportData*>(skin->GetInterface(SKIN_IMPORT_INTERFACE_ID));
    }
    // The two lists keep their own lengths on the way through, so a test can pass lists that do
    // not match.
    BOOL Weights(int vertex, std::vector<INode*> bones, std::vector<float> weights) {
        Tab<INode*> b;
        Tab<float> w;
        b.Append(static_cast<int>(bones.size()), bones.data());
        w.Append(static_cast<int>(weights.size()), weights.data());
        return data->AddWeights(body, vertex, b, w);
    }
    INode *arm = nullptr, *hand = nullptr, *body = nullptr;
    Modifier* skin = nullptr;
    ISkinImportData* data = nullptr;
};

TEST_F(SkinTest, BonesAndWeights) {
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->AddBoneEx(arm, 1));
    EXPECT_FALSE(data->AddBoneEx(arm, 1));
    EXPECT_FALSE(data->AddBoneEx(nullptr, 1));
    EXPECT_TRUE(data->AddBoneEx(hand, 1));
    EXPECT_TRUE(Weights(0, {arm, hand}, {0.7f, 0.3f}));
    EXPECT_FALSE(Weights(1, {arm, body}, {0.5f, 0.5f})); // body is no bone
    EXPECT_FALSE(Weights(1, {arm}, {0.5f, 0.5f}));       // sizes differ
    EXPECT_FALSE(Weights(-1, {arm}, {1}));
    EXPECT_TRUE(Weights(2, {hand}, {1}));
    EXPECT_TRUE(Weights(2, {arm}, {1})); // a later list replaces the earlier

    auto* iskin = static_cast<ISkin*>(skin->GetInterface(SKIN_INTERFACE_ID));
    ASSERT_NE(iskin, nullptr);
    EXPECT_EQ(iskin->GetNumBones(), 2);
    EXPECT_EQ(iskin->GetBone(1), hand);
    EXPECT_EQ(iskin->GetNumAssignedBones(0), 2);
    EXPECT_FLOAT_EQ(iskin->GetAssignedWeight(0, 1), 0.3f);
    EXPECT_EQ(iskin->GetNumAssignedBones(1), 0);

    const auto view = SkinOf(body);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->bones, (std::vector<INode*>{arm, hand}));
    EXPECT_EQ(view->weights.at(2), (std::vector<std::pair<INode*, float>>{{arm, 1.0f}}));
    // Refused calls are recorded too: index 0 is the first Arm, 1 the repeat, 2 the null bone, 3
    // Hand and 4 the first weights.
    EXPECT_EQ(view->calls[1], "AddBoneEx(\"Arm\",1) duplicate");
    EXPECT_EQ(view->calls[4], "AddWeights(\"Body\",0,[\"Arm\":0.7,\"Hand\":0.3])");

    // Deleting a bone takes it out of the modifier and its weights with it.
    arm->Delete(0, 1);
    const auto after = SkinOf(body);
    EXPECT_EQ(after->bones, (std::vector<INode*>{hand}));
    // The weight left over is not scaled up: hand stays at 0.3 once arm's 0.7 is gone. Vertex 2
    // had arm alone, so its entry disappears.
    EXPECT_EQ(after->weights.at(0), (std::vector<std::pair<INode*, float>>{{hand, 0.3f}}));
    EXPECT_EQ(after->weights.count(2), 0u);
}

TEST_F(SkinTest, InterfaceSwitchesAndFaults) {
    SetSkinInterfaces(false, true);
    EXPECT_EQ(skin->GetInterface(SKIN_INTERFACE_ID), nullptr);
    EXPECT_NE(skin->GetInterface(SKIN_IMPORT_INTERFACE_ID), nullptr);
    SetSkinInterfaces(true, false);
    EXPECT_NE(skin->GetInterface(SKIN_INTERFACE_ID), nullptr);
    EXPECT_EQ(skin->GetInterface(SKIN_IMPORT_INTERFACE_ID), nullptr);
    FailNext("ISkinImportData::AddBoneEx");
    // The failed call must not add the bone, or the next one would be refused as a duplicate.
    EXPECT_FALSE(data->AddBoneEx(arm, 1));
    EXPECT_TRUE(data->AddBoneEx(arm, 1));
    InjectFault("ISkinImportData::AddWeights", Fault::ThrowOther);
    EXPECT_THROW(Weights(0, {arm}, {1}), InjectedError);
}

} // namespace
