// Writing a tree at another version than it was read or built for: links
// move to where that version keeps them, lists its layout lacks are padded,
// and what the reader would refuse or what would be lost is refused before
// anything is written.
#include "blocks/anim/KeyedData.h"
#include "blocks/anim/LightControllers.h"
#include "blocks/anim/NiMorphData.h"
#include "blocks/particles/NiParticlesData.h"
#include "blocks/particles/PSysControllers.h"
#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiSkinInstance.h"
#include "blocks/scene/NiValueExtraData.h"
#include "core/NifFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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
         "Cannot write block 2 (NiPosData) at version 20.0.0.5: files of that version do not store "
         "the link "
         "through which block 1 (NiLightColorController) holds it, so it would be lost."},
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
        BlockRef<NiObject> root = c.build();
        const std::string before = root->AsText(true);
        OutStream out;
        out.WriteBytes("kept", 4);
        try {
            WriteStream(out, root, c.v, 0);
            ADD_FAILURE() << "written";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), c.message);
        }
        EXPECT_EQ(out.str(), "kept");
        EXPECT_EQ(root->AsText(true), before);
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

} // namespace
