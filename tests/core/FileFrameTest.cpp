// Whole files: the header and footer, reading with its diagnostics, writing.
#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiValueExtraData.h"
#include "core/NifFile.h"
#include "core/Registry.h"
#include "support/ByteBuilder.h"
#include "support/Folder.h"
#include "support/RootsFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

using namespace Vornik;
using VornikTest::Bytes;
using VornikTest::Message;

namespace {

// Captures what the reader prints.
struct CaptureOut {
    // Swaps the buffer of std::cout for its own as soon as it is constructed and puts the old one
    // back when the scope ends, also when a failed ASSERT returns early. The two fields must stay
    // in this order: members are initialized top to bottom, so text must exist before its buffer
    // is installed.
    std::ostringstream text;
    std::streambuf* saved = std::cout.rdbuf(text.rdbuf());
    ~CaptureOut() { std::cout.rdbuf(saved); }
};

TEST(FileHeader, LayoutPerVersion) {
    struct Case {
        FileVersion v;
        UserVersion uv;
        size_t bytesAfterLine;
    } cases[] = {
        {V(4, 2, 2, 0), 0, 8},
        {V(10, 0, 1, 0), 0, 8 + 2 + 4},
        {V(10, 0, 1, 2), 11, 8 + 4 + 2 + 4}, // unknown int 1; no user version below 10.1
        {V(10, 1, 0, 0), 0, 12 + 2 + 4},
        {V(10, 1, 0, 0), 10, 12 + 4 + 3 * 5 + 2 + 4},
        {V(20, 0, 0, 5), 11, 13 + 4 + 3 * 5 + 2 + 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.v << " uv " << c.uv);
        FileHeader h;
        h.version = c.v;
        h.userVersion = c.uv;
        h.creator = h.exportType = h.exportScript = "abc";
        OutStream out;
        h.Write(out);
        const std::string& bytes = out.str();
        // The text line spells out the version and so varies in length; counting from behind its
        // newline keeps the expected sizes independent of it.
        const size_t line = bytes.find('\n') + 1;
        EXPECT_EQ(bytes.size() - line, c.bytesAfterLine);
        InStream in(bytes);
        FileHeader back;
        back.Read(in);
        EXPECT_TRUE(in.AtEnd());
        EXPECT_EQ(back.version, c.v);
        EXPECT_EQ(back.userVersion, c.v >= V(10, 1, 0, 0) ? c.uv : 0u);
    }
    FileHeader h;
    h.version = 0x0A000100;
    OutStream a;
    h.Write(a);
    // rfind with position 0 can match only at the start, so a result of 0 means "begins with". The
    // tests below use the same idiom for messages and listings.
    EXPECT_EQ(a.str().rfind("NetImmerse File Format, Version 10.0.1.0\n", 0), 0u);
    h.version = 0x14000005;
    OutStream b;
    h.Write(b);
    EXPECT_EQ(b.str().rfind("Gamebryo File Format, Version 20.0.0.5\n", 0), 0u);
}

TEST(FileHeader, HeaderLineRules) {
    // The text line and the binary version field are set separately here, so that they can
    // disagree. The zeros behind them feed the fields that newer versions read next.
    auto read = [](const std::string& line, FileVersion v) {
        FileHeader h;
        InStream in(Bytes().line(line).u32(v).u32(0).zeros(16).str());
        h.Read(in);
        return h.version;
    };
    // The binary field decides the version: the line claims 99.9, yet 0x14000005 is what comes
    // back. The line can still get a file refused, as 3.03 does below.
    EXPECT_EQ(read("Gamebryo File Format, Version 99.9", 0x14000005), 0x14000005u);
    EXPECT_EQ(read("NetImmerse File Format, Version 3.1x", 0x04000002), 0x04000002u);
    EXPECT_EQ(Message([&] { read("NetImmerse File Format, Version 3.03", 0); }),
              "Unsupported: NetImmerse File Format, Version 3.03");
    EXPECT_EQ(Message([&] { read("Not a model", 0); }), "Not a NIF file.");
    // Beginning with a familiar format name is not enough; this line of 72 characters is refused
    // with the same message as unrelated text.
    EXPECT_EQ(Message([&] { read("NetImmerse File Format" + std::string(50, 'x'), 0); }), "Not a NIF file.");
    EXPECT_EQ(Message([&] {
                  FileHeader h;
                  // Braces are needed: with parentheses this would declare a function named in
                  // instead of a stream over no bytes. The read lambda can't serve here because it
                  // always appends data.
                  InStream in{std::string()};
                  h.Read(in);
              }),
              "Not a NIF file.");
}

TEST(FileHeader, Listings) {
    FileHeader h;
    h.userVersion = 0;
    // Thirty types are more than the short listing shows: it stops after the entry with index 20
    // and prints the truncation notice, then goes on with the next field.
    for (int i = 0; i < 30; ++i) h.blockTypes.push_back(std::string("T").append(std::to_string(i)));
    const std::string text = h.AsText(false);
    // 67108866 is 0x04000002 in decimal, so a header that nobody has given a version lists as
    // 4.0.0.2.
    EXPECT_EQ(text.rfind("  Header String:  \n  Version:  67108866\n  Endian Type:  1\n  User Version:  0\n"
                         "  Num Blocks:  0\n  Unknown Int 1:  1\n  Num Block Types:  30\n",
                         0),
              0u);
    EXPECT_NE(text.find("    Block Types[20]:  T20\n<Data Truncated. Use verbose mode to see complete "
                        "listing.>\n  Unknown Int 2:  0\n"),
              std::string::npos);
    EXPECT_EQ(text.find("Creator?"), std::string::npos);
    h.userVersion = 10;
    EXPECT_NE(h.AsText(true).find("    Creator?:  \n"), std::string::npos);

    FileFooter f;
    // resize adds one empty reference, which must list as NULL rather than be followed.
    f.roots.resize(1);
    EXPECT_EQ(f.AsText(false), "  Num Roots:  1\n    Roots[0]:  NULL\n");
}

TEST(FileVersions, CheckParseAndSupport) {
    const std::string path = testing::TempDir() + "/version-check.nif";
    auto check = [&](const std::string& content) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before CheckFileVersion opens it. Each call overwrites the content of the last.
        std::ofstream(path, std::ios::binary) << content;
        return CheckFileVersion(path);
    };
    EXPECT_EQ(check("Gamebryo File Format, Version 20.0.0.5\n"), 0x14000005u);
    // Two results mean failure: 0xFFFFFFFF for a format line whose version is not accepted,
    // 0xFFFFFFFE for a file that is no NIF or can't be opened. A carriage return before the
    // newline spoils the version, so that line gives the first.
    EXPECT_EQ(check("NetImmerse File Format, Version 3.1\n"), 0xFFFFFFFFu);
    EXPECT_EQ(check("Gamebryo File Format, Version 20.0.0.5\r\n"), 0xFFFFFFFFu);
    EXPECT_EQ(check("something else\n"), 0xFFFFFFFEu);
    std::remove(path.c_str());
    EXPECT_EQ(CheckFileVersion(path), 0xFFFFFFFEu);

