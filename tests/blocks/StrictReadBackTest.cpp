// Files written at another version than their blocks were read from, read
// back as other readers read them (tests/support/StrictRead.h): every flag
// before data agrees with it, and every block hangs from the footer's roots.
#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiSkinData.h"
#include "blocks/scene/NiSkinInstance.h"
#include "blocks/scene/NiTriShape.h"
#include "blocks/scene/NiTriShapeData.h"
#include "core/NifFile.h"
#include "support/RootsFile.h"
#include "support/StrictRead.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Vornik;

namespace {

std::string Written(const std::vector<BlockRef<NiObject>>& roots, FileVersion v) {
    OutStream out;
    WriteStream(out, roots, v, 0);
    return out.Take();
}

// The roots of the file the trees make when written at `from` and read back:
// what a conversion starts from.
std::vector<BlockRef<NiObject>> ReadFrom(const BlockRef<NiObject>& root, FileVersion from) {
    InStream in(Written({root}, from));
    return ReadStreamRoots(in);
}

BlockRef<NiTriShapeData> DataOf(const BlockRef<NiObject>& root, size_t child) {
    auto node = CastBlock<NiNode>(root);
    if (!node || node->GetChildren().size() <= child) return {};
    auto shape = CastBlock<NiTriShape>(node->GetChildren()[child]);
    return shape ? CastBlock<NiTriShapeData>(shape->GetData()) : BlockRef<NiTriShapeData>();
}

const std::vector<UVCoord> kUVs{{0, 0}, {1, 0}, {0, 1}};

// A node holding one triangle with a UV set.
BlockRef<NiNode> Geometry() {
    BlockRef<NiTriShapeData> data(new NiTriShapeData);
    data->SetVertices({Float3(0, 0, 0), Float3(2, 0, 0), Float3(0, 4, 0)});
    data->SetTriangles({Triangle(0, 1, 2)});
    data->SetUVSetCount(1);
    data->SetUVSet(0, kUVs);
    BlockRef<NiTriShape> shape(new NiTriShape);
    shape->SetData(data);
    BlockRef<NiNode> root(new NiNode);
    root->AddChild(shape);
    return root;
}

// Bip01 -> Bone and a mesh skinned to both, two weights on each bone.
BlockRef<NiNode> Skinned() {
    BlockRef<NiNode> root = Geometry();
    BlockRef<NiNode> bip(new NiNode), bone(new NiNode);
    bip->SetName("Bip01");
    bone->SetName("Bone");
    bone->SetLocalTranslation(Float3(0, 0, 5));
    root->AddChild(bip);
    bip->AddChild(bone);
    auto shape = CastBlock<NiTriShape>(root->GetChildren()[0]);
    shape->BindSkin(root, {bip, bone});
    auto skin = shape->GetSkinInstance()->GetSkinData();
    skin->SetBoneWeights(0, {SkinWeight{0, 1.0f}, SkinWeight{1, 0.5f}});
    skin->SetBoneWeights(1, {SkinWeight{1, 0.5f}, SkinWeight{2, 1.0f}});
    return root;
}

TEST(StrictReadBack, GeometryOfANewerFileWrittenAt4002KeepsItsUVSets) {
    const auto roots = ReadFrom(Geometry(), V(20, 0, 0, 5));
    ASSERT_EQ(roots.size(), 1u);
    for (FileVersion v : {V(4, 0, 0, 2), V(4, 1, 0, 12)}) {
        SCOPED_TRACE(testing::Message() << std::hex << v);
        const StrictRead::Result strict = StrictRead::Read(Written(roots, v));
        ASSERT_EQ(strict.problem, "");
        ASSERT_EQ(strict.roots.size(), 1u);
        auto data = DataOf(strict.roots[0], 0);
        ASSERT_TRUE(data);
        ASSERT_EQ(data->GetUVSetCount(), 1);
        const auto uvs = data->GetUVSet(0);
        ASSERT_EQ(uvs.size(), kUVs.size());
        for (size_t i = 0; i < uvs.size(); ++i)
            EXPECT_TRUE(uvs[i].u == kUVs[i].u && uvs[i].v == kUVs[i].v) << i;
        EXPECT_EQ(data->GetTriangles().size(), 1u);
    }
}

TEST(StrictReadBack, ASkinOf4002WrittenAtNewerVersionsKeepsItsWeights) {
    const auto roots = ReadFrom(Skinned(), V(4, 0, 0, 2));
    ASSERT_EQ(roots.size(), 1u);
    for (FileVersion v : {V(4, 2, 0, 2), V(4, 2, 1, 0), V(10, 0, 1, 0), V(20, 0, 0, 5)}) {
        SCOPED_TRACE(testing::Message() << std::hex << v);
        const StrictRead::Result strict = StrictRead::Read(Written(roots, v));
        ASSERT_EQ(strict.problem, "");
        ASSERT_EQ(strict.roots.size(), 1u);
        auto node = CastBlock<NiNode>(strict.roots[0]);
        ASSERT_TRUE(node);
        auto shape = CastBlock<NiTriShape>(node->GetChildren()[0]);
        ASSERT_TRUE(shape && shape->GetSkinInstance());
        auto skin = shape->GetSkinInstance()->GetSkinData();
        ASSERT_TRUE(skin);
        ASSERT_EQ(skin->GetBoneCount(), 2);
        const auto weights = skin->GetBoneWeights(1);
        ASSERT_EQ(weights.size(), 2u);
        EXPECT_EQ(weights[1].index, 2);
        EXPECT_EQ(weights[1].weight, 1.0f);
    }
}

// A block that no link of the file names is one no reader attaches to the
// scene, though the file reads.
TEST(StrictReadBack, ABlockNoLinkReachesIsAProblem) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "vornik-strict-unreached.nif").string();
    BlockRef<NiObject> root = Geometry();
    BlockRef<NiObject> stray(new NiNode);
    const auto problem = [&](const std::vector<BlockRef<NiObject>>& footer) {
        VornikTest::WriteRootsFile(path, {root, stray}, footer, V(20, 0, 0, 5));
        std::stringstream bytes;
        bytes << std::ifstream(path, std::ios::binary).rdbuf();
        std::filesystem::remove(path);
        return StrictRead::Read(bytes.str()).problem;
    };
    EXPECT_EQ(problem({root}), "no link reaches 1 NiNode from the roots");
    EXPECT_EQ(problem({root, stray}), "");
}

} // namespace
