// The importers: node listing, skeleton and Biped detection, the skeleton
// file, its dialog and the removal of unused skeleton bones.
#include "PluginFixture.h"

#include "plugin/AppProfile.h"
#include "plugin/BaseImporter.h"
#include "plugin/KFMImporter.h"
#include "plugin/Match.h"
#include "plugin/NifImporter.h"

#include "blocks/scene/ArrayExtraData.h"
#include "blocks/scene/NiSkinData.h"
#include "blocks/scene/NiSkinInstance.h"
#include "blocks/scene/NiTriShape.h"
#include "blocks/scene/NiTriShapeData.h"

#include <gmock/gmock.h>

#include <memory>
#include <optional>

using ::testing::ElementsAre;
using Vornik::BlockRef;
using Vornik::NiNode;

namespace {

// One triangle is enough for an object that imports as a mesh. It is no NiNode, so it does not
// enter NodeList.
BlockRef<Vornik::NiTriShape> Shape(const std::string& name) {
    BlockRef<Vornik::NiTriShapeData> data(new Vornik::NiTriShapeData);
    data->SetVertices({Vornik::Float3(0, 0, 0), Vornik::Float3(1, 0, 0), Vornik::Float3(0, 1, 0)});
    data->SetTriangles({Vornik::Triangle(0, 1, 2)});
    BlockRef<Vornik::NiTriShape> shape(new Vornik::NiTriShape);
    shape->SetName(name);
    shape->SetData(data);
    return shape;
}

// Keeps the reader's "File name:" lines out of the test output, also when
// an exception passes.
class QuietStdout {
public:
    QuietStdout() { ::testing::internal::CaptureStdout(); }
    // GoogleTest allows one capture of stdout at a time and gives its text out once. Two of these
    // objects must therefore not overlap, and after Take the destructor has nothing left to end.
    ~QuietStdout() {
        if (!taken) ::testing::internal::GetCapturedStdout();
    }
    std::string Take() {
        taken = true;
        return ::testing::internal::GetCapturedStdout();
    }

private:
    bool taken = false;
};

// The tests work at two depths: Importer builds the object alone, so that its choices can be read
// from its fields, and QuietImport runs a whole import, whose effect is read from the host's
// scene. Model and settings must be written before either is called.
class ImporterTest : public PluginFixture {
protected:
    std::unique_ptr<NifImporter> Importer(const std::string& path) {
        // The profiles are loaded first because the constructor already settles the skeleton path
        // and the Biped flags, which tests read without running an import.
        LoadAppProfiles(GetCOREInterface());
        QuietStdout quiet;
        return std::make_unique<NifImporter>(path, &imp, GetCOREInterface(), TRUE);
    }
    int QuietImport(const std::string& path) {
        QuietStdout quiet;
        return Import(path);
    }
    static std::vector<std::string> Names(const std::vector<BlockRef<NiNode>>& nodes) {
        return CollectNodeNames(nodes);
    }
    // Tells that a node of this name exists, not of what kind it is or how many there are; a mesh
    // and a bone of one name look alike here.
    static bool InScene(const char* name) { return host::test::FindNode(name) != nullptr; }

    // A profile that asks for a skeleton file, the model and the skeleton.
    void SkeletonSetup(const std::string& settings, const std::string& system = "") {
        // The text in system lands inside the [System] section. The text in settings follows the
        // keys of [Game], so it has to open a section of its own unless its keys are meant for
        // [Game].
        WriteIni("[System]\nKnownApplications=Game\n" + system +
                 "[Game]\nUseSkeleton=1\nSkeleton=C:\\Skel\\profile.nif\n" + settings);
        // The model has neither Bip01 Tail nor Bip01 Chosen: the first shows that the profile's
        // skeleton was used, the second that a dialog's choice was. A test that wants other
        // contents must write its files after this call, which would overwrite them.
        MakeNif("C:\\Models\\m.nif",
                Node("Scene Root", {Node("Bip01", {Node("Bip01 Spine")}), Node("Body")}));
        MakeNif("C:\\Skel\\profile.nif",
                Node("Scene Root", {Node("Bip01", {Node("Bip01 Spine"), Node("Bip01 Tail")})}));
        MakeNif("C:\\Skel\\chosen.nif",
                Node("Scene Root", {Node("Bip01", {Node("Bip01 Chosen")})}));
    }

