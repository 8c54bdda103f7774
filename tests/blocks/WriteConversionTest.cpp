// Writing a tree at another version than it was read or built for: links
// move to where that version keeps them, lists its layout lacks are padded,
// and what the reader would refuse or what would be lost is refused before
// anything is written. The trees of several roots are written as one file
// that reads back with every root.
#include "blocks/anim/KeyedData.h"
#include "blocks/anim/LightControllers.h"
#include "blocks/anim/NiGeomMorpherController.h"
#include "blocks/anim/NiInterpolators.h"
#include "blocks/anim/NiTransformController.h"
#include "blocks/anim/NiMorphData.h"
#include "blocks/particles/NiParticlesData.h"
#include "blocks/particles/PSysControllers.h"
#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiSkinInstance.h"
#include "blocks/scene/NiTriShape.h"
#include "blocks/scene/NiTriShapeData.h"
#include "blocks/scene/NiValueExtraData.h"
#include "core/NifFile.h"
#include "support/ByteBuilder.h"
#include "support/RootsFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace Vornik;

namespace {

BlockRef<NiObject> Through(const BlockRef<NiObject>& root, FileVersion v) {
    OutStream out;
    WriteStream(out, root, v, 0);
    InStream in(out.Take());
    return ReadWrittenTree(in);
}

std::string Bytes(const BlockRef<NiObject>& root, FileVersion v) {
    OutStream out;
    WriteStream(out, root, v, 0);
    return out.Take();
}

BlockRef<NiStringExtraData> Text(const std::string& s) {
    BlockRef<NiStringExtraData> e(new NiStringExtraData);
    e->SetData(s);
    return e;
}

std::vector<std::string> Texts(const NiObjectNET& owner) {
    std::vector<std::string> texts;
    for (const auto& e : owner.GetExtraData())
        if (auto text = CastBlock<NiStringExtraData>(e.Get())) texts.push_back(text->GetData());
    return texts;
}

using Roots = std::vector<BlockRef<NiObject>>;

// The write refuses with the message, and neither the stream nor any tree
// changes. One root is written through the form for one tree.
void ExpectRefused(const Roots& roots, FileVersion v, const std::string& message) {
    std::vector<std::string> before;
    for (const auto& root : roots)
        before.push_back(root ? root->AsText(true) : "");
    OutStream out;
    out.WriteBytes("kept", 4);
    try {
        if (roots.size() == 1)
            WriteStream(out, roots[0], v, 0);
        else
            WriteStream(out, roots, v, 0);
        ADD_FAILURE() << "written";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), message);
    }
    EXPECT_EQ(out.str(), "kept");
    for (size_t i = 0; i < roots.size(); ++i)
        EXPECT_EQ(roots[i] ? roots[i]->AsText(true) : "", before[i]) << i;
}

