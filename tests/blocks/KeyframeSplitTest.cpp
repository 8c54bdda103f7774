// The keyframe split, the export front end and the sequence merge.
#include "blocks/TreeUtilities.h"
#include "blocks/anim/NiControllerSequence.h"
#include "blocks/anim/NiInterpolators.h"
#include "blocks/anim/NiKeyframeController.h"
#include "blocks/anim/NiKeyframeData.h"
#include "blocks/anim/NiSequenceStreamHelper.h"
#include "blocks/anim/NiTextKeyExtraData.h"
#include "blocks/anim/NiTransformController.h"
#include "blocks/anim/PropertyControllers.h"
#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiNodeVariants.h"
#include "blocks/scene/NiTriShape.h"
#include "blocks/scene/NiValueExtraData.h"
#include "core/NifFile.h"
#include "corpus/FooterCheck.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace Vornik;

namespace {

// The new block has the name and otherwise its default state. T must have a default constructor
// and a SetName method.
template <class T> BlockRef<T> Make(const std::string& name) {
    BlockRef<T> b(new T);
    b->SetName(name);
    return b;
}

// Puts one keyframe controller on the node. The start time also serves as the time of the single X
// rotation key, so one number identifies the node in both the controller and its data:
// Animate(*s.b, 2) gives start 2 and key time 2. Tests should give each node a different number,
// or a wrong pairing would go unseen.
BlockRef<NiKeyframeController> Animate(NiAVObject& node, float start) {
    BlockRef<NiKeyframeController> c(new NiKeyframeController);
    c->SetStartTime(start);
    c->SetFlags(12);
    BlockRef<NiKeyframeData> data(new NiKeyframeData);
    // The rotation type, the X key type and the flags are set explicitly so that the split test
    // can check that a copy carries the flags and the X key type over.
    data->SetRotationType(KeyType::XYZ_ROTATION_KEY);
    data->SetXRotationType(KeyType::TBC_KEY);
    AnimKey<float> k;
    k.time = start;
    k.data = 0.5f;
    data->SetXRotationKeys({k});
    c->SetData(data);
    node.AddController(c);
    return c;
}

// The tree under test: root holds A, B and bb, and B holds S, so S is found only by descending a
// level. With keys set, root also carries a text key block with the single text "start"; without
// it, a split has nothing to start from.
struct Scene {
    BlockRef<NiNode> root = Make<NiNode>("root");
    BlockRef<NiNode> a = Make<NiNode>("A"), b = Make<NiNode>("B");
    BlockRef<NiBillboardNode> billboard = Make<NiBillboardNode>("bb");
    BlockRef<NiTriShape> shape = Make<NiTriShape>("S");
    Scene(bool keys) {
        root->AddChild(a);
        root->AddChild(b);
        root->AddChild(billboard);
        b->AddChild(shape);
        if (keys) {
            BlockRef<NiTextKeyExtraData> t(new NiTextKeyExtraData);
            AnimKey<std::string> start;
            start.data = "start";
            t->SetKeys({start});
            root->AddExtraData(t, V(20, 0, 0, 5));
        }
    }
};

TEST(KeyframeSplit, WithoutTextKeysBothPartsAreEmpty) {
    Scene s(false);
    Animate(*s.a, 1);
    // Both results start out non-null, so the null checks below prove that the split clears them
    // rather than leaving them untouched. A is animated, so the missing text keys alone account
    // for the empty result.
    BlockRef<NiObject> model(new NiNode), kf(new NiNode);
    SplitKeyframes(s.root, model, kf, true);
    EXPECT_FALSE(model);
    EXPECT_FALSE(kf);
}

// Real .kf files pair the i-th name after the text keys with the i-th
// controller of the chain.
TEST(KeyframeSplit, CopiesTextKeysNamesAndControllersPairedInOrder) {
    Scene s(true);
    // B ends up with two controllers, and only its keyframe controller may appear in the result.
    // If this one were taken too, the controllers would no longer line up with the names.
    s.b->AddController(BlockRef<NiTimeController>(new NiVisController)); // passed over
    auto ca = Animate(*s.a, 1);
    auto cb = Animate(*s.b, 2);
    Animate(*s.billboard, 3); // a subclass of NiNode is not collected
    Animate(*s.shape, 4);     // a shape is
    BlockRef<NiObject> model, kf;
    // With text keys present, true as the last argument throws, although the test above passes
    // true without a throw because its scene has none. The same scene then splits normally with
    // false.
    EXPECT_THROW(SplitKeyframes(s.root, model, kf, true), std::runtime_error);
    SplitKeyframes(s.root, model, kf, false);
    // The model is the very tree passed in, not a copy, so changing it afterwards changes the
    // caller's scene.
    EXPECT_EQ(model.Get(), s.root.Get());
    auto helper = CastBlock<NiSequenceStreamHelper>(kf.Get());
    ASSERT_TRUE(helper);
    auto extra = helper->GetExtraData();
    // One text key block plus the names A, B and S makes four. The text keys must come first, and
    // bb adds no name.
    ASSERT_EQ(extra.size(), 4u);
    auto it = extra.begin();
    auto keys = CastBlock<NiTextKeyExtraData>(it->Get());
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->GetKeys()[0].data, "start");
    EXPECT_EQ(CastBlock<NiStringExtraData>((++it)->Get())->GetData(), "A");
    EXPECT_EQ(CastBlock<NiStringExtraData>((++it)->Get())->GetData(), "B");
    EXPECT_EQ(CastBlock<NiStringExtraData>((++it)->Get())->GetData(), "S");
    std::vector<float> starts;
    for (const auto& c : helper->GetControllers()) {
        auto copy = CastBlock<NiKeyframeController>(c.Get());
        ASSERT_TRUE(copy);
        starts.push_back(copy->GetStartTime());
        EXPECT_EQ(copy->GetFlags(), 12u);
        // Each copy is retargeted from its scene node to the helper. The link to the node
        // therefore survives only through the order of the names.
        EXPECT_EQ(copy->GetTarget().Get(), static_cast<NiObjectNET*>(helper.Get()));
        EXPECT_NE(copy.Get(), ca.Get());
        EXPECT_NE(copy.Get(), cb.Get());
        ASSERT_TRUE(copy->GetData());
        EXPECT_EQ(copy->GetData()->GetXRotationType(), KeyType::TBC_KEY);
        // Animate gave both times the same number, so a copy holding another node's data would
        // fail here.
        EXPECT_EQ(copy->GetData()->GetXRotationKeys()[0].time, copy->GetStartTime());
    }
    // The 3 of the billboard is absent and the rest follow the order of the names: 1 for A, 2 for
    // B, 4 for S.
    EXPECT_EQ(starts, (std::vector<float>{1, 2, 4}));
    // The model keeps its own controllers.
    EXPECT_EQ(s.a->GetControllers().front().Get(), static_cast<NiTimeController*>(ca.Get()));
    // Retargeting the copies must leave the originals attached to their own nodes.
    EXPECT_EQ(ca->GetTarget().Get(), static_cast<NiObjectNET*>(s.a.Get()));
}

