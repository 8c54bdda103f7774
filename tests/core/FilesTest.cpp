// Whole files in and out, on every platform: a write replaces its target
// only once all its bytes are in, and a path that can hold no file is
// refused with the reason.
#include "blocks/scene/NiNode.h"
#include "core/Kfm.h"
#include "core/NifFile.h"
#include "support/Folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

using namespace Vornik;
namespace fs = std::filesystem;
using VornikTest::Contents;
using VornikTest::Message;
using VornikTest::Names;
using VornikTest::Put;

namespace {

using FilesTest = VornikTest::FolderTest;

TEST_F(FilesTest, AWriteReplacesItsTargetAndLeavesNothingElse) {
    // New, then over an existing file (a rename over it, which Windows allows
    // only when asked), then over the file the bytes were read from.
    WriteFileBytes(At("a.nif"), "first");
    EXPECT_EQ(Contents(dir / "a.nif"), "first");
    WriteFileBytes(At("a.nif"), "second, longer");
    EXPECT_EQ(Contents(dir / "a.nif"), "second, longer");
    WriteModelFile(At("m.nif"), BlockRef<NiNode>(new NiNode), V(20, 0, 0, 5), 0);
    InStream in = InStream::FromFile(At("m.nif"));
    const std::string before(in.Bytes());
    ObjectList blocks = ReadBlocksFromStream(in);
    OutStream out;
    WriteStream(out, blocks[0], V(4, 0, 0, 2), 0);
    WriteFileBytes(At("m.nif"), out.str());
    EXPECT_EQ(Contents(dir / "m.nif"), out.str());
    EXPECT_NE(out.str(), before);
    WriteFilesTogether({{At("a.nif"), "third"}, {At("b.kf"), "kf"}});
    EXPECT_EQ(Contents(dir / "a.nif"), "third");
    EXPECT_EQ(Contents(dir / "b.kf"), "kf");
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"a.nif", "b.kf", "m.nif"}));
}

TEST_F(FilesTest, AFailedWriteLeavesEveryTargetAsItWas) {
    Put(dir / "old.nif", "old bytes");
    fs::create_directories(dir / "folder.kf");
    struct Case {
        const char* what;
        std::vector<FileToWrite> files;
        std::string message;
    } cases[] = {
        // The second file's temporary file cannot be made: the first,
        // already written, never replaces its target.
        {"a folder that is missing",
         {{At("old.nif"), "new bytes"}, {At("new.nif"), "new"}, {At("missing/x.kf"), "kf"}},
         "Could not write the file \"" + At("missing/x.kf") + "\": no new file can be made in its folder: "},
        // Refused before anything is written.
        {"a directory",
         {{At("old.nif"), "new bytes"}, {At("folder.kf"), "kf"}},
         "Could not write the file \"" + At("folder.kf") + "\": it is a directory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Message([&] { WriteFilesTogether(c.files); }).substr(0, c.message.size()), c.message);
        EXPECT_EQ(Contents(dir / "old.nif"), "old bytes");
        EXPECT_EQ(Names(dir), (std::vector<std::string>{"folder.kf", "old.nif"}));
        EXPECT_TRUE(fs::is_empty(dir / "folder.kf"));
    }
}

TEST_F(FilesTest, ADirectoryIsRefusedAsInputWithTheReason) {
    const std::string folder = dir.string();
    const std::string refusal = "Cannot read \"" + folder + "\": it is a directory, not a file.";
    EXPECT_EQ(Message([&] { InStream::FromFile(folder); }), refusal);
    EXPECT_EQ(Message([&] { InStream::FromFileOrEmpty(folder); }), refusal);
    std::ostringstream printed;
    std::streambuf* saved = std::cout.rdbuf(printed.rdbuf());
    EXPECT_EQ(Message([&] { ReadModelFile(folder); }), refusal);
    EXPECT_EQ(Message([&] { ReadModelRoots(folder); }), refusal);
    std::cout.rdbuf(saved);
    EXPECT_EQ(Message([&] { KfmFile().Read(folder); }), refusal);
    EXPECT_EQ(CheckFileVersion(folder), 0xFFFFFFFEu);
    EXPECT_EQ(InStream::FromFileStart(folder, 128).Size(), 0u);
}

TEST_F(FilesTest, AFileLongerThanTheBoundIsRefusedBeforeItIsRead) {
    Put(dir / "long.nif", "Gamebryo File Format, Version 20.0.0.5\n" + std::string(100, '\0'));
    EXPECT_EQ(Message([&] { InStream::FromFile(At("long.nif"), 100); }),
              "Cannot read \"" + At("long.nif") +
                  "\": it is 139 bytes long, more than the 100 the library reads of one input.");
    EXPECT_EQ(InStream::FromFile(At("long.nif"), 139).Size(), 139u);
    EXPECT_EQ(InStream::FromFileStart(At("long.nif"), 8).Bytes(), "Gamebryo");
}

} // namespace
