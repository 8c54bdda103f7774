// A file's footer through a read and a write at its own and another
// version: the written file names, as its bytes have it, what the
// original's footer names (every root, of any class, in order, each with
// the blocks under it), every block is written once, and a KF file's
// footer names its sequence.
#include "blocks/anim/NiControllerSequence.h"
#include "blocks/anim/NiInterpolators.h"
#include "blocks/anim/NiKeyframeController.h"
#include "blocks/anim/NiKeyframeData.h"
#include "blocks/anim/NiSequenceStreamHelper.h"
#include "blocks/anim/NiTextKeyExtraData.h"
#include "blocks/anim/NiTransformController.h"
#include "blocks/collision/ConvexShapes.h"
#include "blocks/scene/NiMaterialProperty.h"
#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiTriShape.h"
#include "blocks/scene/NiTriShapeData.h"
#include "blocks/scene/NiValueExtraData.h"
#include "core/NifFile.h"
#include "corpus/FooterCheck.h"
#include "support/ByteBuilder.h"
#include "support/RootsFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace Vornik;

namespace {

using Roots = std::vector<BlockRef<NiObject>>;

BlockRef<NiTextKeyExtraData> TextKeys(const std::string& text, FileVersion v) {
    BlockRef<NiTextKeyExtraData> keys(new NiTextKeyExtraData);
    AnimKey<std::string> key;
    key.data = text;
    keys->SetKeys({key});
    // Text keys carry a name only in the list form's files.
    if (v >= V(10, 0, 1, 0)) keys->SetName(text);
    return keys;
}

// The KF file of older games: a stream helper with the text keys and a
// node's name as extra data, and that node's keyframe controller.
BlockRef<NiObject> StreamHelperKf(FileVersion v) {
    BlockRef<NiSequenceStreamHelper> helper(new NiSequenceStreamHelper);
    helper->AddExtraData(TextKeys("start", v), v);
    BlockRef<NiStringExtraData> name(new NiStringExtraData);
    name->SetData("Bip01");
    helper->AddExtraData(name, v);
    BlockRef<NiKeyframeController> controller(new NiKeyframeController);
    BlockRef<NiKeyframeData> data(new NiKeyframeData);
    AnimKey<Float3> key;
    key.time = 1;
    key.data = Float3(1, 2, 3);
    data->SetTranslationType(KeyType::LINEAR_KEY);
    data->SetTranslationKeys({key});
    controller->SetData(data);
    helper->AddController(controller);
    return helper;
}

// The KF file of newer games: a sequence with its text keys and a record
// for a node's interpolator, named through a string palette.
BlockRef<NiObject> SequenceKf(const std::string& node, FileVersion v) {
    BlockRef<NiControllerSequence> sequence(new NiControllerSequence);
    sequence->SetTextKey(TextKeys(node + " start", v));
    BlockRef<NiNode> target(new NiNode);
    target->SetName(node);
    BlockRef<NiTransformController> controller(new NiTransformController);
    BlockRef<NiTransformInterpolator> interpolator(new NiTransformInterpolator);
    interpolator->SetData(BlockRef<NiTransformData>(new NiTransformData));
    controller->SetInterpolator(interpolator);
    target->AddController(controller);
    sequence->AddInterpolator(controller, 30);
    return sequence;
}

struct Model {
    BlockRef<NiNode> root, inner;
    BlockRef<NiTriShape> shape;
    BlockRef<NiMaterialProperty> material;
};

// A node with a node below it that holds a shape with its data and a
// property.
Model SmallModel() {
    Model m{BlockRef<NiNode>(new NiNode), BlockRef<NiNode>(new NiNode),
            BlockRef<NiTriShape>(new NiTriShape), BlockRef<NiMaterialProperty>(new NiMaterialProperty)};
    m.root->SetName("Scene Root");
    m.inner->SetName("Inner");
    m.shape->SetName("Shape");
    BlockRef<NiTriShapeData> data(new NiTriShapeData);
    data->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    data->SetTriangles({{0, 1, 2}});
    m.shape->SetData(data);
    m.shape->AddProperty(m.material);
    m.inner->AddChild(m.shape);
    m.root->AddChild(m.inner);
    return m;
}

std::string FileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

struct Case {
    const char* what;
    FileVersion own, other;
    // The trees of the file and the roots its footer names.
    std::function<std::pair<Roots, Roots>(FileVersion)> build;
    bool kf;
};

TEST(FooterRoots, AReadAndAWriteNameWhatTheFileNames) {
    const Case cases[] = {
        {"a KF of a stream helper", V(4, 0, 0, 2), V(10, 0, 1, 0),
         [](FileVersion v) {
             BlockRef<NiObject> kf = StreamHelperKf(v);
             return std::pair<Roots, Roots>{{kf}, {kf}};
         },
         true},
        {"a KF of a sequence", V(20, 0, 0, 4), V(10, 2, 0, 0),
         [](FileVersion v) {
             BlockRef<NiObject> kf = SequenceKf("Bip01", v);
             return std::pair<Roots, Roots>{{kf}, {kf}};
         },
         true},
        {"a KF of two sequences", V(20, 0, 0, 4), V(20, 0, 0, 5),
         [](FileVersion v) {
             BlockRef<NiObject> walk = SequenceKf("Walk", v), run = SequenceKf("Run", v);
             return std::pair<Roots, Roots>{{walk, run}, {walk, run}};
         },
         true},
        {"a model whose footer names a property and a data block beside its node", V(20, 0, 0, 5),
         V(4, 0, 0, 2),
         [](FileVersion) {
             const Model m = SmallModel();
             return std::pair<Roots, Roots>{
                 {m.root}, {m.root, m.material, BlockRef<NiObject>(m.shape->GetData().Get())}};
         },
         false},
        {"a root inside another root's tree, named first, and none", V(4, 0, 0, 2), V(20, 0, 0, 5),
         [](FileVersion) {
             const Model m = SmallModel();
             return std::pair<Roots, Roots>{{m.root}, {m.inner, BlockRef<NiObject>(), m.root}};
         },
         false},
    };
    const std::string path = testing::TempDir() + "footer-roots.nif";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [trees, named] = c.build(c.own);
        VornikTest::WriteRootsFile(path, trees, named, c.own);
        const std::string original = FileBytes(path);
        const FooterCheck::Footer expected = FooterCheck::ReadFooter(original);
        ASSERT_EQ(expected.problem, "");
        ASSERT_EQ(expected.roots.size(), named.size());
        const uint32_t blocks = FooterCheck::ReadHeaderClasses(original).blocks;

        InStream in(original);
        const Roots roots = ReadStreamRoots(in);
        ASSERT_EQ(roots.size(), named.size());
        for (FileVersion v : {c.own, c.other}) {
            SCOPED_TRACE(VersionText(v));
            OutStream out;
            WriteStream(out, roots, v, 0);
            const std::string written = out.Take();
            const FooterCheck::Footer footer = FooterCheck::ReadFooter(written);
            EXPECT_EQ(FooterCheck::Compare(expected, footer), "");
            // Each block once, however many roots reach it.
            EXPECT_EQ(FooterCheck::ReadHeaderClasses(written).blocks, blocks);
            if (c.kf) {
                EXPECT_TRUE(FooterCheck::NamesSequence(footer));
                // The reader of one tree still takes the sequence for its root.
                InStream back(written);
                EXPECT_TRUE(FooterCheck::IsSequence(ReadStream(back)->TypeObject().Name()));
            }
        }
    }
    std::filesystem::remove(path);
}