// What each name of a .kf animates: the keys of the controller paired with it.
std::map<std::string, float> KfAnimation(const BlockRef<NiObject>& root,
                                         std::vector<std::string>& textKeys) {
    auto helper = CastBlock<NiSequenceStreamHelper>(root.Get());
    // A fatal assertion needs a function returning void, so this one only records the failure, and
    // the null check below ends the function by hand.
    EXPECT_TRUE(helper);
    std::map<std::string, float> byName;
    if (!helper) return byName;
    std::vector<std::string> names;
    for (const auto& e : helper->GetExtraData()) {
        if (auto keys = CastBlock<NiTextKeyExtraData>(e.Get()))
            for (const auto& k : keys->GetKeys())
                textKeys.push_back(k.data);
        if (auto name = CastBlock<NiStringExtraData>(e.Get())) names.push_back(name->GetData());
    }
    // The i-th name gets the i-th controller. The loop stops at the shorter of the two, so a count
    // mismatch is reported here without running past the end of the chain. A repeated name would
    // keep only its last key time.
    auto chain = helper->GetControllers();
    EXPECT_EQ(chain.size(), names.size());
    auto c = chain.begin();
    for (size_t i = 0; i < names.size() && c != chain.end(); ++i, ++c) {
        auto kf = CastBlock<NiKeyframeController>(c->Get());
        EXPECT_TRUE(kf && kf->GetData());
        if (kf && kf->GetData()) byName[names[i]] = kf->GetData()->GetXRotationKeys().at(0).time;
    }
    return byName;
}