// Extra data written at a version of the other form reads back complete and
// in order, and the tree written keeps its own form: written again at its
// own version it gives the same bytes.
TEST(WriteConversion, ExtraDataTakesTheFormOfTheVersionWritten) {
    struct Case {
        FileVersion built, written;
    } cases[] = {
        {V(20, 0, 0, 5), V(4, 0, 0, 2)},
        {V(20, 0, 0, 5), V(4, 2, 2, 0)},
        {V(4, 0, 0, 2), V(10, 0, 1, 0)},
        {V(4, 0, 0, 2), V(20, 0, 0, 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.built << " written at " << c.written);
        BlockRef<NiNode> root(new NiNode);
        BlockRef<NiNode> child(new NiNode);
        root->AddChild(child);
        // AddExtraData pushes onto the front of an old chain.
        const bool chain = c.built < V(10, 0, 1, 0);
        for (const char* s : chain ? std::vector<const char*>{"c", "b", "a"}
                                   : std::vector<const char*>{"a", "b", "c"})
            root->AddExtraData(Text(s), c.built);
        child->AddExtraData(Text("d"), c.built);
        const std::string before = Bytes(root, c.built);

        auto copy = CastBlock<NiNode>(Through(root, c.written).Get());
        ASSERT_TRUE(copy);
        EXPECT_EQ(Texts(*copy), (std::vector<std::string>{"a", "b", "c"}));
        ASSERT_EQ(copy->GetChildren().size(), 1u);
        EXPECT_EQ(Texts(*CastBlock<NiNode>(copy->GetChildren()[0].Get())),
                  std::vector<std::string>{"d"});
        EXPECT_EQ(Bytes(root, c.built), before);
        EXPECT_EQ(Texts(*root), (std::vector<std::string>{"a", "b", "c"}));
    }
}

// A node that holds extra data of both forms writes them as one sequence:
// the list's entries, then the chain.
TEST(WriteConversion, BothFormsOfOneNodeBecomeOne) {
    BlockRef<NiNode> root(new NiNode);
    root->AddExtraData(Text("chained"), V(4, 0, 0, 2));
    root->AddExtraData(Text("listed"), V(20, 0, 0, 5));
    for (FileVersion v : {V(4, 0, 0, 2), V(20, 0, 0, 5)}) {
        auto copy = CastBlock<NiNode>(Through(root, v).Get());
        ASSERT_TRUE(copy);
        EXPECT_EQ(Texts(*copy), (std::vector<std::string>{"listed", "chained"})) << std::hex << v;
    }
}

// A skin partition moves between the skin data (up to 10.1.0.0) and the
// skin instance (from 10.2.0.0).
TEST(WriteConversion, SkinPartitionGoesWhereTheVersionKeepsIt) {
    for (bool inInstance : {true, false}) {
        SCOPED_TRACE(inInstance ? "held by the instance" : "held by the data");
        BlockRef<NiSkinInstance> skin(new NiSkinInstance);
        BlockRef<NiSkinData> data(new NiSkinData);
        BlockRef<NiSkinPartition> partition(new NiSkinPartition);
        skin->SetSkinData(data);
        if (inInstance)
            skin->SetSkinPartition(partition);
        else
            data->SetSkinPartition(partition);
        for (FileVersion v : {V(4, 0, 0, 2), V(10, 1, 0, 0), V(10, 2, 0, 0), V(20, 0, 0, 5)}) {
            auto copy = CastBlock<NiSkinInstance>(Through(skin, v).Get());
            ASSERT_TRUE(copy && copy->GetSkinData()) << std::hex << v;
            const BlockRef<NiSkinPartition> kept = v >= V(10, 2, 0, 0)
                                                       ? copy->GetSkinPartition()
                                                       : copy->GetSkinData()->GetSkinPartition();
            EXPECT_TRUE(kept) << std::hex << v;
        }
        // The tree keeps the place it had.
        EXPECT_EQ(skin->GetSkinPartition().Get(), inInstance ? partition.Get() : nullptr);
        EXPECT_EQ(data->GetSkinPartition().Get(), inInstance ? nullptr : partition.Get());
    }
}

// A link the version does not store is refused when set, even where another
// link the version stores holds the same block, so that the block itself
// would be written: its holder would still lose it. Morph controllers store
// their interpolators from 10.1.0.106, transform controllers from 10.2.0.0.
TEST(WriteConversion, ALinkTheVersionDoesNotStoreIsRefusedWhereverItsTargetStands) {
    BlockRef<NiNode> root(new NiNode);
    BlockRef<NiTransformInterpolator> shared(new NiTransformInterpolator);
    BlockRef<NiGeomMorpherController> morph(new NiGeomMorpherController);
    morph->SetInterpolators({shared});
    BlockRef<NiTransformController> transform(new NiTransformController);
    transform->SetInterpolator(shared);
    root->AddController(morph);
    root->AddController(transform);
    ExpectRefused({root}, V(10, 1, 0, 106),
                  "Cannot write block 1 (NiTransformController) at version 10.1.0.106: files of "
                  "that version do not store its \"Interpolator\", so its link to block 3 "
                  "(NiTransformInterpolator) would be lost.");
    const auto copy = CastBlock<NiNode>(Through(root, V(10, 2, 0, 0)));
    ASSERT_TRUE(copy);
    const auto controllers = copy->GetControllers();
    ASSERT_EQ(controllers.size(), 2u);
    const auto transformBack = CastBlock<NiTransformController>(controllers.front());
    const auto morphBack = CastBlock<NiGeomMorpherController>(controllers.back());
    ASSERT_TRUE(transformBack && morphBack);
    ASSERT_TRUE(transformBack->GetInterpolator());
    EXPECT_EQ(morphBack->GetInterpolators(),
              std::vector<BlockRef<NiInterpolator>>{transformBack->GetInterpolator()});
}

// Each refusal names its reason, and neither the stream nor the tree changes.
TEST(WriteConversion, RefusesBeforeWritingWhatWouldNotReadBackOrWouldBeLost) {
    using Build = std::function<BlockRef<NiObject>()>;
    auto withExtra = [](std::vector<BlockRef<NiExtraData>> first,
                        std::vector<BlockRef<NiExtraData>> second) {
        BlockRef<NiNode> root(new NiNode), child(new NiNode);
        root->AddChild(child);
        for (auto& e : first)
            root->AddExtraData(e, V(20, 0, 0, 5));
        for (auto& e : second)
            child->AddExtraData(e, V(20, 0, 0, 5));
        return BlockRef<NiObject>(root);
    };
    struct Case {
        const char* what;
        Build build;
        FileVersion v;
        std::string message;
    } cases[] = {
        {"a class name old files cannot hold",
         [] {
             BlockRef<NiNode> root(new NiNode);
             root->AddExtraData(BlockRef<NiExtraData>(new BSXFlags), V(20, 0, 0, 5));
             return BlockRef<NiObject>(root);
         },
         V(4, 0, 0, 2),
         "Cannot write a block of class BSXFlags at version 4.0.0.2: files before 5.0.0.1 name "
         "each block in "
         "place, and their reader takes only names of 6 to 30 characters beginning with Ni, Ro or "
         "Av."},
        {"a class name of 31 characters",
         [] { return BlockRef<NiObject>(new NiPSysEmitterDeclinationVarCtlr); }, V(4, 2, 2, 0),
         "Cannot write a block of class NiPSysEmitterDeclinationVarCtlr at version 4.2.2.0: files "
         "before 5.0.0.1 "
         "name each block in place, and their reader takes only names of 6 to 30 characters "
         "beginning with Ni, "
         "Ro or Av."},
        {"an abstract class", [] { return BlockRef<NiObject>(new NiAVObject); }, V(20, 0, 0, 5),
         "Cannot write a block of the abstract class NiAVObject: a file cannot name it, so it "
         "would not read "
         "back."},
        {"a version without a block type list", [] { return BlockRef<NiObject>(new NiNode); },
         V(10, 0, 0, 0),
         "Cannot write a file of version 10.0.0.0: files of that version name their blocks through "
         "a type list "
         "their header does not hold, so the file would not read back."},
        {"a link the version does not store",
         [] {
             BlockRef<NiNode> root(new NiNode);
             BlockRef<NiLightColorController> controller(new NiLightColorController);
             controller->SetData(BlockRef<NiPosData>(new NiPosData));
             root->AddController(controller);
             return BlockRef<NiObject>(root);
         },
         V(20, 0, 0, 5),
         "Cannot write block 1 (NiLightColorController) at version 20.0.0.5: files of that version "
         "do not store its \"Data\", so its link to block 2 (NiPosData) would be lost."},
        {"keys the version does not store",
         [] {
             BlockRef<NiMorphData> morphs(new NiMorphData);
             morphs->SetMorphCount(1);
             morphs->SetMorphKeys(0, {AnimKey<float>{0.5f, 1.0f}});
             return BlockRef<NiObject>(morphs);
         },
         V(20, 0, 0, 5),
         "Cannot write \"Morph Keys\" at version 20.0.0.5: files of that version do not store it, "
         "so its 1 entry "
         "would be lost."},
        {"a string longer than the reader takes",
         [] {
             BlockRef<NiNode> root(new NiNode);
             root->SetName(std::string(10001, 'n'));
             return BlockRef<NiObject>(root);
         },
         V(20, 0, 0, 5),
         "Cannot write a string of 10001 characters: files hold at most 10000 in one string."},
        {"an entry with two successors in old chains",
         [&] {
             BlockRef<NiExtraData> shared = Text("x");
             return withExtra({shared, Text("y")}, {shared, Text("z")});
         },
         V(4, 0, 0, 2),
         "Cannot write the extra data of NiNode \"\" at version 4.0.0.2: files before 10.0.1.0 "
         "chain each extra "
         "data to the next, and NiStringExtraData \"\" would need two different successors."},
        {"an entry listed twice",
         [&] {
             BlockRef<NiExtraData> twice = Text("x");
             return withExtra({twice, twice}, {});
         },
         V(4, 0, 0, 2),
         "Cannot write the extra data of NiNode \"\" at version 4.0.0.2: files before 10.0.1.0 "
         "chain each extra "
         "data to the next, and NiStringExtraData \"\" stands twice among them."},
        {"extra data at a version that stores none", [&] { return withExtra({Text("x")}, {}); },
         V(4, 2, 3, 0),
         "Cannot write the extra data of NiNode \"\" at version 4.2.3.0: files after 4.2.2.0 and "
         "before 10.0.1.0 "
         "store no extra data."},
        {"a skin partition at a version that stores none",
         [] {
             BlockRef<NiSkinInstance> skin(new NiSkinInstance);
             skin->SetSkinData(BlockRef<NiSkinData>(new NiSkinData));
             skin->SetSkinPartition(BlockRef<NiSkinPartition>(new NiSkinPartition));
             return BlockRef<NiObject>(skin);
         },
         V(10, 1, 0, 106),
         "Cannot write a skin partition at version 10.1.0.106: files after 10.1.0.0 and before "
         "10.2.0.0 store "
         "none."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefused({c.build()}, c.v, c.message);
    }

    // No file is created for a refused write.
    const std::string file = testing::TempDir() + "refused.nif";
    std::filesystem::remove(file);
    EXPECT_THROW(WriteModelFile(file, cases[0].build(), V(4, 0, 0, 2), 0), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(file));
}

// Per-particle lists that only some versions store are written as defaults,
// one per particle, at a version that stores them when the block was read
// without them; copies to such versions work alike.
TEST(WriteConversion, ParticleListsAVersionLacksAreFilledWithDefaults) {
    BlockRef<NiPSysData> data(new NiPSysData);
    data->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    BlockRef<NiObject> current = data;
    for (FileVersion v :
         {V(20, 0, 0, 5), V(10, 2, 0, 0), V(20, 0, 0, 4), V(10, 1, 0, 0), V(20, 0, 0, 5)}) {
        SCOPED_TRACE(testing::Message() << std::hex << v);
        current = Through(current, v);
        auto read = CastBlock<NiPSysData>(current.Get());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->GetVertices().size(), 3u);
        auto clone = CastBlock<NiPSysData>(
            read->Clone(v < V(20, 0, 0, 4) ? V(20, 0, 0, 5) : V(10, 2, 0, 0), 0).Get());
        ASSERT_TRUE(clone);
        EXPECT_EQ(clone->GetVertices().size(), 3u);
    }
    const std::string listing =
        CastBlock<NiPSysData>(Through(data, V(10, 2, 0, 0)).Get())->AsText(true);
    EXPECT_NE(listing.find("Unknown Floats 4[2][9]:  0\n"), std::string::npos) << listing;
}

// Files whose footer names several roots: written with every root, at the
// file's own version and at others, they read back with every root in order
// and all that the roots hold; the exact rewrite keeps the file.
BlockRef<NiNode> Node(const std::string& name) {
    BlockRef<NiNode> node(new NiNode);
    node->SetName(name);
    return node;
}

std::string NameOf(const BlockRef<NiObject>& block) {
    auto named = CastBlock<NiObjectNET>(block.Get());
    return named ? named->GetName() : "(" + block->TypeObject().Name() + ")";
}

NiTriShape* ShapeUnder(const BlockRef<NiObject>& root) {
    for (NiObject* block : ReachableBlocks(root.Get()))
        if (auto shape = CastBlock<NiTriShape>(block)) return shape.Get();
    return nullptr;
}

// Three trees: a holds a bone and a shape, b a shape with a's data, skinned
// to a's bone (links from b's tree into a's), c extra data, the last entry
// of which a holds too.
Roots ThreeTrees() {
    BlockRef<NiNode> a = Node("a"), b = Node("b"), c = Node("c"), bone = Node("bone");
    BlockRef<NiTriShapeData> data(new NiTriShapeData);
    data->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    data->SetTriangles({{0, 1, 2}});
    BlockRef<NiTriShape> inA(new NiTriShape), inB(new NiTriShape);
    inA->SetName("shape a");
    inB->SetName("shape b");
    inA->SetData(data);
    inB->SetData(data);
    a->AddChild(bone);
    a->AddChild(inA);
    b->AddChild(inB);
    inB->BindSkin(a, {bone});
    inB->GetSkinInstance()->GetSkinData()->SetBoneWeights(0, {{0, 1.0f}, {2, 0.5f}});
    BlockRef<NiStringExtraData> shared = Text("shared");
    a->AddExtraData(shared, V(20, 0, 0, 5));
    c->AddExtraData(Text("c only"), V(20, 0, 0, 5));
    c->AddExtraData(shared, V(20, 0, 0, 5));
    return {a, b, c};
}

// What ThreeTrees holds, as read back.
void ExpectThreeTrees(const Roots& roots) {
    ASSERT_EQ(roots.size(), 3u);
    EXPECT_EQ(NameOf(roots[0]), "a");
    EXPECT_EQ(NameOf(roots[1]), "b");
    EXPECT_EQ(NameOf(roots[2]), "c");
    NiTriShape* inA = ShapeUnder(roots[0]);
    NiTriShape* inB = ShapeUnder(roots[1]);
    ASSERT_TRUE(inA && inB);
    EXPECT_EQ(inB->GetName(), "shape b");
    // One data block for both shapes.
    ASSERT_TRUE(inA->GetData());
    EXPECT_EQ(inA->GetData().Get(), inB->GetData().Get());
    EXPECT_EQ(inA->GetData()->GetVertices().size(), 3u);
    EXPECT_EQ(CastBlock<NiTriShapeData>(inA->GetData().Get())->GetTriangles().size(), 1u);
    const BlockRef<NiSkinInstance> skin = inB->GetSkinInstance();
    ASSERT_TRUE(skin);
    EXPECT_EQ(skin->GetSkeletonRootPointer(), roots[0].Get());
    ASSERT_EQ(skin->GetBoneCount(), 1);
    ASSERT_TRUE(skin->GetBonePointers()[0]);
    EXPECT_EQ(skin->GetBonePointers()[0]->GetName(), "bone");
    EXPECT_EQ(skin->GetSkinData()->GetBoneWeights(0).size(), 2u);
    auto& a = static_cast<NiObjectNET&>(*roots[0]);
    auto& c = static_cast<NiObjectNET&>(*roots[2]);
    EXPECT_EQ(Texts(a), std::vector<std::string>{"shared"});
    EXPECT_EQ(Texts(c), (std::vector<std::string>{"c only", "shared"}));
    EXPECT_EQ(a.GetExtraData().front().Get(), c.GetExtraData().back().Get());
}

std::string Written(const Roots& roots, FileVersion v) {
    OutStream out;
    WriteStream(out, roots, v, 0);
    return out.Take();
}

// The read silently: the reader prints the file name.
Roots ReadRoots(const std::string& path) {
    std::ostringstream sink;
    std::streambuf* saved = std::cout.rdbuf(sink.rdbuf());
    Roots roots = ReadModelRoots(path);
    std::cout.rdbuf(saved);
    return roots;
}

std::string FileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(MultiRootWrite, EveryRootReadsBackInOrderWithAllItHolds) {
    const std::string path = testing::TempDir() + "three-roots.nif";
    {
        // As real files have it: an empty entry among the roots, and a block
        // no root reaches.
        const Roots trees = ThreeTrees();
        VornikTest::WriteRootsFile(path, {trees[0], trees[1], trees[2], Text("left over")},
                                   {trees[0], BlockRef<NiObject>(), trees[1], trees[2]},
                                   V(20, 0, 0, 5));
    }
    const std::string original = FileBytes(path);
    // The entry of none keeps its place among the roots.
    const Roots read = ReadRoots(path);
    ASSERT_EQ(read.size(), 4u);
    EXPECT_FALSE(read[1]);
    const Roots roots{read[0], read[2], read[3]};
    ExpectThreeTrees(roots);

    // The exact rewrite gives the file back, the empty entry and the block
    // no root reaches included.
    {
        InStream in(original);
        FileHeader header;
        FileFooter footer;
        const ObjectList blocks = ReadBlocksFromStream(in, &header, &footer);
        OutStream out;
        WriteBlocksToStream(out, header, blocks, footer.rootIndices);
        EXPECT_EQ(out.str(), original);
    }

    // The file's own version, the other extra-data form and the oldest.
    for (FileVersion v : {V(20, 0, 0, 5), V(10, 0, 1, 0), V(4, 0, 0, 2)}) {
        SCOPED_TRACE(VersionText(v));
        const std::string bytes = Written(roots, v);
        InStream in(bytes);
        FileFooter footer;
        const ObjectList blocks = ReadBlocksFromStream(in, nullptr, &footer);
        // Every block the roots reach, once: a's 5, b's 4 and c's 2; the
        // footer names each root, a first.
        EXPECT_EQ(blocks.size(), 11u);
        EXPECT_EQ(footer.rootIndices, (std::vector<uint32_t>{0, 5, 9}));
        InStream again(bytes);
        const Roots back = ReadStreamRoots(again);
        ExpectThreeTrees(back);
        // What was read back writes the same bytes.
        EXPECT_EQ(Written(back, v), bytes);
        // The readers of one tree take the first root's.
        InStream one(bytes);
        const BlockRef<NiObject> first = ReadWrittenTree(one);
        EXPECT_EQ(NameOf(first), "a");
        EXPECT_EQ(ReachableBlocks(first.Get()).size(), 5u);
    }

    // An empty root is written as none; the file and its roots are the same.
    const Roots withEmpty{roots[0], BlockRef<NiObject>(), roots[1], roots[2]};
    OutStream out;
    WriteStream(out, withEmpty, V(20, 0, 0, 5), 0);
    const std::string bytes = out.Take();
    EXPECT_EQ(bytes.substr(bytes.size() - 20),
              VornikTest::Bytes().u32(4).u32(0).u32(0xFFFFFFFF).u32(5).u32(9).str());
    WriteModelFile(path, withEmpty, V(20, 0, 0, 5), 0);
    const Roots again = ReadRoots(path);
    ASSERT_EQ(again.size(), 4u);
    EXPECT_FALSE(again[1]);
    ExpectThreeTrees({again[0], again[2], again[3]});
    std::filesystem::remove(path);
}

// What one tree's write refuses is refused for several, and what only
// several trees together show.
TEST(MultiRootWrite, RefusesBeforeWritingWhatWouldNotReadBackOrWouldBeLost) {
    struct Case {
        const char* what;
        std::function<Roots()> build;
        FileVersion v;
        std::string message;
    } cases[] = {
        {"a version without a block type list",
         [] {
             return Roots{Node("a"), Node("b")};
         },
         V(10, 0, 0, 0),
         "Cannot write a file of version 10.0.0.0: files of that version name their blocks through "
         "a type list their header does not hold, so the file would not read back."},
        {"a link the version does not store, in the second tree",
         [] {
             BlockRef<NiNode> b = Node("b");
             BlockRef<NiLightColorController> controller(new NiLightColorController);
             controller->SetData(BlockRef<NiPosData>(new NiPosData));
             b->AddController(controller);
             return Roots{Node("a"), b};
         },
         V(20, 0, 0, 5),
         "Cannot write block 2 (NiLightColorController) at version 20.0.0.5: files of that version "
         "do not store its \"Data\", so its link to block 3 (NiPosData) would be lost."},
        {"an abstract class as the third root",
         [] {
             return Roots{Node("a"), Node("b"), BlockRef<NiObject>(new NiAVObject)};
         },
         V(20, 0, 0, 5),
         "Cannot write a block of the abstract class NiAVObject: a file cannot name it, so it "
         "would not read back."},
        // Only a walk over both trees at once sees that the shared entry
        // would need two successors in the chain form.
        {"extra data two trees share, with two successors",
         [] {
             BlockRef<NiNode> a = Node("a"), c = Node("c");
             BlockRef<NiStringExtraData> shared = Text("shared");
             a->AddExtraData(shared, V(20, 0, 0, 5));
             c->AddExtraData(shared, V(20, 0, 0, 5));
             c->AddExtraData(Text("after"), V(20, 0, 0, 5));
             return Roots{a, c};
         },
         V(4, 0, 0, 2),
         "Cannot write the extra data of NiNode \"c\" at version 4.0.0.2: files before 10.0.1.0 "
         "chain each extra data to the next, and NiStringExtraData \"\" would need two different "
         "successors."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefused(c.build(), c.v, c.message);
    }

    // No file is created for a refused write.
    const std::string file = testing::TempDir() + "refused-roots.nif";
    std::filesystem::remove(file);
    EXPECT_THROW(WriteModelFile(file, cases[0].build(), V(10, 0, 0, 0), 0), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(file));
}

} // namespace
