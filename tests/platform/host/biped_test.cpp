#include "HostFixture.h"

#include <algorithm>

namespace {

using namespace host::test;

class BipedTest : public HostTest {
protected:
    // Through the module, as the importer finds it.
    IBipMaster* Create(int spine, int legs, int fingers, int fingerLinks, int arms = 1,
                       int forearmTwists = 1, int upperarmTwists = 1) {
        // Upper case here and lower case in the tests below: the lookup has to ignore case for
        // both to work.
        HMODULE h = GetModuleHandleA("BIPED.DLC");
        if (!h) return nullptr;
        auto entry = win32::ProcAddress<host::CreateNewBipedFunction>(
            GetProcAddress(h, host::kCreateNewBipedSymbol));
        if (!entry) return nullptr;
        const Point3 origin(0, 0, 0);
        // PartsFollowTheArguments checks several of these fixed values again, among them the
        // height, the angle and the 0.2 ankle attachment, so change them together.
        return entry(131.9f, 1.5707964f, origin, arms, 0, 1, spine, legs, 1, 0, 0, fingers,
                     fingerLinks, 1, 1, 0.2f, 1, 0, 0, forearmTwists, upperarmTwists, 0, 0, 0);
    }
    std::vector<std::string> PartNames() {
        std::vector<std::string> names;
        // Needs at least one Biped, since back() on an empty list is undefined.
        const BipedView last = Bipeds().back();
        for (INode* n : last.parts)
            names.push_back(n->GetName());
        return names;
    }
    // Sees only the newest Biped, which lets a test create a second one and check it without the
    // first one's parts matching.
    bool Has(const std::string& name) {
        const auto names = PartNames();
        return std::find(names.begin(), names.end(), name) != names.end();
    }
};

TEST_F(BipedTest, ModuleIsFoundOnlyWhenLoaded) {
    EXPECT_EQ(GetModuleHandleA("biped.dlc"), nullptr);
    HMODULE h = host::LoadBipedModule();
    EXPECT_EQ(GetModuleHandleA("biped.dlc"), h);
    // Loading again must give the same handle, not a second module.
    EXPECT_EQ(host::LoadBipedModule(), h);
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(h, host::kCreateNewBipedSymbol)),
              reinterpret_cast<void*>(&host::CreateNewBiped));
    // The export is found under the symbol constant, not under the plain function name.
    EXPECT_EQ(GetProcAddress(h, "CreateNewBiped"), nullptr);
    Reset();
    EXPECT_EQ(GetModuleHandleA("biped.dlc"), nullptr);
}

TEST_F(BipedTest, PartsFollowTheArguments) {
    host::LoadBipedModule();
    IBipMaster* b = Create(3, 4, 2, 2);
    ASSERT_NE(b, nullptr);
    const BipedView v = Bipeds().back();
    EXPECT_EQ(v.master, b);
    EXPECT_FLOAT_EQ(v.args.height, 131.9f);
    EXPECT_FLOAT_EQ(v.args.angle, 1.5707964f);
    EXPECT_EQ(v.args.spineLinks, 3);
    EXPECT_EQ(v.args.legLinks, 4);
    EXPECT_FLOAT_EQ(v.args.ankleAttach, 0.2f);
    EXPECT_EQ(v.args.prop1, 1);
    EXPECT_EQ(v.args.horseTwistLinks, 0);
    // The names follow from 3 spine links, 4 leg links and 2 fingers of 2 links. Numbering starts
    // after the bare name, so the third spine link is Spine2; Finger01 is the second link of
    // Finger0.
    for (const char* name : {"Bip01",
                             "Bip01 Pelvis",
                             "Bip01 Spine",
                             "Bip01 Spine2",
                             "Bip01 Neck",
                             "Bip01 Head",
                             "Bip01 L Thigh",
                             "Bip01 R HorseLink",
                             "Bip01 L Foot",
                             "Bip01 L Toe0",
                             "Bip01 L UpperArm",
                             "Bip01 R Hand",
                             "Bip01 L Finger0",
                             "Bip01 L Finger01",
                             "Bip01 L Finger1",
                             "Bip01 R Finger11",
                             "Bip01 Tail",
                             "Bip01 Prop1",
                             "Bip01 L ForeTwist",
                             "Bip01 R ForeTwist",
                             "Bip01 R LUpArmTwist"})
        EXPECT_TRUE(Has(name)) << name;
    // Spine3 and Finger2 would be one more than was asked for.
    for (const char* name : {"Bip01 Spine3", "Bip01 L Finger2", "Bip01 Prop2", "Bip01 Ponytail1"})
        EXPECT_FALSE(Has(name)) << name;
    INode* root = GetCOREInterface()->GetINodeByName("Bip01");
    EXPECT_EQ(root->GetTMController()->ClassID(), BIPED_ROOT_CLASS_ID);
    EXPECT_EQ(FindNode("Bip01 Head")->GetTMController()->ClassID(), BIPED_PART_CLASS_ID);
    EXPECT_EQ(FindNode("Bip01 Footsteps")->GetTMController()->ClassID(), BIPED_FOOTSTEP_CLASS_ID);
    // Asking a part's controller for the interface leads back to the master that Create returned.
    EXPECT_EQ(FindNode("Bip01 Head")->GetTMController()->GetInterface(BIPED_INTERFACE_ID), b);
    EXPECT_EQ(Kind(root), NodeKind::BipedPart);
    // The root sits at half the height above the origin: 131.9 / 2 = 65.95.
    EXPECT_TRUE(PointNear(root->GetNodeTM(0).GetTrans(), Point3(0, 0, 131.9f / 2)));

    // No arms, three leg links.
    Create(1, 3, 5, 3, 0);
    EXPECT_FALSE(Has("Bip01 L UpperArm"));
    // HorseLink needs the fourth leg link. The forearm twist is still requested by default, but
    // without arms there is nothing to carry it.
    EXPECT_FALSE(Has("Bip01 L HorseLink"));
    EXPECT_FALSE(Has("Bip01 L ForeTwist"));
}

