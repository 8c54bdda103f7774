// A skeleton as a host Biped: the rig's shape from the settings and the node
// names, the order of several rigs, the twist-link names, the parts placed
// on the nodes, what a failure leaves, and the whole import of a Biped file.
#include "PluginFixture.h"

#include "plugin/BaseImporter.h"
#include "plugin/NifImporter.h"

#include "blocks/scene/ArrayExtraData.h"
#include "blocks/scene/NiTriShape.h"
#include "blocks/scene/NiTriShapeData.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <memory>

namespace {

using namespace Vornik;
using host::test::BipedView;
using host::test::NodeKind;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Keeps the reader's "File name:" lines out of the test output.
class QuietStdout {
public:
    QuietStdout() { ::testing::internal::CaptureStdout(); }
    ~QuietStdout() { ::testing::internal::GetCapturedStdout(); }
};

BlockRef<NiNode> Named(const std::string& name, std::initializer_list<std::string> partNames) {
    BlockRef<NiNode> node(new NiNode);
    node->SetName(name);
    for (const auto& part : partNames) {
        BlockRef<NiNode> child(new NiNode);
        child->SetName(part);
        node->AddChild(child);
    }
    return node;
}

BlockRef<NiTriShape> Shape(const std::string& name) {
    BlockRef<NiTriShapeData> data(new NiTriShapeData);
    data->SetVertices({Float3(0, 0, 0), Float3(1, 0, 0), Float3(0, 1, 0)});
    data->SetTriangles({Triangle(0, 1, 2)});
    BlockRef<NiTriShape> shape(new NiTriShape);
    shape->SetName(name);
    shape->SetData(data);
    return shape;
}

// The 24 creation arguments in call order, the position as three.
std::vector<double> Arguments(const host::test::BipedArguments& a) {
    return {a.height,
            a.angle,
            a.position.x,
            a.position.y,
            a.position.z,
            double(a.arms),
            double(a.triPelvis),
            double(a.neckLinks),
            double(a.spineLinks),
            double(a.legLinks),
            double(a.tailLinks),
            double(a.ponytail1Links),
            double(a.ponytail2Links),
            double(a.fingers),
            double(a.fingerLinks),
            double(a.toes),
            double(a.toeLinks),
            a.ankleAttach,
            double(a.prop1),
            double(a.prop2),
            double(a.prop3),
            double(a.forearmTwistLinks),
            double(a.upperarmTwistLinks),
            double(a.thighTwistLinks),
            double(a.calfTwistLinks),
            double(a.horseTwistLinks)};
}

int CallsStartingWith(const BipedView& biped, const std::string& prefix) {
    return static_cast<int>(
        std::count_if(biped.calls.begin(), biped.calls.end(),
                      [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

class BipedImportTest : public PluginFixture {
protected:
    void SetUp() override {
        PluginFixture::SetUp();
        host::LoadBipedModule();
    }
    void TearDown() override {
        importer.reset();
        PluginFixture::TearDown();
    }

    // An importer with the built-in settings that has read the tree from a
    // file, as the import would.
    NifImporter& Importer(const BlockRef<NiNode>& sceneRoot) {
        MakeNif("C:\\Models\\skeleton.nif", sceneRoot);
        QuietStdout quiet;
        importer = std::make_unique<NifImporter>("C:\\Models\\skeleton.nif", &imp,
                                                 GetCOREInterface(), TRUE);
        return *importer;
    }

    static INode* Find(const std::string& name) { return host::test::FindNode(name); }

    ImpInterface imp;
    std::unique_ptr<NifImporter> importer;
};

TEST_F(BipedImportTest, CreationArgumentsComeFromTheSettingsAndTheNodeNames) {
    auto bip01 = Named("Bip01", {"Bip01 Spine",        "Bip01 Spine1",       "bip01 spine2",
                                 "Bip01 Neck",         "Bip01 L UpperArm",   "Bip01 L HorseLink",
                                 "Bip01 Tail",         "Bip01 Tail1",        "Bip01 Ponytail1",
                                 "Bip01 Ponytail11",   "Bip01 Ponytail2",    "Bip01 L Finger0",
                                 "Bip01 L Finger01",   "Bip01 L Finger1",    "Bip01 R Finger0",
                                 "Bip01 L Toe0",       "Bip01 Prop1",        "BIP01 PROP1",
                                 "Bip01 Prop3",        "Bip01 L ForeTwist",  "Bip01 L ForeTwist1",
                                 "Bip01 L UpArmTwist", "Bip01 L ThighTwist", "Bip01 L CalfTwist",
                                 "Bip01 L CalfTwist1", "Bip01 L CalfTwist2"});
    // A second rig's parts count for it alone.
    auto root = Named("Scene Root", {});
    root->AddChild(bip01);
    root->AddChild(Named("Bip02", {"Bip02 Spine"}));
    NifImporter& nif = Importer(root);
    nif.BipedHeight = 150;
    nif.BipedAngle = 90;
    nif.BipedAnkleAttach = 0.3f;
    nif.BipedTrianglePelvis = true;

    nif.ImportBiped(nif.NodeList);

    const auto bipeds = host::test::Bipeds();
    ASSERT_EQ(bipeds.size(), 2u);
    const double radians = 1.5707964f;
    const double ankle = 0.3f;
    // height, angle, position, arms, pelvis, neck, spine, legs, tail,
    // ponytails, fingers and links, toes and links, ankle, props, twists.
    EXPECT_THAT(Arguments(bipeds[0].args), ElementsAreArray(std::vector<double>{
                                               150, radians, 0, 0, 0,     1, 1, 1, 3, 4, 2, 2, 1,
                                               2,   2,       1, 1, ankle, 1, 0, 1, 2, 1, 1, 3, 0}));
    EXPECT_THAT(Arguments(bipeds[1].args), ElementsAreArray(std::vector<double>{
                                               150, radians, 0, 0, 0,     0, 1, 0, 1, 3, 0, 0, 0,
                                               0,   0,       0, 0, ankle, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(BipedImportTest, RootsAreTakenInNaturalOrderAndTheLastOneIsEnded) {
    // Bip2 is no root: two characters must follow the word.
    NifImporter& nif = Importer(
        Named("Scene Root", {"Bip10", "Bip02", "Bip9a", "Bip2", "Bip01", "Bip1a", "bip03"}));
    nif.ImportBiped(nif.NodeList);

    const auto bipeds = host::test::Bipeds();
    std::vector<std::string> roots;
    for (const auto& b : bipeds)
        roots.push_back(b.rootName);
    EXPECT_THAT(roots, ElementsAre("Bip01", "Bip1a", "Bip02", "bip03", "Bip9a", "Bip10"));
    for (std::size_t i = 0; i < bipeds.size(); ++i) {
        SCOPED_TRACE(bipeds[i].rootName);
        const auto& calls = bipeds[i].calls;
        ASSERT_GE(calls.size(), 5u);
        EXPECT_THAT(std::vector<std::string>(calls.begin(), calls.begin() + 5),
                    ElementsAre("CreateNewBiped", "SetRootName(\"" + bipeds[i].rootName + "\",1)",
                                "BeginModes(1,0)", "ApplySetting(0)", "ApplySetting(1)"));
        // The rig's own root node is placed on the root block.
        EXPECT_EQ(CallsStartingWith(bipeds[i], "SetBipedPosition(\"" + bipeds[i].rootName + "\""),
                  3);
        const bool last = i + 1 == bipeds.size();
        EXPECT_EQ(CallsStartingWith(bipeds[i], "EndModes("), last ? 1 : 0);
        if (last) {
            EXPECT_EQ(calls.back(), "EndModes(1,1)");
        }
    }
}

TEST(CompareNaturalTest, Order) {
    struct Row {
        const char* a;
        const char* b;
        int result;
    } rows[] = {
        {"Bip2", "Bip10", -1},
        {"Bip10", "Bip2", 1},
        {"bip01", "BIP01", 0},
        {"Bip1", "Bip01", 1},
        {"Bip01", "Bip1", -1},
        {"a1b", "a01b", 1},
        {"Bip", "Bip01", -1},
        {"Bip01", "Bip", 1},
        {"", "", 0},
        {"a", "B", -1},
        // Runs too long for any integer still compare as numbers.
        {"x99999999999999999999", "x100000000000000000000", -1},
        {"x100000000000000000001", "x100000000000000000000", 1},
        {"x007y", "x7z", -1},
    };
    for (const auto& row : rows)
        EXPECT_EQ(NifImporter::CompareNatural(row.a, row.b), row.result)
            << '"' << row.a << "\" vs \"" << row.b << '"';
}

TEST_F(BipedImportTest, TwistLinksTakeTheFileNamesAfterTheBipedRoot) {
    NifImporter& nif = Importer(Named(
        "Scene Root", {"Bip02", "Bip02 L UpperArm", "Bip02 L ForeTwist", "Bip02 L UpArmTwist"}));
    nif.ImportBiped(nif.NodeList);

    ASSERT_EQ(host::test::Bipeds().size(), 1u);
    for (const char* name :
         {"Bip02 L ForearmTwist", "Bip02 R ForearmTwist", "Bip02 L UpperArmTwist"})
        EXPECT_EQ(host::test::Kind(Find(name)), NodeKind::BipedPart) << name;
    // The module names one upper-arm twist link so; it takes the first new
    // name and the second rename finds nothing left.
    for (const char* name :
         {"Bip02 L ForeTwist", "Bip02 R ForeTwist", "Bip02 R LUpArmTwist", "Bip02 R UpperArmTwist"})
        EXPECT_EQ(Find(name), nullptr) << name;
}

TEST_F(BipedImportTest, PartsArePlacedOnTheNodesTheyAreNamedLike) {
    // The root is scaled, the helper rotated, so the foot's world placement
    // has all three parts.
    BlockRef<NiNode> toe = Named("Bip01 L Toe0", {});
    toe->SetLocalTranslation(Float3(0, 3, 0));
    BlockRef<NiNode> foot = Named("Bip01 L Foot", {});
    foot->SetLocalTranslation(Float3(5, 0, 0));
    foot->AddChild(toe);
    // No Biped part bears this name: passed over, its children still placed.
    BlockRef<NiNode> helper = Named("Bip01 Helper", {});
    helper->SetLocalTranslation(Float3(0, 0, -10));
    helper->SetLocalRotation(Mat33(0, 1, 0, -1, 0, 0, 0, 0, 1));
    helper->AddChild(foot);
    BlockRef<NiNode> bip = Named("Bip01", {});
    bip->SetLocalTranslation(Float3(1, 2, 50));
    bip->SetLocalScale(2);
    bip->AddChild(helper);
    auto root = Named("Scene Root", {});
    root->AddChild(bip);
    NifImporter& nif = Importer(root);

    nif.ImportBiped(nif.NodeList);

    ASSERT_EQ(host::test::Bipeds().size(), 1u);
    for (const auto& block : {bip, foot, toe}) {
        SCOPED_TRACE(block->GetName());
        Float3 t;
        Mat33 r;
        float scale = 0;
        block->GetWorldTransform().Decompose(t, r, scale);
        INode* part = Find(block->GetName());
        ASSERT_NE(part, nullptr);
        const Matrix3 world = host::test::WorldTM(part);
        EXPECT_NEAR(world.GetTrans().x, t.x, 1e-4f);
        EXPECT_NEAR(world.GetTrans().y, t.y, 1e-4f);
        EXPECT_NEAR(world.GetTrans().z, t.z, 1e-4f);
        // The Biped takes a part's rotation as the inverse of the node's;
        // the node's scale does not enter.
        const Matrix3 inverse = Inverse(world);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(inverse.GetRow(i).x, r.m[i][0], 1e-5f) << "row " << i;
            EXPECT_NEAR(inverse.GetRow(i).y, r.m[i][1], 1e-5f) << "row " << i;
            EXPECT_NEAR(inverse.GetRow(i).z, r.m[i][2], 1e-5f) << "row " << i;
        }
        EXPECT_EQ(CallsStartingWith(host::test::Bipeds()[0],
                                    "SetBipedPosition(\"" + block->GetName() + "\",0,"),
                  3);
        EXPECT_EQ(CallsStartingWith(host::test::Bipeds()[0],
                                    "SetBipedRotation(\"" + block->GetName() + "\",0,"),
                  3);
    }
    // The foot is really somewhere else than where the rig put it.
    EXPECT_NEAR(host::test::WorldTM(Find("Bip01 L Foot")).GetTrans().z, 30, 1e-4f);
    EXPECT_EQ(CallsStartingWith(host::test::Bipeds()[0], "SetBipedPosition(\"Bip01 Helper\""), 0);

    // Without the recursive flag only the node's own part moves.
    const BipedView before = host::test::Bipeds()[0];
    nif.AlignNode(before.master, foot, false);
    const BipedView after = host::test::Bipeds()[0];
    EXPECT_EQ(CallsStartingWith(after, "SetBipedPosition(\"Bip01 L Foot\""), 4);
    EXPECT_EQ(CallsStartingWith(after, "SetBipedPosition(\"Bip01 L Toe0\""), 3);
}

TEST_F(BipedImportTest, APartIsPlacedByTheFirstBlockOfItsName) {
    // Bip01 -> Bip01 Head -> Bip01 Head -> Bip01 Head: the outer head takes
    // the part, as the walk over the nodes gives it the part; the inner
    // ones (two levels of the repeated name) do not move it again.
    BlockRef<NiNode> innermost = Named("Bip01 Head", {});
    innermost->SetLocalTranslation(Float3(0, 7, 0));
    BlockRef<NiNode> inner = Named("Bip01 Head", {});
    inner->SetLocalTranslation(Float3(0, 0, 3));
    inner->AddChild(innermost);
    BlockRef<NiNode> head = Named("Bip01 Head", {});
    head->SetLocalTranslation(Float3(2, 0, 5));
    head->AddChild(inner);
    BlockRef<NiNode> bip = Named("Bip01", {});
    bip->SetLocalTranslation(Float3(0, 0, 40));
    bip->AddChild(head);
    auto root = Named("Scene Root", {});
    root->AddChild(bip);
    NifImporter& nif = Importer(root);

    nif.ImportBiped(nif.NodeList);

    ASSERT_EQ(host::test::Bipeds().size(), 1u);
    const Point3 at = host::test::WorldTM(Find("Bip01 Head")).GetTrans();
    EXPECT_NEAR(at.x, 2, 1e-4f);
    EXPECT_NEAR(at.y, 0, 1e-4f);
    EXPECT_NEAR(at.z, 45, 1e-4f);
    EXPECT_EQ(CallsStartingWith(host::test::Bipeds()[0], "SetBipedPosition(\"Bip01 Head\""), 3);
}

TEST_F(BipedImportTest, ANodeThatIsItsOwnDescendantIsPlacedOncePerPass) {
    // Bip01 -> Spine -> Spine1 -> Spine again; the parent chain stays sound.
    BlockRef<NiNode> spine = Named("Bip01 Spine", {});
    BlockRef<NiNode> spine1 = Named("Bip01 Spine1", {});
    BlockRef<NiNode> bip = Named("Bip01", {});
    bip->AddChild(spine);
    spine->AddChild(spine1);
    spine->SetParent(nullptr);
    spine1->AddChild(spine);
    spine->SetParent(bip.Get());
    NifImporter& nif = Importer(Named("Scene Root", {}));
    nif.Root = Named("Scene Root", {});
    AsBlock<NiNode>(nif.Root.Get())->AddChild(bip);
    nif.CollectNodes();

    nif.ImportBiped(nif.NodeList);

    const auto bipeds = host::test::Bipeds();
    ASSERT_EQ(bipeds.size(), 1u);
    EXPECT_EQ(bipeds[0].args.spineLinks, 2);
    EXPECT_EQ(CallsStartingWith(bipeds[0], "SetBipedPosition(\"Bip01 Spine\""), 3);
    EXPECT_EQ(CallsStartingWith(bipeds[0], "SetBipedPosition(\"Bip01 Spine1\""), 3);
    EXPECT_EQ(bipeds[0].calls.back(), "EndModes(1,1)");
    spine1->ClearChildren();
}

TEST_F(BipedImportTest, AFailureAbandonsTheBipedAndEndsTheLastOne) {
    struct Row {
        const char* what;
        void (*arrange)();
        std::size_t bipeds; // made before the failure
        bool secondAligned; // the second Biped got its parts placed
    } rows[] = {
        {"rename throws a standard error",
         [] { host::test::ThrowOnSetName("Bip02 L ForearmTwist", host::test::Fault::ThrowStd); }, 2,
         false},
        {"rename throws something else",
         [] { host::test::ThrowOnSetName("Bip02 L ForearmTwist", host::test::Fault::ThrowOther); },
         2, false},
        {"creation throws",
         [] { host::test::InjectFault("CreateNewBiped", host::test::Fault::ThrowStd); }, 0, false},
        {"creation gives no Biped", [] { host::test::FailNext("CreateNewBiped"); }, 0, false},
        {"nothing fails", [] {}, 3, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        host::test::Reset();
        host::LoadBipedModule();
        NifImporter& nif =
            Importer(Named("Scene Root", {"Bip01", "Bip01 L UpperArm", "Bip01 L ForeTwist", "Bip02",
                                          "Bip02 L UpperArm", "Bip02 L ForeTwist", "Bip03"}));
        row.arrange();
        nif.ImportBiped(nif.NodeList); // never throws

        const auto bipeds = host::test::Bipeds();
        ASSERT_EQ(bipeds.size(), row.bipeds);
        for (std::size_t i = 0; i < bipeds.size(); ++i) {
            SCOPED_TRACE(bipeds[i].rootName);
            const bool last = i + 1 == bipeds.size();
            EXPECT_EQ(CallsStartingWith(bipeds[i], "EndModes("), last ? 1 : 0);
            if (last) {
                EXPECT_EQ(bipeds[i].calls.back(), "EndModes(1,1)");
            }
            const bool aligned = i == 0 || row.secondAligned;
            EXPECT_EQ(CallsStartingWith(bipeds[i], "SetBipedPosition(") > 0, aligned);
        }
    }
}

TEST_F(BipedImportTest, NothingIsCalledOnceTheModuleHasGone) {
    NifImporter& nif = Importer(Named("Scene Root", {"Bip01", "Bip01 Spine"}));
    ASSERT_NE(BipedCreationEntry, nullptr);
    host::UnloadBipedModule();
    nif.ImportBiped(nif.NodeList);
    EXPECT_TRUE(host::test::Bipeds().empty());
}

// The whole import of a file whose nodes make a Biped.
struct ImportRow {
    const char* what;
    bool bipedFile; // the first node carries a bound
    bool useBiped;
    bool moduleLoaded;
    bool biped;  // a Biped is made
    bool meshes; // the model's meshes are imported
};

class BipedFileTest : public PluginFixture, public ::testing::WithParamInterface<ImportRow> {};

TEST_P(BipedFileTest, Import) {
    const ImportRow& row = GetParam();
    WriteIni(std::string("[Velgrath]\nUseBiped=") + (row.useBiped ? "1" : "0") + "\n");
    if (row.moduleLoaded) host::LoadBipedModule();
    BlockRef<NiNode> bip = Named("Bip01", {"Bip01 Spine", "Bip01 Extra"});
    if (row.bipedFile) bip->AddExtraData(BlockRef<NiExtraData>(new BSBound), 0x14000005);
    BlockRef<NiNode> body = Named("Body", {});
    body->AddChild(Shape("BodyMesh"));
    BlockRef<NiNode> root = Named("Scene Root", {});
    root->AddChild(bip);
    root->AddChild(body);
    MakeNif("C:\\Models\\m.nif", root, 0x14000005);

    int result = 0;
    {
        QuietStdout quiet;
        result = Import("C:\\Models\\m.nif");
    }
    EXPECT_EQ(result, 1);
    const auto bipeds = host::test::Bipeds();
    ASSERT_EQ(bipeds.size(), row.biped ? 1u : 0u);
    const NodeKind spine = host::test::Kind(host::test::FindNode("Bip01 Spine"));
    if (row.biped) {
        EXPECT_EQ(bipeds[0].rootName, "Bip01");
        // The bone phase of a model may still move the parts afterwards.
        EXPECT_EQ(CallsStartingWith(bipeds[0], "EndModes(1,1)"), 1);
        EXPECT_EQ(spine, NodeKind::BipedPart);
    } else {
        EXPECT_NE(spine, NodeKind::BipedPart);
    }
    // A Biped file imported as a Biped makes no bones or dummies of its own.
    EXPECT_EQ(host::test::FindNode("Bip01 Extra") != nullptr, !(row.bipedFile && row.biped));
    EXPECT_EQ(host::test::FindNode("BodyMesh") != nullptr, row.meshes);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BipedFileTest,
    ::testing::Values(ImportRow{"BipedFileAsBiped", true, true, true, true, false},
                      ImportRow{"BipedFileWithoutModule", true, true, false, false, false},
                      ImportRow{"BipedFileWithUseBipedOff", true, false, true, false, false},
                      ImportRow{"ModelSkeletonAsBiped", false, true, true, true, true},
                      ImportRow{"ModelWithoutModule", false, true, false, false, true}),
    [](const ::testing::TestParamInfo<ImportRow>& info) { return std::string(info.param.what); });

// A Biped that fails leaves the rest of the import to go on.
TEST_F(BipedImportTest, TheImportGoesOnAfterAFailedBiped) {
    WriteIni("[Velgrath]\nUseBiped=1\n");
    BlockRef<NiNode> root = Named("Scene Root", {});
    root->AddChild(Named("Bip01", {"Bip01 L UpperArm", "Bip01 L ForeTwist"}));
    BlockRef<NiNode> body = Named("Body", {});
    body->AddChild(Shape("BodyMesh"));
    root->AddChild(body);
    MakeNif("C:\\Models\\m.nif", root);
    host::test::ThrowOnSetName("Bip01 L ForearmTwist", host::test::Fault::ThrowStd);

    int result = 0;
    {
        QuietStdout quiet;
        result = Import("C:\\Models\\m.nif");
    }
    EXPECT_EQ(result, 1);
    const auto bipeds = host::test::Bipeds();
    ASSERT_EQ(bipeds.size(), 1u);
    EXPECT_EQ(CallsStartingWith(bipeds[0], "EndModes(1,1)"), 1);
    INode* mesh = host::test::FindNode("BodyMesh");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(host::test::Kind(mesh), NodeKind::Mesh);
}

} // namespace
