// The vornik program as a user runs it: its usage, its exit status, and the
// rewrite of a file whose footer names several roots.
#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiValueExtraData.h"
#include "core/NifFile.h"
#include "support/ChildProcess.h"
#include "support/RootsFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace Vornik;
namespace fs = std::filesystem;

namespace {

// Starts the built program through the shell and compares its exit status, both output streams and
// the file it writes with what is expected. The fixture gives each test a temporary folder, where
// every run overwrites the captured output of the run before; a ToolRun holds copies, so earlier
// results stay usable. The rewrite test makes its input with WriteRootsFile and reads the output
// back through the library.
const char* const kUsage = "usage: vornik list [--verbose] FILE\n"
                           "       vornik rewrite IN OUT [--version X.Y.Z.W] [--user-version N]\n"
                           "       vornik --help\n";

// A status of -1 means that there is no exit code: the shell could not be started or did not end
// normally.
struct ToolRun {
    int status = -1;
    std::string out, err;
};

// A file that cannot be opened reads as an empty string, so callers check the exit status before
// they compare contents.
std::string FileBytes(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

class VornikToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
        char pattern[] = "/tmp/vornik-tool-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // TearDown also runs after a failed SetUp, when dir is still empty. The error code keeps a
        // failed removal from throwing.
        if (!dir.empty()) fs::remove_all(dir, ignored);
    }

    // The program with the arguments, its two output streams kept apart.
    ToolRun Vornik(const std::string& arguments) {
        // The arguments go in unquoted so that the shell splits them; a caller puts its own quotes
        // around paths.
        const std::string command = std::string("'") + VORNIK_TOOL + "' " + arguments + " >'" +
                                    (dir / "out.txt").string() + "' 2>'" +
                                    (dir / "err.txt").string() + "'";
        const int status = std::system(command.c_str());
        ToolRun run;
        run.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = FileBytes(dir / "out.txt");
        run.err = FileBytes(dir / "err.txt");
        return run;
    }

    fs::path dir;
};

TEST_F(VornikToolTest, HelpGoesToStandardOutputAndAWrongCommandLineToStandardError) {
    for (const char* help : {"--help", "-h"}) {
        const ToolRun run = Vornik(help);
        EXPECT_EQ(run.status, 0) << help;
        EXPECT_EQ(run.out, kUsage) << help;
        EXPECT_EQ(run.err, "") << help;
    }
    // The empty string runs the program with no argument at all, and "--help list" shows that help
    // is accepted only on its own.
    for (const char* wrong :
         {"", "bogus", "--help list", "list", "list a b", "rewrite a.nif", "rewrite a b c"}) {
        const ToolRun run = Vornik(wrong);
        EXPECT_EQ(run.status, 2) << wrong;
        EXPECT_EQ(run.out, "") << wrong;
        EXPECT_EQ(run.err, kUsage) << wrong;
    }
}

TEST_F(VornikToolTest, RewriteKeepsEveryRootTheFooterNames) {
    const fs::path in = dir / "roots.nif", orphaned = dir / "orphaned.nif",
                   out = dir / "rewritten.nif";
    for (const bool withOrphan : {false, true}) {
        BlockRef<NiNode> a(new NiNode), b(new NiNode), c(new NiNode), inA(new NiNode);
        a->SetName("a");
        b->SetName("b");
        c->SetName("c");
        inA->SetName("in a");
        a->AddChild(inA);
        BlockRef<NiStringExtraData> shared(new NiStringExtraData);
        b->AddExtraData(shared, V(20, 0, 0, 5));
        c->AddExtraData(shared, V(20, 0, 0, 5));
        // The footer names a block inside a's tree and an empty entry; the
        // orphaned file also holds a last block that no root reaches.
        std::vector<BlockRef<NiObject>> trees{c, a, b};
        if (withOrphan) trees.push_back(BlockRef<NiNode>(new NiNode));
        VornikTest::WriteRootsFile((withOrphan ? orphaned : in).string(), trees,
                                   {a, inA, BlockRef<NiObject>(), b, c}, V(20, 0, 0, 5));
    }
    // Without a version: the file as it is, orphan and all.
    for (const fs::path& file : {in, orphaned}) {
        const ToolRun run = Vornik("rewrite '" + file.string() + "' '" + out.string() + "'");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(FileBytes(out), FileBytes(file));
    }
    ToolRun run;

    // At a version, or a user version only: every root the footer names, in
    // its place, and every root's tree; a block that no root reaches would be
    // lost, so that conversion is refused and writes nothing.
    for (const std::string option :
         {"--version 4.0.0.2", "--version 20.0.0.5", "--user-version 11"}) {
        SCOPED_TRACE(option);
        fs::remove(out);
        run = Vornik("rewrite '" + orphaned.string() + "' '" + out.string() + "' " + option);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "vornik: 1 block that no root of the file reaches would be lost; a "
                           "rewrite without --version or --user-version keeps every block\n");
        EXPECT_FALSE(fs::exists(out));
        run = Vornik("rewrite '" + in.string() + "' '" + out.string() + "' " + option);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        std::ostringstream sink;
        std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
        const std::vector<BlockRef<NiObject>> roots = ReadModelRoots(out.string());
        std::cout.rdbuf(saved);
        ASSERT_EQ(roots.size(), 5u);
        std::vector<std::string> names;
        for (const auto& root : roots)
            names.push_back(root ? static_cast<NiNode*>(root.Get())->GetName() : "none");
        EXPECT_EQ(names, (std::vector<std::string>{"a", "in a", "none", "b", "c"}));
        ASSERT_EQ(static_cast<NiNode*>(roots[0].Get())->GetChildren().size(), 1u);
        EXPECT_EQ(static_cast<NiNode*>(roots[0].Get())->GetChildren()[0].Get(), roots[1].Get());
        const auto bExtra = static_cast<NiNode*>(roots[3].Get())->GetExtraData();
        const auto cExtra = static_cast<NiNode*>(roots[4].Get())->GetExtraData();
        ASSERT_EQ(bExtra.size(), 1u);
        ASSERT_EQ(cExtra.size(), 1u);
        EXPECT_EQ(bExtra.front().Get(), cExtra.front().Get());
    }
}