    ImpInterface imp;
};

TEST(WildcardMatchTest, Patterns) {
    struct Row {
        const char* pattern;
        const char* text;
        bool matches;
    };
    // A star stands for zero or more characters, a question mark for exactly one, and the pattern
    // must cover the whole text. In "*ab" against "aab" a star that takes nothing fails at the
    // second letter, so it has to take one. Letter case is ignored for ASCII alone: 0xC4 and 0xE4
    // differ by 0x20 just as A and a do, yet they do not match.
    const Row rows[] = {
        {"Bip*", "Bip01", true},
        {"Bip*", "bip01 Head", true},
        {"Bip*", "Bip", true},
        {"Bip*", "Bi", false},
        {"Bip*", "MyBip01", false},
        {"?ip*", "Bip01", true},
        {"?ip*", "Hip", true},
        {"?ip*", "ip", false},
        {"a*b", "abc", false},
        {"a*b", "aXXb", true},
        {"a*b*c", "abbbc", true},
        {"*", "", true},
        {"", "", true},
        {"", "x", false},
        {"x", "", false},
        {"**", "anything", true},
        {"*b", "ab", true},
        {"*ab", "aab", true},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"BIP01", "bip01", true},
        {"\xC4*", "\xE4x", false},
        {"\xC4*", "\xC4x", true},
        {"*?", "", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(WildcardMatch(row.pattern, row.text), row.matches)
            << '"' << row.pattern << "\" vs \"" << row.text << '"';
}

TEST_F(ImporterTest, NodeListIsSortedByteWiseWithoutTheRoot) {
    MakeNif("C:\\Models\\m.nif", Node("Scene Root", {Node("bip"), Node("Body"), Shape("Mesh"),
                                                     Node("Bip01", {Node("Bip01 Head")})}));
    const auto importer = Importer("C:\\Models\\m.nif");
    // Bytes decide the order: B is 0x42 and b is 0x62, so "bip" comes after "Body", and a name
    // goes before a longer one that starts with it. Mesh is missing because it is a shape, not a
    // node.
    EXPECT_THAT(Names(importer->NodeList), ElementsAre("Bip01", "Bip01 Head", "Body", "bip"));
    EXPECT_TRUE(importer->HasModel());
}

TEST_F(ImporterTest, NodesOfOneNameKeepTheirOrderInTheTree) {
    // Nodes of two names, twenty under the root and one under each of them:
    // sorted by name, the nodes of one name stay in the order the tree lists
    // them (a node's children, then theirs), so that the first of a name is
    // always the same one, the outermost (as the Biped root, say).
    std::vector<BlockRef<NiNode>> kids;
    // The index is also the x position, which is stored in the file and identifies a node after
    // sorting. Indices divisible by 3 become Bip01 Spine, 14 of the 40.
    for (int i = 0; i < 40; ++i) {
        auto node = Node(i % 3 ? "Bip01" : "Bip01 Spine");
        node->SetLocalTranslation(Vornik::Float3(static_cast<float>(i), 0, 0));
        kids.push_back(node);
    }
    // Node i hangs under node i - 20: 39 under 19, 20 under 0. Level by level the tree thus lists
    // 0 to 19 and then 20 to 39, which is plain index order.
    for (int i = 39; i >= 20; --i)
        kids[i - 20]->AddChild(kids[i]);
    auto root = Node("Scene Root");
    for (int i = 0; i < 20; ++i)
        root->AddChild(kids[i]);
    MakeNif("C:\\Models\\m.nif", root);
    const auto importer = Importer("C:\\Models\\m.nif");
    std::vector<std::string> walk;
    for (const auto& node : importer->NodeList)
        walk.push_back(node->GetName() + "@" +
                       std::to_string(static_cast<int>(node->GetLocalTranslation().x)));
    // Index order within each name gives Bip01@1, Bip01@2, Bip01@4 up to Bip01@38, then Bip01
    // Spine@0, @3 up to @39. A sort that is not stable could swap nodes of one name.
    std::vector<std::string> expected;
    for (const char* name : {"Bip01", "Bip01 Spine"})
        for (int k = 0; k < 40; ++k)
            if ((k % 3 ? "Bip01" : "Bip01 Spine") == std::string(name))
                expected.push_back(std::string(name) + "@" + std::to_string(k));
    EXPECT_EQ(walk, expected);
}

TEST_F(ImporterTest, NodesOfOneNameComeOutermostFirstAcrossBranches) {
    // A -> P -> Bip01 comes first in the tree, but B -> Bip01 and
    // C -> Bip01 lie a level higher; below them, D -> Q -> R -> Bip01 and
    // the deeper E -> S -> Bip01 -> Bip01 keep their depths too.
    auto at = [](float x, std::initializer_list<BlockRef<Vornik::NiAVObject>> children = {}) {
        auto node = Node("Bip01", children);
        node->SetLocalTranslation(Vornik::Float3(x, 0, 0));
        return node;
    };
    MakeNif("C:\\Models\\m.nif",
            Node("Scene Root", {Node("A", {Node("P", {at(3)})}), Node("B", {at(2)}),
                                Node("C", {at(22)}), Node("D", {Node("Q", {Node("R", {at(4)})})}),
                                Node("E", {Node("S", {at(33, {at(5)})})})}));
    const auto importer = Importer("C:\\Models\\m.nif");
    std::vector<int> order;
    for (const auto& node : importer->NodeList)
        if (node->GetName() == "Bip01")
            order.push_back(static_cast<int>(node->GetLocalTranslation().x));
    // Counted from the root, 2 and 22 lie on level 2, 3 and 33 on level 3, 4 and 5 on level 4;
    // within a level the order of the branches decides. A walk down each branch in turn would give
    // 3, 2, 22, 4, 33, 5.
    EXPECT_EQ(order, (std::vector<int>{2, 22, 3, 33, 4, 5}));
}

TEST_F(ImporterTest, SharedNodesAndCyclesAreListedOnce) {
    MakeNif("C:\\Models\\m.nif", Node("Scene Root"));
    const auto importer = Importer("C:\\Models\\m.nif");
    // Root -> A, B; A and B share S; S leads back to A and to the root.
    // The library refuses such links; a damaged file makes them all the same.
    auto s = Node("S");
    auto a = Node("A", {s});
    // Clearing the parent lets B take S as a child while A still holds it. The same is done to A
    // further down, so that S can take A.
    s->SetParent(nullptr);
    auto b = Node("B", {s});
    auto root = Node("Root", {a, b});
    a->SetParent(nullptr);
    s->AddChild(a);
    s->AddChild(root);
    // CollectNodes starts from Root, so a tree put there by hand is listed without reading a file.
    // A leads to S and S back to A: a walk that did not remember the nodes it has met would not
    // end.
    importer->Root = root;
    importer->CollectNodes();
    EXPECT_THAT(Names(importer->NodeList), ElementsAre("A", "B", "S"));
    s->ClearChildren(); // so the blocks can go
    // The list is built anew at each call, so without a root nothing of A, B and S remains in it.
    importer->Root = BlockRef<Vornik::NiObject>();
    importer->CollectNodes();
    EXPECT_TRUE(importer->NodeList.empty());
}

TEST_F(ImporterTest, BipedFileBecomesBonesWithoutMeshes) {
    struct Row {
        const char* boundOn; // the node carrying the bound, or null
        const char* skeletonCheck;
        bool isBiped;
    };
    const Row rows[] = {
        {"Bip01", nullptr, true},
        {nullptr, nullptr, false},
        // Not the alphabetically first node: not a Biped file.
        {"Bip01 Spine", nullptr, false},
        // No node matches the pattern: no skeleton at all.
        {"Bip01", "Skel*", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.boundOn ? row.boundOn : "no bound") + " " +
                     (row.skeletonCheck ? row.skeletonCheck : ""));
        host::test::Reset();
        host::test::SetDir(9, ConfigFolder);
        // A null skeletonCheck leaves the key out, so the default pattern applies, which Bip01
        // matches.
        WriteIni(row.skeletonCheck
                     ? std::string("[Velgrath]\nSkeletonCheck=") + row.skeletonCheck + "\n"
                     : std::string("[Velgrath]\n"));
        auto spine = Node("Bip01 Spine");
        auto bip = Node("Bip01", {spine});
        auto body = Node("Body");
        body->AddChild(Shape("BodyMesh"));
        for (auto& node : {bip, spine})
            if (row.boundOn && node->GetName() == row.boundOn)
                node->AddExtraData(BlockRef<Vornik::NiExtraData>(new Vornik::BSBound), 0x14000005);
        MakeNif("C:\\Models\\m.nif", Node("Scene Root", {bip, body}), 0x14000005);

        const auto importer = Importer("C:\\Models\\m.nif");
        EXPECT_EQ(importer->ModelHasSkeleton, row.skeletonCheck == nullptr);
        // A Biped file needs both a node that matches the pattern and a bound on the first node of
        // the sorted list, here Bip01. Bip01 Spine comes second, so a bound there does not count.
        EXPECT_EQ(importer->ModelIsBiped, row.isBiped);
        EXPECT_EQ(QuietImport("C:\\Models\\m.nif"), 1);
        EXPECT_TRUE(InScene("Bip01"));
        EXPECT_TRUE(InScene("Bip01 Spine"));
        // A Biped file's meshes are not imported.
        EXPECT_EQ(InScene("BodyMesh"), !row.isBiped);
    }
}

// BipedCreationEntry is global and outlasts the importers and the host reset below, so the steps
// build on one another: the check for null has to come before the module is loaded.
TEST_F(ImporterTest, UseBipedNeedsTheBipedModule) {
    WriteIni("[Velgrath]\nUseBiped=1\n");
    MakeNif("C:\\Models\\m.nif", Node("Scene Root", {Node("Bip01")}));
    auto importer = Importer("C:\\Models\\m.nif");
    EXPECT_FALSE(importer->UseBiped);
    EXPECT_EQ(BipedCreationEntry, nullptr);

    // The entry is found once the host has loaded its module, and kept.
    host::LoadBipedModule();
    importer = Importer("C:\\Models\\m.nif");
    EXPECT_EQ(reinterpret_cast<void*>(BipedCreationEntry),
              reinterpret_cast<void*>(&host::CreateNewBiped));
    EXPECT_TRUE(importer->UseBiped);
    EXPECT_EQ(QuietImport("C:\\Models\\m.nif"), 1);
    ASSERT_EQ(host::test::Bipeds().size(), 1u);
    EXPECT_EQ(host::test::Kind(host::test::FindNode("Bip01")), host::test::NodeKind::BipedPart);

    // A kept entry keeps UseBiped on, but a module the host has let go is
    // not called: the nodes become a dummy.
    host::test::Reset();
    host::test::SetDir(9, ConfigFolder);
    importer = Importer("C:\\Models\\m.nif");
    EXPECT_NE(BipedCreationEntry, nullptr);
    EXPECT_TRUE(importer->UseBiped);
    EXPECT_EQ(QuietImport("C:\\Models\\m.nif"), 1);
    EXPECT_TRUE(host::test::Bipeds().empty());
    EXPECT_EQ(host::test::Kind(host::test::FindNode("Bip01")), host::test::NodeKind::Dummy);
}

TEST_F(ImporterTest, SkeletonFileChoice) {
    struct Row {
        const char* settings;
        bool besideModel;
        bool importSkeleton;
        const char* skeletonPath;
    };
    // A file beside the model wins over the profile's path and is reported as Skeleton.Nif,
    // whatever its case on disk. With DefaultSkeletonName=Rig.nif the skeleton.nif there no longer
    // counts. A profile that names no file leaves the path empty but ImportSkeleton on. With
    // UseSkeleton=0, or when no node matches SkeletonCheck, ImportSkeleton is off, and the path
    // stays the profile's even with a file beside the model.
    const Row rows[] = {
        {"", true, true, "C:\\Models\\Skeleton.Nif"},
        {"", false, true, "C:\\Skel\\profile.nif"},
        {"[BipedImport]\nDefaultSkeletonName=Rig.nif\n", true, true, "C:\\Skel\\profile.nif"},
        {"[Game]\nUseSkeleton=1\n", false, true, ""},
        {"[Game]\nUseSkeleton=0\nSkeleton=C:\\Skel\\profile.nif\n", true, false,
         "C:\\Skel\\profile.nif"},
        {"[Velgrath]\nSkeletonCheck=Skel*\n", true, false, "C:\\Skel\\profile.nif"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.settings);
        ResetPluginState();
        // A row that starts with [Game] brings that section itself; the others are appended to a
        // standard profile. Joining both would give two [Game] sections.
        const std::string profile =
            std::string(row.settings).starts_with("[Game]")
                ? std::string("[System]\nKnownApplications=Game\n") + row.settings
                : std::string("[System]\nKnownApplications=Game\n[Game]\nUseSkeleton=1\n"
                              "Skeleton=C:\\Skel\\profile.nif\n") +
                      row.settings;
        WriteIni(profile);
        MakeNif("C:\\Models\\m.nif", Node("Scene Root", {Node("Bip01")}));
        // The rows share one folder, so a skeleton.nif from an earlier row would still be found by
        // one that wants none. When the file is missing, remove does nothing and reports no error.
        std::filesystem::remove(Native("C:\\Models\\skeleton.nif"));
        if (row.besideModel) MakeNif("C:\\Models\\skeleton.nif", Node("Scene Root"));
        const auto importer = Importer("C:\\Models\\m.nif");
        EXPECT_EQ(importer->ImportSkeleton, row.importSkeleton);
        EXPECT_EQ(importer->SkeletonPath, row.skeletonPath);
    }
}

TEST_F(ImporterTest, SkeletonFileBonesAndTheUnusedOnesRemoved) {
    SkeletonSetup("[BipedImport]\nBrowseForSkeleton=0\n");
    EXPECT_EQ(QuietImport("C:\\Models\\m.nif"), 1);
    EXPECT_TRUE(InScene("Bip01 Tail"));
    EXPECT_EQ(win32::test::Calls().getOpenFileName, 0);

    host::test::Reset();
    host::test::SetDir(9, ConfigFolder);
    SkeletonSetup("[BipedImport]\nBrowseForSkeleton=0\nRemoveUnusedImportedBones=1\n");
    EXPECT_EQ(QuietImport("C:\\Models\\m.nif"), 1);
    // The tail goes because the model lacks it. Bip01 and its spine are in both files and count as
    // used, and Body comes from the model alone.
    EXPECT_FALSE(InScene("Bip01 Tail"));
    EXPECT_TRUE(InScene("Bip01"));
    EXPECT_TRUE(InScene("Bip01 Spine"));
    EXPECT_TRUE(InScene("Body"));
}

TEST_F(ImporterTest, EveryUnusedSkeletonBoneIsRemovedAndNoOtherNodeOfItsName) {
    // The skeleton file repeats its unused bone's name at three depths, and
    // holds a bounding box node, which gets no host node; the model holds a
    // mesh of each of those names.
    SkeletonSetup("[BipedImport]\nBrowseForSkeleton=0\nRemoveUnusedImportedBones=1\n");
    MakeNif("C:\\Models\\m.nif", Node("Scene Root", {Node("Bip01", {Node("Bip01 Spine")}),
                                                     Shape("Bip01 Tail"), Shape("Bounding Box")}));
    auto box = Node("Bounding Box");
    box->SetFlagBits1To2(2);
    MakeNif(
        "C:\\Skel\\profile.nif",
        Node("Scene Root",
             {Node("Bip01", {Node("Bip01 Spine"), box,
                             Node("Bip01 Tail", {Node("Bip01 Tail", {Node("Bip01 Tail")})})})}));
    EXPECT_EQ(QuietImport("C:\\Models\\m.nif"), 1);
    for (const char* name : {"Bip01 Tail", "Bounding Box"}) {
        // InScene would not tell a leftover bone from the mesh. The kinds must be exactly one
        // mesh: a bone left behind would make the list longer, and a mesh removed along with the
        // bones would leave it empty.
        std::vector<host::test::NodeKind> kinds;
        for (INode* n : host::test::SceneNodes())
            if (n->GetName() == std::string(name)) kinds.push_back(host::test::Kind(n));
        EXPECT_EQ(kinds, std::vector<host::test::NodeKind>{host::test::NodeKind::Mesh}) << name;
    }
    EXPECT_TRUE(InScene("Bip01 Spine"));
}

TEST_F(ImporterTest, ANodeKeptFromARemovedBoneKeepsItsMirror) {
    // The skeleton's Bip01 Pelvis, which the model lacks, holds Bip01 Spine,
    // mirrored by its matrix, and that a Bip01 Neck mirrored by a negative
    // scale; the model puts Spine right under Bip01, with a mesh below Neck.
    // Removing the pelvis re-links Spine; both stay where the model puts them.
    SkeletonSetup("[BipedImport]\nBrowseForSkeleton=0\nRemoveUnusedImportedBones=1\n");
    auto placed = [](BlockRef<NiNode> node, Vornik::Float3 t, const Vornik::Mat33& r, float s) {
        node->SetLocalTranslation(t);
        node->SetLocalRotation(r);
        node->SetLocalScale(s);
        return node;
    };
    // This matrix flips the x axis and has determinant -1; the one after it is a quarter turn
    // about z with determinant 1, so it mirrors nothing.
    const Vornik::Mat33 mirror(-1, 0, 0, 0, 1, 0, 0, 0, 1);
    const Vornik::Mat33 turn(0, 1, 0, -1, 0, 0, 0, 0, 1);
    auto head = Shape("Head");
    head->SetLocalTranslation(Vornik::Float3(0, 0, 1));
    // A negative scale flips all three axes, which is a mirror too. Below the mirrored spine the
    // two cancel: the world scale is 1 * 2 * -1.5 = -3, but the handedness is that of Bip01 again.
    auto neck = placed(Node("Bip01 Neck", {head}), Vornik::Float3(0, 2, 0), turn, -1.5f);
    auto spine = placed(Node("Bip01 Spine", {neck}), Vornik::Float3(1, 0, 3), mirror, 2);
    auto bip = placed(Node("Bip01", {spine}), Vornik::Float3(0, 0, 40), turn, 1);
    MakeNif("C:\\Models\\m.nif", Node("Scene Root", {bip}));
    // The pelvis moves, turns and enlarges by 3 what hangs on it, so a spine placed by the
    // skeleton file's transforms would stand somewhere else than the model puts it.
    MakeNif("C:\\Skel\\profile.nif",
            Node("Scene Root",
                 {Node("Bip01", {placed(Node("Bip01 Pelvis", {placed(Node("Bip01 Spine",
                                                                          {Node("Bip01 Neck")}),
                                                                     Vornik::Float3(0, 1, 0),
                                                                     mirror, 1)}),
                                        Vornik::Float3(5, 0, 0), turn, 3)})}));
    EXPECT_EQ(QuietImport("C:\\Models\\m.nif"), 1);
    ASSERT_FALSE(InScene("Bip01 Pelvis"));
    for (const auto& node : {spine, neck}) {
        SCOPED_TRACE(node->GetName());
        ExpectWorldIs(host::test::FindNode(node->GetName()), node->GetWorldTransform());
    }
    ExpectWorldIs(host::test::FindNode("Head"), head->GetWorldTransform());
}

TEST_F(ImporterTest, SkeletonDialog) {
    // BrowseForSkeleton is not set, and the dialog is then shown by default. Its answer has to be
    // queued before the import that asks for it.
    SkeletonSetup("[BipedImport]\nRemoveUnusedImportedBones=1\n", "ShortDescription=Foo\n");
    // Cancel: no skeleton file, nothing removed.
    win32::test::QueueOpenFileCancel();
    EXPECT_EQ(QuietImport("C:\\Models\\m.nif"), 1);
    EXPECT_FALSE(InScene("Bip01 Tail"));
    EXPECT_FALSE(InScene("Bip01 Chosen"));
    EXPECT_TRUE(InScene("Bip01 Spine"));
    const auto call = win32::test::LastOpenFileCall();
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->structSize, 88u);
    EXPECT_EQ(call->owner, host::test::MainWindow());
    // The filter is a list of zero-ended strings closed by one more zero, so its length must be
    // given or the text would stop at the first zero: 11 characters and a zero, 5 and a zero, and
    // the closing zero make 19. Foo is the ShortDescription set above.
    EXPECT_EQ(call->filter, std::string("Foo (*.NIF)\0*.NIF\0\0", 19));
    EXPECT_EQ(call->initialFile, "C:\\Skel\\profile.nif");
    EXPECT_EQ(call->maxFile, 260u);
    EXPECT_EQ(call->title, "Browse for Skeleton NIF...");
    EXPECT_EQ(call->defaultExtension, "NIF");
    EXPECT_EQ(call->flags, 0x8180Cu);