    struct Case {
        const char* text;
        uint32_t v;
    } cases[] = {{"20.0.0.5", 0x14000005}, {"10.1", 0x0A010000}, {"4.0.0.2.9", 0x04000002},
                 {"256.0.0.0", 0xFFFFFFFE}, {"0.0.0.0", 0xFFFFFFFE}, {"", 0xFFFFFFFE},
                 {"-1.0.0.0", 0xFFFFFFFE}, {"x.1", 0x00010000}};
    // Each part fills one byte from the top: "10.1" gives 0x0A, 0x01 and two zero bytes. A fifth
    // part is ignored and a part without digits counts as 0, so "x.1" gives 0x00010000. A part
    // outside a byte, or a total of zero, gives 0xFFFFFFFE.
    for (const auto& c : cases) EXPECT_EQ(ParseVersion(c.text), c.v) << c.text;
    EXPECT_TRUE(IsSupportedVersion(0x0401000C));
    EXPECT_FALSE(IsSupportedVersion(0x0A000102));
}

BlockRef<NiNode> Node(const std::string& name) {
    // The cast is unchecked and relies on the registry returning a NiNode for that name. The
    // temporary reference lives until the end of the statement, so n holds the node before it is
    // let go.
    BlockRef<NiNode> n(static_cast<NiNode*>(CreateBlock("NiNode").Get()));
    n->SetName(name);
    return n;
}

std::string Written(const BlockRef<NiObject>& root, FileVersion v, UserVersion uv = 0) {
    OutStream out;
    WriteStream(out, root, v, uv);
    return out.str();
}