// A written footer's bytes: a lone root of any class is named, not written
// as none.
TEST(FooterRoots, ALoneRootOfAnyClassIsNamed) {
    for (const BlockRef<NiObject>& root : Roots{StreamHelperKf(V(20, 0, 0, 5)), SequenceKf("Bip01", V(20, 0, 0, 5)),
                                                BlockRef<NiObject>(new NiMaterialProperty)}) {
        SCOPED_TRACE(root->TypeObject().Name());
        OutStream out;
        WriteStream(out, root, V(20, 0, 0, 5), 0);
        const std::string bytes = out.Take();
        EXPECT_EQ(bytes.substr(bytes.size() - 8), VornikTest::Bytes().u32(1).u32(0).str());
    }
}

// A root that the version cannot hold is refused before anything is
// written, never dropped from the footer.
TEST(FooterRoots, ARootTheVersionCannotHoldIsRefused) {
    const Model m = SmallModel();
    OutStream out;
    try {
        WriteStream(out, Roots{m.root, BlockRef<NiObject>(new bhkSphereShape)}, V(4, 0, 0, 2), 0);
        ADD_FAILURE() << "written";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot write a block of class bhkSphereShape at version 4.0.0.2: files before "
                  "5.0.0.1 name each block in place, and their reader takes only names of 6 to 30 "
                  "characters beginning with Ni, Ro or Av.");
    }
    EXPECT_EQ(out.Tell(), 0u);
}

} // namespace