    // Confirmed: the chosen file is the skeleton, and its unused bone goes.
    host::test::Reset();
    host::test::SetDir(9, ConfigFolder);
    win32::test::QueueOpenFileAnswer("C:\\Skel\\chosen.nif");
    // With RemoveUnusedImportedBones=0 the chosen file's own bone stays in the scene though the
    // model lacks it. The missing tail shows that the answer took the place of the profile's path.
    SkeletonSetup("[BipedImport]\nRemoveUnusedImportedBones=0\n");
    EXPECT_EQ(QuietImport("C:\\Models\\m.nif"), 1);
    EXPECT_TRUE(InScene("Bip01 Chosen"));
    EXPECT_FALSE(InScene("Bip01 Tail"));
}

TEST_F(ImporterTest, UnreadableSkeletonFileEndsTheImport) {
    SkeletonSetup("[BipedImport]\nBrowseForSkeleton=0\n");
    WriteFile("C:\\Skel\\profile.nif", "damaged");
    EXPECT_EQ(QuietImport("C:\\Models\\m.nif"), 0);
    // A failed import leaves no nodes behind, and the hold depth is back at 0, so the host is not
    // left with its hold suspended.
    EXPECT_TRUE(host::test::SceneNodes().empty());
    EXPECT_EQ(host::test::HoldStats().depth, 0);
}