TEST(FileReader, WrittenTreesReadBackToTheSameBytes) {
    for (FileVersion v : {V(4, 0, 0, 2), V(4, 2, 2, 0), V(10, 0, 1, 0), V(10, 1, 0, 0), V(10, 2, 0, 0),
                          V(20, 0, 0, 4), V(20, 0, 0, 5)}) {
        SCOPED_TRACE(testing::Message() << std::hex << v);
        BlockRef<NiNode> root = Node("root"), p = Node("p"), q = Node("q"), r = Node("r");
        root->AddChild(p);
        root->AddChild(q);
        p->AddChild(r);
        const std::string bytes = Written(root, v, v >= V(10, 1, 0, 0) ? 11 : 0);
        InStream in(bytes);
        FileHeader header;
        ObjectList blocks = ReadBlocksFromStream(in, &header);
        ASSERT_EQ(blocks.size(), 4u);
        // Pre-order numbering: root, p, r, q.
        EXPECT_EQ(static_cast<NiNode*>(blocks[2].Get())->GetName(), "r");
        EXPECT_EQ(static_cast<NiNode*>(blocks[3].Get())->GetName(), "q");
        if (v < V(5, 0, 0, 1)) {
            EXPECT_EQ(bytes.substr(bytes.find('\n') + 9, 10), Bytes().u32(6).text("NiNode").str());
        }
        BlockRef<NiObject> root2 = FindRoot(blocks);
        EXPECT_EQ(root2.Get(), blocks[0].Get());
        EXPECT_EQ(Written(root2, v, header.userVersion), bytes);
    }
}

TEST(FileReader, TypeListAndFooter) {
    BlockRef<NiNode> root = Node("a");
    root->AddChild(Node("b"));
    const std::string bytes = Written(root, V(20, 0, 0, 5));
    InStream in(bytes);
    FileHeader h;
    FileFooter f;
    ObjectList blocks = ReadBlocksFromStream(in, &h, &f);
    EXPECT_EQ(h.blockTypes, std::vector<std::string>{"NiNode"});
    // Two nodes of one class share a single entry in the type list, so both indices are 0. The
    // footer then holds one root count and one root index, 8 bytes in all.
    EXPECT_EQ(h.blockTypeIndex, (std::vector<uint16_t>{0, 0}));
    EXPECT_EQ(f.rootIndices, std::vector<uint32_t>{0});
    EXPECT_EQ(bytes.substr(bytes.size() - 8), Bytes().u32(1).u32(0).str());
}

// The bytes of a file of one node at 4.0.0.2, split into its parts.
struct OldFile {
    std::string line, node, footer;
    OldFile() {
        const std::string bytes = Written(Node("n"), V(4, 0, 0, 2));
        line = bytes.substr(0, bytes.find('\n') + 1);
        // Skips the 8 bytes of version and block count and the 10 bytes of the length-prefixed
        // type name. node is therefore the bare block data, and Block() puts the name back in
        // front.
        const size_t start = line.size() + 8 + 10;
        node = bytes.substr(start, bytes.size() - 8 - start);
        footer = bytes.substr(bytes.size() - 8);
    }
    // The count is independent of the body, so a test can announce more blocks than it supplies or
    // put anything in their place. The footer still names block 0.
    std::string With(uint32_t blocks, const std::string& body) const {
        return line + Bytes().u32(0x04000002).u32(blocks).str() + body + footer;
    }
    std::string Block() const { return Bytes().u32(6).text("NiNode").str() + node; }
};