// The program run straight, without a shell, in a child process bounded in
// time and memory, whose files may not grow past `fileSizeLimit` bytes.
VornikTest::ChildRun VornikBounded(const std::vector<std::string>& arguments,
                                   rlim_t fileSizeLimit = RLIM_INFINITY) {
    return VornikTest::RunChild([&] {
        const rlimit limit{fileSizeLimit, fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<char*> argv{const_cast<char*>(VORNIK_TOOL)};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(VORNIK_TOOL, argv.data());
        return 127;
    });
}

// A rewrite that fails part way (a file-size limit, as a full disk) leaves
// the input and the output as they were, the output's folder as it was too.
TEST_F(VornikToolTest, ARewriteThatFailsPartWayKeepsEveryFile) {
    BlockRef<NiNode> root(new NiNode);
    for (int i = 0; i < 2000; ++i) {
        BlockRef<NiNode> child(new NiNode);
        child->SetName("child " + std::to_string(i));
        root->AddChild(child);
    }
    const fs::path in = dir / "big.nif", other = dir / "other.nif";
    WriteModelFile(in.string(), root, V(4, 0, 0, 2), 0);
    const std::string input = FileBytes(in);
    ASSERT_GT(input.size(), 100000u);
    std::ofstream(other, std::ios::binary) << "other bytes";
    for (const fs::path& out : {in, other, dir / "new.nif"}) {
        SCOPED_TRACE(out);
        for (const std::vector<std::string>& versions :
             {std::vector<std::string>{}, {"--version", "20.0.0.5"}}) {
            std::vector<std::string> arguments{"rewrite", in.string(), out.string()};
            arguments.insert(arguments.end(), versions.begin(), versions.end());
            const VornikTest::ChildRun run = VornikBounded(arguments, 50000);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.output, "vornik: Could not write the file \"" + out.string() +
                                      "\": File too large.\n");
            EXPECT_TRUE(FileBytes(in) == input);
            EXPECT_EQ(FileBytes(other), "other bytes");
            std::vector<std::string> names;
            for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
            std::sort(names.begin(), names.end());
            EXPECT_EQ(names, (std::vector<std::string>{"big.nif", "other.nif"}));
        }
    }
    // Without the limit, over the input itself.
    const VornikTest::ChildRun run = VornikBounded({"rewrite", in.string(), in.string(), "--version", "20.0.0.5"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(FileBytes(in) != input);
}

// Any path gets an answer: a directory and a stream without end are refused
// with the reason, at once; a FIFO holding a real file reads as the file.
TEST_F(VornikToolTest, AnyPathGivenAsInputGetsAClearAnswer) {
    struct Case {
        std::string path, error;
    } cases[] = {
        {dir.string(), "vornik: Cannot read \"" + dir.string() + "\": it is a directory, not a file.\n"},
        {"/dev/zero", "vornik: Cannot read \"/dev/zero\": it is no NIF or KFM file (its first line "
                      "is no header line of either).\n"},
        {(dir / "endless").string(), "vornik: Cannot read \"" + (dir / "endless").string() +
                                         "\": it is no NIF or KFM file (its first line is no "
                                         "header line of either).\n"}};
    const VornikTest::FifoFeeder endless((dir / "endless").string(), "", "yes\n", true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const VornikTest::ChildRun run = VornikBounded({"list", c.path});
        EXPECT_EQ(run.killedFor, "");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, c.error);
    }
    BlockRef<NiNode> root(new NiNode);
    root->SetName("through a FIFO");
    const fs::path model = dir / "model.nif", copy = dir / "copy.nif";
    WriteModelFile(model.string(), root, V(20, 0, 0, 5), 0);
    for (const char* command : {"list", "rewrite"}) {
        SCOPED_TRACE(command);
        const std::string fifo = (dir / (std::string(command) + ".fifo")).string();
        const VornikTest::FifoFeeder feeder(fifo, "", FileBytes(model), false);
        std::vector<std::string> arguments{command, fifo};
        if (std::string(command) == "rewrite") arguments.push_back(copy.string());
        const VornikTest::ChildRun run = VornikBounded(arguments);
        EXPECT_EQ(run.status, 0) << run.output;
        if (arguments.size() == 2) {
            EXPECT_NE(run.output.find("Name:  through a FIFO"), std::string::npos);
        }
    }
    EXPECT_EQ(FileBytes(copy), FileBytes(model));
}

} // namespace