TEST_F(ImporterTest, SkeletonFileWithoutRootIsSkipped) {
    SkeletonSetup("[BipedImport]\nBrowseForSkeleton=0\n");
    // This file can be read but holds no root. Unlike a damaged one, which ends the import, it is
    // passed over and the model comes in alone.
    MakeNif("C:\\Skel\\profile.nif", BlockRef<Vornik::NiObject>());
    EXPECT_EQ(QuietImport("C:\\Models\\m.nif"), 1);
    EXPECT_TRUE(InScene("Bip01 Spine"));
    EXPECT_FALSE(InScene("Bip01 Tail"));
}

TEST_F(ImporterTest, RootThatIsNoNode) {
    MakeNif("C:\\Models\\shape.nif", Shape("Lonely"));
    const auto importer = Importer("C:\\Models\\shape.nif");
    // A root is enough to count as a model, even if it is no node. The list then stays empty, and
    // so there is neither a skeleton nor a Biped to find.
    EXPECT_TRUE(importer->HasModel());
    EXPECT_TRUE(importer->NodeList.empty());
    EXPECT_FALSE(importer->ModelHasSkeleton);
    EXPECT_FALSE(importer->ModelIsBiped);
    EXPECT_EQ(QuietImport("C:\\Models\\shape.nif"), 1);
    for (INode* node : host::test::SceneNodes())
        EXPECT_NE(host::test::Kind(node), host::test::NodeKind::Bone) << node->GetName();
}

