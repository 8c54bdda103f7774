// Whole files in and out where only Linux can set the scene: a write that
// fails part way under a file-size limit, streams without end, and a FIFO
// that holds a real file. Each risky read runs in a child process bounded in
// time and memory.
#include "blocks/TreeUtilities.h"
#include "blocks/anim/NiKeyframeController.h"
#include "blocks/anim/NiKeyframeData.h"
#include "blocks/anim/NiTextKeyExtraData.h"
#include "blocks/scene/NiNode.h"
#include "core/Kfm.h"
#include "core/NifFile.h"
#include "support/ByteBuilder.h"
#include "support/ChildProcess.h"
#include "support/Folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using namespace Vornik;
using VornikTest::ChildRun;
using VornikTest::FifoFeeder;
using VornikTest::RunChild;
namespace fs = std::filesystem;
using VornikTest::Contents;
using VornikTest::Names;
using VornikTest::Put;

namespace {

// The message of what `f` raises, printed for the parent to read.
int PrintError(const std::function<void()>& f) {
    // Both outcomes end in 0, so the exit status says only that the child got this far, and the
    // printed text tells a failure from a success. Only std::runtime_error and what derives from
    // it is caught; another exception leaves this function.
    try {
        f();
        std::cout << "(no error)";
    } catch (const std::runtime_error& e) {
        std::cout << e.what();
    }
    return 0;
}

// A model with text keys and an animated node, so that the export's split
// writes three files; `nodes` children make it as large as needed.
BlockRef<NiNode> AnimatedModel(int nodes) {
    BlockRef<NiNode> root(new NiNode);
    root->SetName("root");
    for (int i = 0; i < nodes; ++i) {
        BlockRef<NiNode> child(new NiNode);
        child->SetName("child " + std::to_string(i));
        root->AddChild(child);
    }
    BlockRef<NiTextKeyExtraData> keys(new NiTextKeyExtraData);
    AnimKey<std::string> start;
    start.data = "start";
    keys->SetKeys({start});
    root->AddExtraData(keys, V(20, 0, 0, 5));
    BlockRef<NiKeyframeController> controller(new NiKeyframeController);
    // The keyframe data holds no keys: the controller only has to be there for the split to find
    // an animated node.
    controller->SetData(BlockRef<NiKeyframeData>(new NiKeyframeData));
    root->AddController(controller);
    return root;
}

using FilesLinuxTest = VornikTest::FolderTest;

// In a child process whose files may not grow past `limit` bytes, where a
// write past it fails (SIGXFSZ ignored) as on a full disk.
ChildRun WithFileSizeLimit(rlim_t limit, const std::function<void()>& write) {
    // The limit is set inside the child because it binds the whole process and, with the hard
    // limit lowered too, an unprivileged process cannot raise it again. The test's own process
    // keeps writing freely.
    return RunChild([&] {
        // By default SIGXFSZ ends the process. Ignored, it lets the write return the error EFBIG,
        // whose text is "File too large".
        signal(SIGXFSZ, SIG_IGN);
        const rlimit r{limit, limit};
        // 2 sets a limit that could not be applied apart from the 0 of PrintError.
        if (setrlimit(RLIMIT_FSIZE, &r) != 0) return 2;
        return PrintError(write);
    });
}

TEST_F(FilesLinuxTest, AWriteThatFailsPartWayLeavesEveryFileAsItWas) {
    // Twice the 10000 bytes the cases allow, so the first half fits and the failure comes in the
    // middle.
    const std::string big(20000, 'b');
    Put(dir / "old.nif", "old bytes");
    WriteModelFile(At("in.nif"), AnimatedModel(500), V(20, 0, 0, 5), 0);
    const std::string input = Contents(dir / "in.nif");
    Put(dir / "ship.nif", "old ship");
    Put(dir / "xship.kf", "old keyframes");
    // The bytes a whole write must give, made in memory with the same model, version and last
    // argument as the export below.
    OutStream whole;
    WriteStream(whole, AnimatedModel(500), V(20, 0, 0, 5), 0);
    // A model that fitted under the limit would be written without an error, and the cases would
    // prove nothing.
    ASSERT_GT(input.size(), 10000u);
    // Taken once the scene is set, so a temporary file left behind, or a new.nif or xship.nif that
    // should not exist, shows up as an extra name.
    const std::vector<std::string> before = Names(dir);
    struct Case {
        const char* what;
        std::function<void()> write;
        std::string target;
    } cases[] = {
        {"over another file", [&] { WriteFileBytes(At("old.nif"), big); }, At("old.nif")},
        {"to a new file", [&] { WriteFileBytes(At("new.nif"), big); }, At("new.nif")},
        {"over the input",
         [&] {
             // The limit bounds writes, not reads, so the input loads whole and only the write
             // back over it fails.
             InStream in = InStream::FromFile(At("in.nif"));
             WriteModelFile(At("in.nif"), ReadStream(in), V(4, 0, 0, 2), 0);
         },
         At("in.nif")},
        // The model, its copy and the keyframes: none replaces its target.
        {"the split of an export",
         [&] { WriteModelFileWithOption(At("ship.max"), AnimatedModel(500), V(20, 0, 0, 5), 1, false); },
         At("ship.nif")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildRun run = WithFileSizeLimit(10000, c.write);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.output, "Could not write the file \"" + c.target + "\": File too large.");
        EXPECT_EQ(Contents(dir / "old.nif"), "old bytes");
        // Compared inside EXPECT_TRUE so that a mismatch does not print thousands of binary bytes.
        EXPECT_TRUE(Contents(dir / "in.nif") == input);
        EXPECT_EQ(Contents(dir / "ship.nif"), "old ship");
        EXPECT_EQ(Contents(dir / "xship.kf"), "old keyframes");
        EXPECT_EQ(Names(dir), before);
    }
    // Without the limit each write goes through.
    const ChildRun run = WithFileSizeLimit(RLIM_INFINITY, [&] {
        // The same export in the same kind of child, so the limit alone accounts for the failure
        // above. From ship.max come ship.nif and xship.nif, both the whole model, and xship.kf.
        WriteModelFileWithOption(At("ship.max"), AnimatedModel(500), V(20, 0, 0, 5), 1, false);
    });
    EXPECT_EQ(run.output, "(no error)");
    EXPECT_TRUE(Contents(dir / "ship.nif") == whole.str());
    EXPECT_TRUE(Contents(dir / "xship.nif") == whole.str());
    EXPECT_NE(Contents(dir / "xship.kf"), "old keyframes");
}

TEST_F(FilesLinuxTest, AStreamWithoutEndIsRefusedAtItsFirstLine) {
    const std::string nifLine = "NetImmerse File Format, Version 4.0.0.2\n";
    struct Case {
        const char* what;
        std::string head, body;   // what a FIFO is fed; none: /dev/zero
        uint64_t limit;
        std::string message;
    } cases[] = {
        {"a device", "", "", kMaxInputBytes, "it is no NIF or KFM file (its first line is no header line of either)."},
        {"a FIFO of no NIF", "", "not a NIF file\n", kMaxInputBytes,
         "it is no NIF or KFM file (its first line is no header line of either)."},
        {"a first line too long", "Gamebryo File Format", std::string(50, 'x'), kMaxInputBytes,
         "it is no NIF or KFM file (its first line is no header line of either)."},
        {"a NIF line and no end", nifLine, std::string(65536, '\0'), 1 << 20,
         "it goes on past 1048576 bytes, the most the library reads of one input."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the first case leaves both texts empty, which selects /dev/zero and needs no
        // feeder.
        const bool device = c.head.empty() && c.body.empty();
        const std::string path = device ? "/dev/zero" : At("endless");
        std::optional<FifoFeeder> feeder;
        if (!device) {
            // The FIFO cases share one name, so what the case before left there goes first. With
            // nothing there, remove just returns false.
            fs::remove(path);
            // The last argument is true here and false where the FIFO holds one finite file. In
            // the last case the head of 40 bytes and one body make 65576, far below 1048576, so
            // the body must come again and again to pass the limit, which happens in the 16th.
            feeder.emplace(path, c.head, c.body, true);
        }
        const ChildRun run = RunChild([&] { return PrintError([&] { InStream::FromFile(path, c.limit); }); });
        // Empty when the child ended by itself instead of being stopped at a bound.
        EXPECT_EQ(run.killedFor, "");
        EXPECT_EQ(run.output, "Cannot read \"" + path + "\": " + c.message);
        // 512 MiB, counted in kilobytes: a reader that kept collecting an endless input would go
        // past it.
        EXPECT_LT(run.peakKb, 512 * 1024);
    }
    // Every reader of a file by its name.
    const std::string zero = "Cannot read \"/dev/zero\": it is no NIF or KFM file (its first line is no header line of either).";
    for (const auto& read : std::vector<std::function<void()>>{
             [] { ReadModelFile("/dev/zero"); }, [] { ReadModelRoots("/dev/zero"); },
             [] { KfmFile().Read("/dev/zero"); }}) {
        const ChildRun run = RunChild([&] { return PrintError(read); });
        EXPECT_EQ(run.killedFor, "");
        // A reader may print something of its own before the error, so only the end of the output
        // is compared. The min keeps the start from wrapping below zero: 10 characters of output
        // give 10 - 10 = 0, and the whole is compared.
        EXPECT_EQ(run.output.substr(run.output.size() - std::min(run.output.size(), zero.size())), zero);
    }
}

TEST_F(FilesLinuxTest, AFifoHoldingARealFileReadsAsTheFile) {
    WriteModelFile(At("model.nif"), AnimatedModel(3), V(20, 0, 0, 5), 0);
    const std::string model = Contents(dir / "model.nif");
    const std::string kfm = VornikTest::Bytes()
                                .line(";Gamebryo KFM File Version 1.2.4b")
                                .str("model.nif")
                                .str("idle")
                                .u32(1)
                                .u32(2)
                                .f32(0.5f)
                                .f32(1.5f)
                                .u32(0)
                                .u32(3)
                                .str();
    {
        // The feeder lives in this block, so it outlasts the child that reads from it.
        FifoFeeder feeder(At("model.fifo"), "", model, false);
        const ChildRun run = RunChild([&] {
            OutStream out;
            // With failbit set the stream drops what is sent to it; clear() below restores it,
            // leaving only the verdict in the output.
            std::cout.setstate(std::ios::failbit);   // the "File name:" line
            // Writing with the arguments the file was made with gives its bytes again, so one
            // comparison shows that the whole content came through the FIFO.
            WriteStream(out, ReadModelFile(At("model.fifo")), V(20, 0, 0, 5), 0);
            std::cout.clear();
            std::cout << (out.str() == model ? "same" : "differs");
            return 0;
        });
        EXPECT_EQ(run.output, "same");
    }
    {
        FifoFeeder feeder(At("set.fifo"), "", kfm, false);
        const ChildRun run = RunChild([&] {
            KfmFile file;
            // Since C++17 the operands of << are evaluated left to right, so Read has filled the
            // object before masterName is printed.
            std::cout << file.Read(At("set.fifo")) << " " << file.masterName;
            return 0;
        });
        // Read's result is printed in decimal, 0x01020400 as 16909312. The name is the second
        // string of the file, after "model.nif".
        EXPECT_EQ(run.output, std::to_string(0x01020400) + " idle");
    }
}

} // namespace