TEST(FileReader, BadPositionDiagnostics) {
    OldFile f;
    {
        CaptureOut out;
        // The first block reads well, then 40 stands where the length of the second type name
        // belongs. The output must name the bad length and list the last block read, which n is
        // built to match.
        InStream in(f.With(2, f.Block() + Bytes().u32(40).str()));
        EXPECT_EQ(Message([&] { ReadBlocksFromStream(in); }), "Read failue - Bad object position");
        BlockRef<NiObject> n = CreateBlock("NiNode");
        static_cast<NiNode*>(n.Get())->SetName("n");
        EXPECT_EQ(out.text.str(), "ERROR!  Bad object position.  Invalid Type Name Length:  40\a\n"
                                  "====[ Object 0 | NiNode ]====\n" +
                                      n->AsText(false));
    }
    {
        CaptureOut out;
        // With the very first block bad there is no earlier one to list, so the output ends after
        // the error line.
        InStream in(f.With(1, Bytes().u32(40).str()));
        EXPECT_EQ(Message([&] { ReadBlocksFromStream(in); }), "Read failue - Bad object position");
        EXPECT_EQ(out.text.str(), "ERROR!  Bad object position.  Invalid Type Name Length:  40\a\n");
    }
    {
        CaptureOut out;
        InStream in(f.With(1, Bytes().str("bhkRigidBody").str()));
        EXPECT_EQ(Message([&] { ReadBlocksFromStream(in); }), "Read failue - Bad object position");
        EXPECT_EQ(out.text.str(), "ERROR!  Bad object position.  Invalid Type Name:  bhkRigidBody\a\n");
    }
    // A check value at 10.0.1.0.
    {
        BlockRef<NiNode> root = Node("a");
        root->AddChild(Node("b"));
        std::string bytes = Written(root, V(10, 0, 1, 0));
        // Finds the second check value by reading up to it: the header, the first check value,
        // then the first node. The links collected on the way are never resolved. Setting one byte
        // there makes the value nonzero, which the reader must report.
        InStream probe(bytes);
        FileHeader h;
        h.Read(probe);
        GetUInt32(probe);
        LinkStack links;
        CreateBlock("NiNode")->Read(probe, links, V(10, 0, 1, 0), 0);
        const size_t secondCheck = probe.Tell();
        bytes[secondCheck] = 1;
        CaptureOut out;
        InStream in(bytes);
        EXPECT_EQ(Message([&] { ReadBlocksFromStream(in); }), "Read failue - Bad object position");
        EXPECT_EQ(out.text.str().rfind("ERROR!  Bad object position.  Invalid check value\a\n====[ Object 0 | NiNode ]====\n", 0), 0u);
    }
}

TEST(FileReader, Refusals) {
    OldFile f;
    EXPECT_EQ(Message([&] {
                  InStream in(f.With(1, f.Block()) + "x");
                  ReadBlocksFromStream(in);
              }),
              "End of file not reached.  This NIF may be corrupt or improperly supported.");
    EXPECT_EQ(Message([&] {
                  InStream in(f.With(1, Bytes().str("NiNoSuchThing").str()));
                  ReadBlocksFromStream(in);
              }),
              "Unknown object type encountered during file read:  NiNoSuchThing");
    const std::string whole = f.With(1, f.Block());
    // One byte short cuts into the footer; nine short loses the whole 8-byte footer and the last
    // byte of the node.
    for (size_t cut : {whole.size() - 1, whole.size() - 9, whole.size() / 2}) {
        InStream in(whole.substr(0, cut));
        EXPECT_THROW(ReadBlocksFromStream(in), std::runtime_error) << cut;
    }
    // A type index outside the type list, and a version without one.
    std::string bytes = Written(Node("a"), V(20, 0, 0, 5));
    // The indices follow the type list directly, so the first one starts right after the only type
    // name. Changing it to 5 points past a list of one entry.
    const size_t indexAt = bytes.find("NiNode") + 6;
    bytes[indexAt] = 5;
    InStream bad(bytes);
    EXPECT_NE(Message([&] { ReadBlocksFromStream(bad); }).find("block type index"), std::string::npos);
    InStream mid(Bytes().line("NetImmerse File Format, Version 5.0.0.1").u32(0x05000001).u32(1).zeros(64).str());
    EXPECT_NE(Message([&] { ReadBlocksFromStream(mid); }).rfind("Unsupported", 0), std::string::npos);
    // A count of 0xFFFFFFF0 with no blocks behind it must end in a runtime_error; std::bad_alloc
    // and std::length_error do not derive from that, so a failed huge allocation would not pass.
    InStream many(f.line + Bytes().u32(0x04000002).u32(0xFFFFFFF0).str());
    EXPECT_THROW(ReadBlocksFromStream(many), std::runtime_error);
}

TEST(FileReader, RootChoice) {
    // Child listed before its parent: the root is the parent's topmost ancestor.
    BlockRef<NiNode> top = Node("top"), mid = Node("mid"), leaf = Node("leaf");
    top->AddChild(mid);
    mid->AddChild(leaf);
    ObjectList list{BlockRef<NiObject>(leaf), BlockRef<NiObject>(mid), BlockRef<NiObject>(top)};
    EXPECT_EQ(FindRoot(list).Get(), top.Get());
    EXPECT_EQ(FindRoot(ObjectList()).Get(), nullptr);
    // A parent loop ends.
    BlockRef<NiNode> a = Node("a"), b = Node("b");
    a->SetParent(b.Get());
    b->SetParent(a.Get());
    ObjectList loop{BlockRef<NiObject>(a)};
    // Either node would do as the answer in a loop; what matters is that the climb through the
    // parents stops and returns one.
    EXPECT_NE(FindRoot(loop).Get(), nullptr);
    // Clears both parent pointers before the references go, so that neither node is destroyed
    // while the other still points to it.
    a->SetParent(nullptr);
    b->SetParent(nullptr);
}