// Written at old and new versions, both files read back with the animation:
// the text keys and names in the form the version stores, each name with
// its own node's keys.
TEST(KeyframeSplit, SplitFilesReadBackWithTheAnimationAtOldAndNewVersions) {
    const std::string dir = testing::TempDir() + "split-versions/";
    std::filesystem::create_directories(dir);
    for (FileVersion v : {V(4, 0, 0, 2), V(10, 0, 1, 0), V(20, 0, 0, 5)}) {
        SCOPED_TRACE(testing::Message() << std::hex << v);
        // A fresh scene for each version keeps one export from influencing the next. The billboard
        // stays without keys here.
        Scene s(true);
        Animate(*s.a, 1);
        Animate(*s.b, 2);
        Animate(*s.shape, 4);
        // The folder and base name come from the given path and its extension is replaced, so
        // ship.max leads to xship.kf and xship.nif, the pair read back below.
        WriteModelFileWithOption(dir + "ship.max", s.root, v, 1, false);

        // A program loading the animation finds the stream helper, alone,
        // among the footer's roots, with every block of the file below it.
        std::ifstream kfFile(dir + "xship.kf", std::ios::binary);
        const std::string kfBytes{std::istreambuf_iterator<char>(kfFile), {}};
        const FooterCheck::Footer footer = FooterCheck::ReadFooter(kfBytes);
        ASSERT_EQ(footer.problem, "");
        ASSERT_EQ(footer.roots.size(), 1u);
        EXPECT_EQ(footer.roots[0].type, "NiSequenceStreamHelper");
        EXPECT_EQ(FooterCheck::Reached(footer.roots[0]), FooterCheck::ReadHeaderClasses(kfBytes).blocks);

        InStream kfIn = InStream::FromFile(dir + "xship.kf");
        std::vector<std::string> textKeys;
        const auto animation = KfAnimation(ReadStream(kfIn), textKeys);
        EXPECT_EQ(animation, (std::map<std::string, float>{{"A", 1}, {"B", 2}, {"S", 4}}));
        EXPECT_EQ(textKeys, std::vector<std::string>{"start"});

        InStream modelIn = InStream::FromFile(dir + "xship.nif");
        auto model = CastBlock<NiNode>(ReadStream(modelIn).Get());
        ASSERT_TRUE(model);
        NameMap index;
        BuildNameMap(index, model);
        // A missing B must end the test here, because the next line dereferences the entry.
        ASSERT_TRUE(index["B"]);
        auto kept = CastBlock<NiKeyframeController>(index["B"]->GetControllers().front().Get());
        ASSERT_TRUE(kept && kept->GetData());
        // The model file keeps the animation as well: B still has its key at time 2, and its root
        // still has the text keys that were copied to the keyframe file.
        EXPECT_EQ(kept->GetData()->GetXRotationKeys().at(0).time, 2.0f);
        ASSERT_EQ(model->GetExtraData().size(), 1u);
        EXPECT_TRUE(CastBlock<NiTextKeyExtraData>(model->GetExtraData().front().Get()));
    }
    std::filesystem::remove_all(dir);
}

TEST(KeyframeSplit, ExportFrontEnd) {
    // The dot in the folder name matters for the path without an extension further down. Cutting
    // that path at its last dot would turn export.v2/plain into export, and plain.nif would never
    // appear.
    const std::string dir = testing::TempDir() + "export.v2/";
    std::filesystem::create_directories(dir);
    Scene s(true);
    Animate(*s.a, 1);
    // Option 2 is refused, and so is option 1 with the last argument true; that flag is accepted
    // with option 0 below. Both refusals must come before any output, which the check for ship.nif
    // confirms.
    EXPECT_THROW(WriteModelFileWithOption(dir + "ship.max", s.root, V(20, 0, 0, 5), 2, false), std::runtime_error);
    EXPECT_THROW(WriteModelFileWithOption(dir + "ship.max", s.root, V(20, 0, 0, 5), 1, true), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(dir + "ship.nif"));
    WriteModelFileWithOption(dir + "ship.max", s.root, V(20, 0, 0, 5), 1, false);
    for (const char* name : {"ship.nif", "xship.nif", "xship.kf"})
        EXPECT_TRUE(std::filesystem::exists(dir + name)) << name;
    // A dotted folder does not shorten the base name.
    WriteModelFileWithOption(dir + "plain", s.root, V(20, 0, 0, 5), 0, true);
    EXPECT_TRUE(std::filesystem::exists(dir + "plain.nif"));
    InStream in = InStream::FromFile(dir + "xship.kf");
    BlockRef<NiObject> kfRoot = ReadStream(in);
    EXPECT_TRUE(CastBlock<NiSequenceStreamHelper>(kfRoot.Get()));

    // A target that cannot be replaced (here a folder where the keyframes
    // go) stops the export before any file is replaced: no model is left
    // beside keyframes of another.
    auto bytesOf = [&](const char* name) { return std::string(InStream::FromFile(dir + name).Bytes()); };
    const std::string model = bytesOf("ship.nif"), copy = bytesOf("xship.nif");
    // The keyframe file has to go first, since a folder cannot be created where a file of that
    // name exists.
    std::filesystem::remove(dir + "xship.kf");
    std::filesystem::create_directory(dir + "xship.kf");
    EXPECT_THROW(WriteModelFileWithOption(dir + "ship.max", s.root, V(10, 0, 1, 0), 1, false),
                 std::runtime_error);
    // Comparing inside EXPECT_TRUE keeps a failure from printing whole binary files.
    EXPECT_TRUE(bytesOf("ship.nif") == model);
    EXPECT_TRUE(bytesOf("xship.nif") == copy);

    // A tree that cannot be written at the version leaves no file behind.
    std::filesystem::remove_all(dir);
    // The folder is emptied first because the check below accepts no entry at all, so a leftover
    // temporary file would fail it too.
    std::filesystem::create_directories(dir);
    s.a->AddExtraData(BlockRef<NiExtraData>(new BSXFlags), V(20, 0, 0, 5));
    EXPECT_THROW(WriteModelFileWithOption(dir + "ship.max", s.root, V(4, 0, 0, 2), 1, false),
                 std::runtime_error);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    std::filesystem::remove_all(dir);
}