TEST_F(ImporterTest, BindPoseErrorsEndTheImport) {
    // Skin data that disagrees with its instance on the bone count.
    auto bone = Node("Bip01 Spine");
    auto skeleton = Node("Bip01", {bone});
    auto shape = Shape("Skinned");
    auto root = Node("Scene Root", {skeleton, BlockRef<Vornik::NiAVObject>(shape)});
    shape->BindSkin(skeleton, {skeleton, bone});
    // The instance made by BindSkin names two bones, while the new data block put in here has had
    // none filled in.
    shape->GetSkinInstance()->SetSkinData(BlockRef<Vornik::NiSkinData>(new Vornik::NiSkinData));
    MakeNif("C:\\Models\\m.nif", root);
    // Without a profile the bind pose is left alone.
    EXPECT_EQ(QuietImport("C:\\Models\\m.nif"), 1);
    host::test::Reset();
    host::test::SetDir(9, ConfigFolder);
    // An empty [Game] section is enough to make a profile, and with one the bind pose is worked
    // on. The model file is the one that imported before, so the settings make the difference.
    WriteIni("[System]\nKnownApplications=Game\n[Game]\n");
    EXPECT_EQ(QuietImport("C:\\Models\\m.nif"), 0);
    EXPECT_TRUE(host::test::SceneNodes().empty());
    shape->UnbindSkin();
}

