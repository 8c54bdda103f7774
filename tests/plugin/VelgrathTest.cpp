// The plug-in's face towards the host: exports, descriptor, import class and
// the undo hold around DoImport.
#include "PluginFixture.h"

#include "plugin/AppProfile.h"
#include "plugin/Velgrath.h"

#include <gmock/gmock.h>

#include <cstring>
#include <memory>

using ::testing::HasSubstr;
using ::testing::Not;
using Vornik::BlockRef;
using Vornik::NiNode;

namespace {

// Uses the plug-in the way the host does, through its exports, its class descriptor and DoImport,
// and checks the results, the scene and the balance of the undo hold. The base fixture has already
// attached the module when a test starts, so the handle and the resource texts are available. An
// import gives 1 when a model was brought in and 0 otherwise. The module handle, the short
// description, the profile list and the hold are shared global state, so tests that need them
// fresh reset them or build a new Velgrath.
class VelgrathTest : public PluginFixture {
protected:
    // A scene root holding a small skeleton.
    void MakeModel(const std::string& path) {
        MakeNif(path, Node("Scene Root", {Node("Bip01", {Node("Bip01 Spine")})}));
    }

    int ImportCapturing(const std::string& path, std::string& out) {
        ::testing::internal::CaptureStdout();
        const int result = Import(path);
        out = ::testing::internal::GetCapturedStdout();
        return result;
    }
};

// The last extension decides, in any case: "model.kfm.nif" is read as a model. Names with no
// extension or an unknown one also go to the model importer.
TEST_F(VelgrathTest, ExtensionChoosesTheImporter) {
    // Every file holds the same valid model: only the name decides.
    struct Row {
        const char* name;
        int result;
    };
    const Row rows[] = {
        {"model.kfm", 0},     {"MODEL.KFM", 0}, {"model.Kfm", 0},
        {"model.kfm.nif", 1}, {"model", 1},     {"model.nifx", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The reset gives each row an empty scene and hold counts that start from zero, which the
        // checks for exactly one suspend and one resume rely on. The config folder is set again
        // after it.
        host::test::Reset();
        host::test::SetDir(9, ConfigFolder);
        const std::string path = std::string("C:\\Models\\") + row.name;
        MakeModel(path);
        std::string out;
        EXPECT_EQ(ImportCapturing(path, out), row.result);
        if (row.result == 0) {
            // The KFM path never reads a model and leaves the scene alone.
            EXPECT_THAT(out, Not(HasSubstr("File name:")));
            EXPECT_TRUE(host::test::SceneNodes().empty());
        } else {
            EXPECT_THAT(out, HasSubstr("File name:"));
            EXPECT_NE(host::test::FindNode("Bip01"), nullptr);
        }
        // Checked for both kinds of file, so the KFM path goes through the hold as well.
        const auto hold = host::test::HoldStats();
        EXPECT_EQ(hold.suspends, 1);
        EXPECT_EQ(hold.resumes, 1);
    }
}

// Neither the content nor the existence of a KFM file changes the outcome: the result is 0, the
// scene stays empty and the hold is released.
TEST_F(VelgrathTest, DamagedKfmEndsLikeAGoodOne) {
    WriteFile("C:\\Models\\broken.kfm", "not a kfm file at all");
    EXPECT_EQ(Import("C:\\Models\\broken.kfm"), 0);
    EXPECT_EQ(Import("C:\\Models\\missing.kfm"), 0);
    EXPECT_TRUE(host::test::SceneNodes().empty());
    EXPECT_EQ(host::test::HoldStats().depth, 0);
}

TEST_F(VelgrathTest, ImportClassTexts) {
    Velgrath v;
    EXPECT_EQ(v.ExtCount(), 1);
    EXPECT_STREQ(v.Ext(0), "NIF");
    EXPECT_STREQ(v.Ext(1), "KFM");
    EXPECT_STREQ(v.Ext(2), "");
    EXPECT_STREQ(v.Ext(-1), "");
    EXPECT_STREQ(v.LongDesc(), "Netimmerse/Gamebryo");
    EXPECT_STREQ(v.OtherMessage2(), "");
    EXPECT_GT(std::strlen(v.AuthorName()), 0u);
    EXPECT_GT(std::strlen(v.CopyrightMessage()), 0u);
    EXPECT_THAT(v.OtherMessage1(), HasSubstr("\n"));
    EXPECT_EQ(v.Version(), 100u);
    EXPECT_EQ(v.ZoomExtents(), -1);
    EXPECT_EQ(v.SettingsPath(), SettingsFile);
}

TEST_F(VelgrathTest, ExportsAndDescriptor) {
    EXPECT_EQ(PluginLibNumberClasses(), 1);
    EXPECT_EQ(PluginLibVersion(), 0x1F401100u);
    EXPECT_EQ(PluginLibClassDesc(1), nullptr);
    EXPECT_EQ(PluginLibClassDesc(-1), nullptr);
    ClassDesc* cd = PluginLibClassDesc(0);
    // The export hands out the one global descriptor and not a new object, so the caller must not
    // delete it. Any other index tested gives null.
    ASSERT_EQ(cd, &TheVelgrathClassDesc);
    EXPECT_EQ(cd->IsPublic(), 1);
    EXPECT_STREQ(cd->ClassName(), "Velgrath");
    EXPECT_STREQ(cd->Category(), "Quendrel");
    EXPECT_EQ(cd->SuperClassID(), 0xA10u);
    EXPECT_EQ(cd->ClassID(), Class_ID(0x794AC1C1, 0x8B4C64C7));
    EXPECT_STREQ(cd->InternalName(), "Velgrath");
    EXPECT_EQ(cd->HInstance(), module);
    // The object from Create belongs to the caller, unlike the descriptor; the unique_ptr deletes
    // it.
    std::unique_ptr<SceneImport> importer(static_cast<SceneImport*>(cd->Create(FALSE)));
    ASSERT_NE(importer, nullptr);
    EXPECT_STREQ(importer->Ext(0), "NIF");
}

TEST_F(VelgrathTest, ResourceTextsNeedTheModuleHandle) {
    EXPECT_STREQ(PluginLibDescription(), "Importer for NIF files");
    // The texts share one buffer: the second call overwrites the first.
    const TCHAR* first = LoadResourceText(1);
    const TCHAR* second = LoadResourceText(3);
    EXPECT_EQ(first, second);
    // The pointer taken for text 1 now shows text 3, so a caller that needs both has to copy the
    // first before it loads the second.
    EXPECT_STREQ(first, "Velgrath");
    EXPECT_EQ(LoadResourceText(99), nullptr);

    // Without a module handle there is nowhere to load texts from, and both the description and
    // the class name become null instead of empty.
    ResetPluginState();
    EXPECT_EQ(PluginLibDescription(), nullptr);
    EXPECT_EQ(TheVelgrathClassDesc.ClassName(), nullptr);
}

TEST_F(VelgrathTest, DllMainInitialisesTheControlsOnce) {
    // One call is already counted because the fixture attached the module.
    EXPECT_EQ(host::test::InitCustomControlsCalls(), 1);
    EXPECT_EQ(host::test::LastCustomControlsHandle(), module);
    EXPECT_EQ(win32::test::Calls().initCommonControls, 1);
    // A different handle shows what each later call does: the stored handle follows it, but the
    // controls are not initialised a second time, even for a new module.
    HMODULE other = win32::test::RegisterModule("C:\\Elsewhere\\Velgrath.dli");
    EXPECT_EQ(PluginDllMain(other, DLL_THREAD_ATTACH, nullptr), TRUE);
    EXPECT_EQ(PluginDllMain(other, DLL_PROCESS_DETACH, nullptr), TRUE);
    EXPECT_EQ(TheVelgrathClassDesc.HInstance(), other);
    EXPECT_EQ(host::test::InitCustomControlsCalls(), 1);
    EXPECT_EQ(win32::test::Calls().initCommonControls, 1);
}

TEST_F(VelgrathTest, ShortDescriptionFromTheSettings) {
    struct Row {
        const char* ini; // null: no settings file
        const char* expected;
    };
    // The fallback text appears for an absent file, an empty value and a key in the wrong section.
    // Section and key names match in any case, and blanks around the value are dropped.
    const Row rows[] = {
        {nullptr, "Netimmerse/Gamebryo"},
        {"[System]\nShortDescription=\n", "Netimmerse/Gamebryo"},
        {"[Velgrath]\nShortDescription=Elsewhere\n", "Netimmerse/Gamebryo"},
        {"[System]\nShortDescription=Foo\n", "Foo"},
        {"[system]\nshortdescription = Game Models \n", "Game Models"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ini ? row.ini : "(no file)");
        // The file of the previous row is removed so that a row without an ini does not depend on
        // its place in the table.
        std::filesystem::remove(Native(SettingsFile));
        if (row.ini) WriteIni(row.ini);
        Velgrath v;
        EXPECT_STREQ(v.ShortDesc(), row.expected);
        // The description is also held in a global, so each new Velgrath has to overwrite what the
        // one before it left there.
        EXPECT_EQ(ShortDescriptionText, row.expected);
    }
}

// Both places hold a settings file with a different text, so the description tells which of them
// was read.
TEST_F(VelgrathTest, WithoutAHostTheSettingsLieBesideTheProgram) {
    win32::test::SetModuleFileName("C:\\Program\\host.exe");
    WriteFile("C:\\Program\\plugcfg\\Corvanne.ini", "[System]\nShortDescription=FromProgram\n");
    WriteIni("[System]\nShortDescription=FromHost\n");
    MakeModel("C:\\Models\\m.nif");
    host::test::SetCoreInterfaceAvailable(false);
    {
        Velgrath v;
        EXPECT_EQ(v.SettingsPath(), "C:\\Program\\plugcfg\\Corvanne.ini");
        EXPECT_STREQ(v.ShortDesc(), "FromProgram");
        // No interface given and none to ask for: nothing to import into.
        ImpInterface imp;
        // The lack of an interface is noticed before the hold is touched, which is why no suspend
        // is counted.
        EXPECT_EQ(v.DoImport("C:\\Models\\m.nif", &imp, nullptr, TRUE), 0);
        EXPECT_EQ(host::test::HoldStats().suspends, 0);
    }
    host::test::SetCoreInterfaceAvailable(true);
    // A new object is made after the host is back, and it finds the host's settings again.
    Velgrath v;
    EXPECT_STREQ(v.ShortDesc(), "FromHost");
    // A missing main interface falls back to the host's.
    ImpInterface imp;
    EXPECT_EQ(v.DoImport("C:\\Models\\m.nif", &imp, nullptr, TRUE), 1);
}

// One file is unreadable and the other does not exist, and both must pass through one suspend and
// one resume. The count of unmatched resumes catches a hold released twice, once for the error and
// once on the way out, which the depth alone might not show.
TEST_F(VelgrathTest, FileThatThrowsWhileReadResumesTheHoldOnce) {
    WriteFile("C:\\Models\\bad.nif", "Not a model file\nat all");
    EXPECT_EQ(Import("C:\\Models\\bad.nif"), 0);
    EXPECT_EQ(Import("C:\\Models\\missing.nif"), 0);
    const auto hold = host::test::HoldStats();
    EXPECT_EQ(hold.suspends, 2);
    EXPECT_EQ(hold.resumes, 2);
    EXPECT_EQ(hold.depth, 0);
    EXPECT_EQ(hold.unmatchedResumes, 0);
    EXPECT_FALSE(theHold.IsSuspended());
    EXPECT_TRUE(host::test::SceneNodes().empty());
}

TEST_F(VelgrathTest, SuccessfulImportRunsWithTheHoldSuspended) {
    MakeModel("C:\\Models\\m.nif");
    EXPECT_EQ(Import("C:\\Models\\m.nif"), 1);
    const auto hold = host::test::HoldStats();
    EXPECT_EQ(hold.suspends, 1);
    EXPECT_EQ(hold.resumes, 1);
    EXPECT_EQ(hold.depth, 0);
    const auto nodes = host::test::AllNodes();
    // Without this check an empty list would let the loop below pass without testing anything.
    ASSERT_FALSE(nodes.empty());
    for (INode* node : nodes)
        EXPECT_TRUE(host::test::CreatedWhileHoldSuspended(node)) << node->GetName();
}

// The file is well formed but has a null root, so the import ends without an error having been
// thrown, and the hold has to be resumed on this way out too.
TEST_F(VelgrathTest, FileWithoutRootGivesFalseAndLeavesTheScene) {
    MakeNif("C:\\Models\\empty.nif", BlockRef<Vornik::NiObject>());
    EXPECT_EQ(Import("C:\\Models\\empty.nif"), 0);
    EXPECT_TRUE(host::test::SceneNodes().empty());
    EXPECT_EQ(host::test::HoldStats().resumes, 1);
}

TEST_F(VelgrathTest, ProfilesAreLoadedByEveryImport) {
    WriteIni("[System]\nKnownApplications=A\n[A]\nRootPath=C:\\Games\\A\n");
    MakeModel("C:\\Models\\m.nif");
    EXPECT_EQ(Import("C:\\Models\\m.nif"), 1);
    // An assertion, because front() on an empty list is undefined. KnownApplications names the
    // section A, and the RootPath in that section ends up in the one profile.
    ASSERT_EQ(AppProfileList.size(), 1u);
    EXPECT_EQ(AppProfileList.front().RootPath, "C:\\Games\\A");
}

} // namespace
