// The stand-in host program end to end: it loads the built module through
// its exports, runs one import and prints the result and the scene.
#include "blocks/scene/NiNode.h"
#include "core/NifFile.h"
#include "support/ChildProcess.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using ::testing::HasSubstr;
using ::testing::Not;
using Vornik::BlockRef;
using Vornik::NiNode;

namespace {

namespace fs = std::filesystem;

BlockRef<NiNode> Node(const std::string& name,
                      std::initializer_list<BlockRef<NiNode>> children = {}) {
    BlockRef<NiNode> node(new NiNode);
    node->SetName(name);
    for (const auto& child : children)
        node->AddChild(child);
    return node;
}

// A status of -1 means the run gave no exit code: the pipe could not be opened, or the shell was
// ended by a signal.
struct HostRun {
    int status = -1;
    std::string out;
};

// Each test gets its own temporary folder with a model and a skeleton file. They differ in one
// bone, "Bip01 Spine" against "Bip01 Tail", so the names in the printed scene tell which files
// were imported.
class HostProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Built beside this test program: build/tests and build/tools.
        host = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" /
               "velgrath-host";
        // Skipping leaves SetUp with dir still empty. GoogleTest calls TearDown all the same, so
        // that has to check dir before it removes a folder.
        if (!fs::exists(host)) GTEST_SKIP() << "velgrath-host is not built at " << host;
        // mkdtemp writes the chosen letters over the six X's, so this must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/velgrath-host-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        fs::create_directories(dir / "plugcfg");
        fs::create_directories(dir / "Models");
        fs::create_directories(dir / "Skel");
        Vornik::WriteModelFile((dir / "Models" / "m.nif").string(),
                               Node("Scene Root", {Node("Bip01", {Node("Bip01 Spine")})}),
                               0x04000002, 0);
        Vornik::WriteModelFile((dir / "Skel" / "rig.nif").string(),
                               Node("Scene Root", {Node("Bip01", {Node("Bip01 Tail")})}),
                               0x04000002, 0);
    }
    void TearDown() override {
        std::error_code ignored;
        if (!dir.empty()) fs::remove_all(dir, ignored);
    }

    // Truncating lets a test write its settings file twice with different text. The stream closes
    // on return, so the next run of the host reads the full text.
    void Write(const fs::path& path, const std::string& text) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }

    // The program with the folder as C: and its plugcfg as the configuration
    // folder; its standard error joins the output, or is dropped.
    HostRun Host(const std::string& arguments, bool withErrors = true) {
        // popen hands this line to a shell, which takes away one level of backslashes: four in the
        // source are two in the string and one in what the program gets, C:\plugcfg. Callers must
        // double theirs in the same way, and a space separates two arguments.
        const std::string command = host.string() + " --drive C=" + dir.string() +
                                    " --plugcfg C:\\\\plugcfg " + arguments +
                                    (withErrors ? " 2>&1" : " 2>/dev/null");
        HostRun run;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return run;
        std::array<char, 4096> buffer;
        size_t n;
        // The output is read to its end before pclose waits for the program; the other way round,
        // a program that fills the pipe could block or be cut off.
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            run.out.append(buffer.data(), n);
        const int status = pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

    fs::path host;
    fs::path dir;
};

TEST_F(HostProgramTest, ImportsAFileThroughTheModule) {
    const HostRun run = Host("C:\\\\Models\\\\m.nif");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_THAT(run.out, HasSubstr("description: Importer for NIF files\n"));
    EXPECT_THAT(run.out, HasSubstr("class: Velgrath\n"));
    EXPECT_THAT(run.out, HasSubstr("category: Quendrel\n"));
    EXPECT_THAT(run.out, HasSubstr("extensions: NIF\n"));
    EXPECT_THAT(run.out, HasSubstr("short description: Netimmerse/Gamebryo\n"));
    EXPECT_THAT(run.out, HasSubstr("result: 1\n"));
    EXPECT_THAT(run.out, HasSubstr("\"Bip01 Spine\""));
    // A native path works as well, and a path in another letter case, as
    // the plug-in finds it. The "sample:" line is the built-in sample's only.
    for (const std::string& path :
         {(dir / "Models" / "m.nif").string(), std::string("C:\\\\MODELS\\\\M.Nif")}) {
        const HostRun other = Host(path);
        EXPECT_EQ(other.status, 0) << other.out;
        EXPECT_THAT(other.out, HasSubstr("result: 1\n"));
    }
    EXPECT_THAT(run.out, Not(HasSubstr("sample:")));
}

