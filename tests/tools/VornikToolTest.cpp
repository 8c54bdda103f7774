// The vornik program as a user runs it: its usage, its exit status, and the
// rewrite of a file whose footer names several roots.
#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiValueExtraData.h"
#include "core/NifFile.h"
#include "support/RootsFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace Vornik;
namespace fs = std::filesystem;

namespace {

const char* const kUsage = "usage: vornik list [--verbose] FILE\n"
                           "       vornik rewrite IN OUT [--version X.Y.Z.W] [--user-version N]\n"
                           "       vornik --help\n";

struct ToolRun {
    int status = -1;
    std::string out, err;
};

std::string FileBytes(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

class VornikToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vornik-tool-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        if (!dir.empty()) fs::remove_all(dir, ignored);
    }

    // The program with the arguments, its two output streams kept apart.
    ToolRun Vornik(const std::string& arguments) {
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

} // namespace