TEST(MergeSequence, CopiesControllersAndTextKeysOntoNamedNodes) {
    Scene source(false);
    auto controller = Animate(*source.a, 4);
    BlockRef<NiControllerSequence> sequence(new NiControllerSequence);
    // Animate has already attached the controller to the source's A, and the merge has to find the
    // node of the same name in the other tree.
    sequence->AddController(BlockRef<NiTimeController>(controller.Get()));
    BlockRef<NiTextKeyExtraData> keys(new NiTextKeyExtraData);
    sequence->SetTextKey(keys);
    // The target scene has no node called Ghost. Its controller must be skipped without an error
    // and without stopping the rest of the merge.
    BlockRef<NiNode> ghost = Make<NiNode>("Ghost");
    BlockRef<NiKeyframeController> missing(new NiKeyframeController);
    ghost->AddController(missing);
    sequence->AddController(BlockRef<NiTimeController>(missing.Get()));

    Scene target(false);
    MergeSequence(target.root, sequence, V(20, 0, 0, 5), 0);
    auto chain = target.a->GetControllers();
    // A gains exactly one controller, a copy that keeps start time 4. B stays bare, so the Ghost
    // controller did not land there either.
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_NE(chain.front().Get(), static_cast<NiTimeController*>(controller.Get()));
    EXPECT_EQ(chain.front()->GetStartTime(), 4.0f);
    EXPECT_TRUE(target.b->GetControllers().empty());
    ASSERT_EQ(target.root->GetExtraData().size(), 1u);
    EXPECT_TRUE(CastBlock<NiTextKeyExtraData>(target.root->GetExtraData().front().Get()));
}

// The merged text keys are written in the form of the version written, so an
// old file keeps them.
TEST(MergeSequence, MergedTextKeysSurviveAnOldFile) {
    BlockRef<NiControllerSequence> sequence(new NiControllerSequence);
    BlockRef<NiTextKeyExtraData> keys(new NiTextKeyExtraData);
    AnimKey<std::string> key;
    key.data = "hit";
    keys->SetKeys({key});
    sequence->SetTextKey(keys);
    Scene target(false);
    // The merge is given the same version as the clone that follows, because the form in which
    // text keys are attached depends on it.
    MergeSequence(target.root, sequence, V(4, 0, 0, 2), 0);
    auto copy = CastBlock<NiNode>(CloneTree(target.root, V(4, 0, 0, 2), 0).Get());
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->GetExtraData().size(), 1u);
    auto read = CastBlock<NiTextKeyExtraData>(copy->GetExtraData().front().Get());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetKeys().at(0).data, "hit");
}

// An interpolator that owns a scene object (a look-at target) is copied as
// itself and set on the named node's controller.
TEST(MergeSequence, KeepsInterpolatorsThatOwnASceneObject) {
    Scene source(false);
    BlockRef<NiTransformController> animated(new NiTransformController);
    BlockRef<NiLookAtInterpolator> look(new NiLookAtInterpolator);
    // The Eye node belongs to no scene tree here; the interpolator alone leads to it, so a copy
    // that dropped the link would lose it.
    look->SetLookAt(Make<NiNode>("Eye"));
    animated->SetInterpolator(look);
    source.a->AddController(animated);
    BlockRef<NiControllerSequence> sequence(new NiControllerSequence);
    sequence->AddInterpolator(animated, 0);

    Scene target(false);
    // The target's A already has a transform controller, still without an interpolator. The result
    // is read through this same handle, which proves that the merge fills the existing controller.
    BlockRef<NiTransformController> existing(new NiTransformController);
    target.a->AddController(existing);
    MergeSequence(target.root, sequence, V(20, 0, 0, 5), 0);
    auto merged = CastBlock<NiLookAtInterpolator>(existing->GetInterpolator().Get());
    ASSERT_TRUE(merged);
    EXPECT_NE(merged.Get(), look.Get());
    ASSERT_TRUE(merged->GetLookAt());
    // Only the name is compared, so the test leaves open whether the Eye node itself is shared or
    // copied.
    EXPECT_EQ(merged->GetLookAt()->GetName(), "Eye");
}

} // namespace