TEST_F(HostProgramTest, AFileThatCannotBeOpenedIsRefusedBeforeThePluginLoads) {
    // argument is written for the shell and message as the program prints it, so doubled
    // backslashes in the first are single ones in the second.
    struct Case {
        std::string argument, message;
    } cases[] = {
        {"C:\\\\Models\\\\none.nif", "no such file: C:\\Models\\none.nif"},
        {(dir / "none.nif").string(), "no such file: " + (dir / "none.nif").string()},
        {"C:\\\\Nowhere\\\\m.nif", "no such file: C:\\Nowhere\\m.nif"},
        {"Q:\\\\m.nif", "no such file: Q:\\m.nif"},
        {"C:\\\\Models", "a directory, not a file: C:\\Models"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        const HostRun run = Host(c.argument);
        EXPECT_EQ(run.status, 1);
        // Said on standard error alone, and nothing of the plug-in's.
        EXPECT_EQ(run.out, "velgrath-host: " + c.message + "\n");
        const HostRun quiet = Host(c.argument, false);
        EXPECT_EQ(quiet.status, 1);
        EXPECT_EQ(quiet.out, "");
    }
}

// A stream gives its bytes once, so the host leaves it to the plug-in: a
// stream without end is refused by the reader at once (the import fails),
// and a FIFO holding a real file imports as the file.
TEST_F(HostProgramTest, AStreamIsLeftToThePluginToReadOrRefuse) {
    const std::string fifo = (dir / "Models" / "m.fifo").string();
    std::ifstream model(dir / "Models" / "m.nif", std::ios::binary);
    // The model is read whole into a string, up to the end iterator that {} stands for. The feeder
    // is declared outside the loop, so it still exists when the second case opens the FIFO.
    const VornikTest::FifoFeeder feeder(fifo, std::string(std::istreambuf_iterator<char>(model), {}), "",
                                        false);
    struct Case {
        std::string path;
        int status;
        std::string shows;
    } cases[] = {{"/dev/zero", 1, "result: 0\n"}, {fifo, 0, "\"Bip01 Spine\""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // exec puts the host in the shell's place, so the status checked below is the host's own.
        // /dev/zero never ends: a host that tried to read it whole would not come to a result.
        const std::string command = "exec " + host.string() + " --plugcfg " +
                                    (dir / "plugcfg").string() + " " + c.path;
        const VornikTest::ChildRun run = VornikTest::RunChild([&] {
            // execl returns only when the shell could not be started; 127 matches neither of the
            // expected statuses, so that failure cannot pass for a result.
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            return 127;
        });
        EXPECT_EQ(run.killedFor, "");
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_THAT(run.output, HasSubstr(c.shows));
    }
}

TEST_F(HostProgramTest, WithoutAFileTheBuiltInSampleIsImported) {
    const HostRun run = Host("");
    ASSERT_EQ(run.status, 0) << run.out;
    const std::size_t at = run.out.find("sample: Z:\\tmp\\velgrath-sample-");
    ASSERT_NE(at, std::string::npos) << run.out;
    // The label "sample: " has 8 characters, so the folder begins at at + 8 and ends before
    // "\sample.nif". If at is 0 and six letters follow the last dash, that name is found at 37,
    // and 37 - 0 - 8 = 29 characters are taken.
    const std::string folder = run.out.substr(at + 8, run.out.find("\\sample.nif", at) - at - 8);
    EXPECT_THAT(run.out, HasSubstr("result: 1\n"));
    // The crate under its moved, turned and scaled node, with its material
    // and texture: found beside the model, where its file has another case.
    EXPECT_THAT(run.out, HasSubstr("node \"Crate Stack\" dummy box=(-1,-1,-1)-(1,1,1) hidden=0 "
                                   "pos=(30,0,0) rot=(0,0,0.258819,0.965926) scl=2\n"));
    EXPECT_THAT(run.out, HasSubstr("  node \"Crate\" mesh verts=8 tverts=8 faces=12"));
    // The position is the parent's transform applied to an offset of (5,5,0): scaled by 2 it is
    // (10,10,0), turned by 30 degrees about z it is (3.6603,13.6603,0), and moved by (30,0,0) it
    // is the value expected here. Rotation and scale equal the parent's, so the crate adds none of
    // its own.
    EXPECT_THAT(run.out, HasSubstr("pos=(33.6603,13.6603,0) rot=(0,0,0.258819,0.965926) scl=2 "
                                   "mtl=\"Wood\"\n"));
    EXPECT_THAT(run.out, HasSubstr("map1 bitmap \"crate\" file=\"" + folder + "\\crate.dds\""));
    // Two animated bones, and the skinned body with its three bones.
    EXPECT_THAT(run.out, HasSubstr("keys rot BezierRotation n=2 flags=0x1b00 [0:(0,0,0,1) "
                                   "4800:(0.258819,0,0,0.965926)]\n"));
    EXPECT_THAT(run.out, HasSubstr("keys scl LinearScale n=2 [0:(1,1,1) 4800:(1.25,1.25,1.25)]\n"));
    EXPECT_THAT(run.out, HasSubstr("node \"Body\" mesh verts=6 tverts=6 faces=4 tvfaces=4 "
                                   "normals=6 colors=6"));
    EXPECT_THAT(run.out, HasSubstr("modifier Skin bones=[\"Bip01\",\"Bip01 Spine\",\"Bip01 Head\"] "
                                   "weighted=6\n"));
    EXPECT_THAT(run.out, HasSubstr("map1 bitmap \"body\" file=\"" + folder + "\\body.dds\""));
    // The sample is gone again.
    EXPECT_FALSE(fs::exists("/tmp/" + folder.substr(folder.rfind('\\') + 1)));
}

TEST_F(HostProgramTest, ShortDescriptionFromTheSettingsFile) {
    Write(dir / "plugcfg" / "Corvanne.ini", "[System]\nShortDescription=Game Models\n");
    const HostRun run = Host("C:\\\\Models\\\\m.nif");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_THAT(run.out, HasSubstr("short description: Game Models\n"));
}

TEST_F(HostProgramTest, SkeletonFromTheRegistryAndTheDialogAnswer) {
    // A .reg file escapes backslashes in values but not in key names: the value line holds
    // C:\\Skel\\rig.nif, which stands for C:\Skel\rig.nif.
    Write(dir / "game.reg", "REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Game]\n"
                            "\"Rig\"=\"C:\\\\Skel\\\\rig.nif\"\n");
    // The skeleton is given as a registry key in brackets followed by the value's name; HKLM is
    // the HKEY_LOCAL_MACHINE of the .reg file. BrowseForSkeleton=0 leaves out the dialog, so the
    // path from the registry decides.
    Write(dir / "plugcfg" / "Corvanne.ini",
          "[System]\nKnownApplications=Game\n[Game]\nUseSkeleton=1\n"
          "Skeleton=[HKLM\\Software\\Game]Rig\n[BipedImport]\nBrowseForSkeleton=0\n");
    const std::string registry = "--registry " + (dir / "game.reg").string() + " ";
    HostRun run = Host(registry + "C:\\\\Models\\\\m.nif");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_THAT(run.out, HasSubstr("\"Bip01 Tail\""));
    // The same settings without the registry file: the missing tail shows that the first run found
    // its skeleton through the registry.
    run = Host("C:\\\\Models\\\\m.nif");
    EXPECT_THAT(run.out, Not(HasSubstr("\"Bip01 Tail\"")));

    // Without the BrowseForSkeleton line the dialog's answer decides: cancelling drops the
    // skeleton the registry names, and a chosen path works with no registry at all.
    Write(dir / "plugcfg" / "Corvanne.ini",
          "[System]\nKnownApplications=Game\n[Game]\nUseSkeleton=1\n"
          "Skeleton=[HKLM\\Software\\Game]Rig\n");
    run = Host(registry + "--skeleton-dialog cancel C:\\\\Models\\\\m.nif");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_THAT(run.out, Not(HasSubstr("\"Bip01 Tail\"")));
    run = Host("--skeleton-dialog C:\\\\Skel\\\\rig.nif --biped --ticks-per-frame 80 "
               "C:\\\\Models\\\\m.nif");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_THAT(run.out, HasSubstr("\"Bip01 Tail\""));
}

// Three outcomes are told apart: 0 for an import that worked, 1 for a file that was refused or
// failed to import, 2 for a command line or setup the host cannot use.
TEST_F(HostProgramTest, ExitStatus) {
    Write(dir / "Models" / "bad.nif", "no model in here");
    HostRun run = Host("C:\\\\Models\\\\bad.nif");
    EXPECT_EQ(run.status, 1) << run.out;
    // Status 1 also belongs to a path that cannot be opened; the result line shows that here the
    // plug-in was reached.
    EXPECT_THAT(run.out, HasSubstr("result: 0\n"));
    // A file the plug-in cannot read is still given to it, which says so.
    Write(dir / "Models" / "m.kfm", "no animation set in here");
    run = Host("C:\\\\Models\\\\m.kfm");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_THAT(run.out, HasSubstr("result: 0\n"));
    run = Host("C:\\\\Models\\\\m.nif C:\\\\Models\\\\m.nif");
    EXPECT_EQ(run.status, 2) << run.out;
    run = Host("--plugin " + (dir / "missing.dli").string() + " C:\\\\Models\\\\m.nif");
    EXPECT_EQ(run.status, 2) << run.out;
    run = Host("--bogus C:\\\\Models\\\\m.nif");
    EXPECT_EQ(run.status, 2) << run.out;
    run = Host("--ticks-per-frame many C:\\\\Models\\\\m.nif");
    EXPECT_EQ(run.status, 2) << run.out;
    Write(dir / "broken.reg", "[HKEY_LOCAL_MACHINE\\Software]\n\"x\"=what\n");
    run = Host("--registry " + (dir / "broken.reg").string() + " C:\\\\Models\\\\m.nif");
    EXPECT_EQ(run.status, 2) << run.out;
}

} // namespace