TEST_F(BipedTest, RootNameAndPlacement) {
    host::LoadBipedModule();
    IBipMaster* b = Create(1, 3, 1, 1);
    b->SetRootName("Bip02", 1);
    EXPECT_STREQ(b->GetRootName(), "Bip02");
    EXPECT_EQ(FindNode("Bip01 Head"), nullptr);
    INode* head = FindNode("Bip02 Head");
    ASSERT_NE(head, nullptr);
    // The values are the part's world placement, whatever its parent.
    const Quat q = QFromAngAxis(0.5f, Point3(0, 1, 0));
    b->SetBipedScale(ScaleValue(Point3(1, 1, 1)), 0, head);
    b->SetBipedRotation(q, 0, head, 1);
    b->SetBipedPosition(Point3(1, 2, 3), 0, head, 1);
    // Setting the position has to keep the rotation set just before it.
    EXPECT_TRUE(MatrixNear(head->GetNodeTM(0), Rigid(q, Point3(1, 2, 3))));
    // SetNodeTM sets the part literally as well.
    head->SetNodeTM(0, TransMatrix(Point3(4, 5, 6)));
    // The earlier rotation is gone too, as the whole matrix is replaced.
    EXPECT_TRUE(MatrixNear(head->GetNodeTM(0), TransMatrix(Point3(4, 5, 6))));
    // A node of no Biped is left alone.
    INode* other = GetCOREInterface()->CreateObjectNode(nullptr);
    b->SetBipedPosition(Point3(9, 9, 9), 0, other, 1);
    EXPECT_TRUE(PointNear(other->GetNodeTM(0).GetTrans(), Point3()));
    b->BeginModes(1, 0);
    b->ApplySetting(0);
    b->EndModes(1, 1);
    // The log keeps call order, so reordering the calls above breaks the comparison. It includes
    // the ignored call on the foreign node but not SetNodeTM, which goes to the node and not to
    // the master. The rotation reads as sin and cos of half the 0.5 angle: 0.247404 and 0.968912.
    const auto calls = Bipeds().back().calls;
    EXPECT_EQ(
        calls,
        (std::vector<std::string>{
            "CreateNewBiped", "SetRootName(\"Bip02\",1)", "SetBipedScale(\"Bip02 Head\",0,(1,1,1))",
            "SetBipedRotation(\"Bip02 Head\",0,(0,0.247404,0,0.968912),1)",
            "SetBipedPosition(\"Bip02 Head\",0,(1,2,3),1)", "SetBipedPosition(\"\",0,(9,9,9),1)",
            "BeginModes(1,0)", "ApplySetting(0)", "EndModes(1,1)"}));
}

TEST_F(BipedTest, CreationCanFail) {
    // Arms a failure for the next creation, which is called directly here and so needs no loaded
    // module.
    FailNext("CreateNewBiped");
    EXPECT_EQ(host::CreateNewBiped(1, 1, Point3(), 1, 0, 1, 1, 3, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0,
                                   0, 0, 0, 0, 0),
              nullptr);
    // A failed creation must leave nothing half-built: neither a Biped record nor scene nodes.
    EXPECT_TRUE(Bipeds().empty());
    EXPECT_TRUE(SceneNodes().empty());
}

} // namespace