TEST_F(ImporterTest, ImporterRemembersTheCall) {
    MakeNif("C:\\Models\\Sub\\m.nif", Node("Scene Root"));
    // The optional lets the importer be built while stdout is captured and live on after the
    // capture has ended.
    std::optional<NifImporter> built;
    {
        QuietStdout quiet;
        built.emplace("C:\\Models\\.\\Sub\\m.nif", &imp, GetCOREInterface(), 7);
    }
    NifImporter& importer = *built;
    EXPECT_EQ(importer.FileName, "C:\\Models\\.\\Sub\\m.nif");
    // The file name is kept as it was given, but the directory is worked out from it: the "." step
    // is dropped, and a backslash ends it.
    EXPECT_EQ(importer.Directory, "C:\\Models\\Sub\\");
    EXPECT_EQ(importer.ImportInterface, &imp);
    EXPECT_EQ(importer.MainInterface, GetCOREInterface());
    EXPECT_EQ(importer.SuppressPrompts, 7);
    // No import has run, so there is no host node to find and the lookup gives null; a null block
    // is accepted and gives null too.
    EXPECT_EQ(importer.FindHostNodeByName("Nothing"), nullptr);
    EXPECT_EQ(importer.FindHostNode(BlockRef<NiNode>()), nullptr);
}

TEST_F(ImporterTest, KfmImporterKeepsNothing) {
    // The file holds a proper model under the .kfm name, so the empty node list below is not due
    // to an empty file.
    MakeNif("C:\\Models\\m.kfm", Node("Scene Root", {Node("Bip01")}));
    QuietStdout quiet;
    KFMImporter importer("C:\\Models\\m.kfm", &imp, GetCOREInterface(), TRUE);
    const std::string out = quiet.Take();
    EXPECT_FALSE(importer.HasModel());
    EXPECT_FALSE(importer.Root);
    EXPECT_TRUE(importer.NodeList.empty());
    EXPECT_FALSE(importer.RunImport());
    EXPECT_EQ(out.find("File name:"), std::string::npos);
    EXPECT_EQ(importer.SettingsPath, SettingsFile); // the settings are still read
}

} // namespace