TEST(FileWriter, FileErrorsAreReported) {
    EXPECT_THROW(WriteModelFile("/nonexistent-folder/x.nif", Node("a"), V(20, 0, 0, 5), 0), std::runtime_error);
    const std::string path = testing::TempDir() + "/written.nif";
    WriteModelFile(path, Node("a"), V(4, 0, 0, 2), 0);
    // Capturing starts after the write, and the comparison is exact: a good read prints the file
    // name and nothing else.
    CaptureOut out;
    BlockRef<NiObject> root = ReadModelFile(path);
    EXPECT_EQ(out.text.str(), "File name:  " + path + "\n");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->TypeObject().Name(), "NiNode");
    std::remove(path.c_str());
}

TEST(FileReader, EveryRootTheFooterNames) {
    const std::string path = testing::TempDir() + "/roots.nif";
    BlockRef<NiNode> a = Node("a"), inA = Node("in a"), b = Node("b"), c = Node("c");
    a->AddChild(inA);
    BlockRef<NiStringExtraData> text(new NiStringExtraData);
    c->AddExtraData(text, V(20, 0, 0, 5));
    const auto names = [](const std::vector<BlockRef<NiObject>>& roots) {
        std::vector<std::string> out;
        // The empty entry has to be tested first, since the other two branches use the block.
        // Nodes go by their own name, other blocks by their class name.
        for (const auto& root : roots)
            out.push_back(!root ? "none" : CastBlock<NiNode>(root.Get()) ? static_cast<NiNode*>(root.Get())->GetName()
                                                                          : root->TypeObject().Name());
        return out;
    };
    // The footer names a block inside a's tree, b twice, an entry of none
    // and extra data: every one of them in its place, and each scene-graph
    // tree once among the scene roots, in the footer's order.
    VornikTest::WriteRootsFile(path, {a, b, c}, {b, inA, BlockRef<NiObject>(), a, b, text}, V(20, 0, 0, 5));
    {
        CaptureOut out;
        std::vector<BlockRef<NiObject>> scene;
        const std::vector<BlockRef<NiObject>> roots = ReadModelRoots(path, &scene);
        EXPECT_EQ(out.text.str(), "File name:  " + path + "\n");
        EXPECT_EQ(names(roots), (std::vector<std::string>{"b", "in a", "none", "a", "b", "NiStringExtraData"}));
        // "in a" leads to the tree of a and the second b repeats the first, so six entries give
        // two scene roots. c is in the file but is missing here because the footer does not name
        // it.
        EXPECT_EQ(names(scene), (std::vector<std::string>{"b", "a"}));
        ASSERT_EQ(static_cast<NiNode*>(scene[1].Get())->GetChildren().size(), 1u);
        // Compares addresses: the entry must be the very block that hangs in the tree of a, not a
        // second copy of it.
        EXPECT_EQ(roots[1].Get(), static_cast<NiNode*>(scene[1].Get())->GetChildren()[0].Get());
        // The extra data is kept, though no scene root reaches it.
        EXPECT_EQ(ReachableBlocks(roots[5].Get()).size(), 1u);
    }
    // A footer that names no block: the root the blocks give stands for it.
    VornikTest::WriteRootsFile(path, {a}, {BlockRef<NiObject>()}, V(20, 0, 0, 5));
    {
        CaptureOut out;
        std::vector<BlockRef<NiObject>> scene;
        EXPECT_EQ(names(ReadModelRoots(path, &scene)), std::vector<std::string>{"a"});
        EXPECT_EQ(names(scene), std::vector<std::string>{"a"});
    }
    // A footer that names no scene-graph object: the scene root is the one
    // the blocks give, the file's roots what it names.
    VornikTest::WriteRootsFile(path, {a, c}, {text}, V(20, 0, 0, 5));
    {
        CaptureOut out;
        std::vector<BlockRef<NiObject>> scene;
        EXPECT_EQ(names(ReadModelRoots(path, &scene)), std::vector<std::string>{"NiStringExtraData"});
        EXPECT_EQ(names(scene), std::vector<std::string>{"a"});
    }
    std::remove(path.c_str());
}

} // namespace
