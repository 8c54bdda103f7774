// The keyframe split, the export front end and the sequence merge.
#include "blocks/TreeUtilities.h"
#include "blocks/anim/NiControllerSequence.h"
#include "blocks/anim/NiKeyframeController.h"
#include "blocks/anim/NiKeyframeData.h"
#include "blocks/anim/NiSequenceStreamHelper.h"
#include "blocks/anim/NiTextKeyExtraData.h"
#include "blocks/anim/NiTransformController.h"
#include "blocks/anim/PropertyControllers.h"
#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiNodeVariants.h"
#include "blocks/scene/NiValueExtraData.h"
#include "core/NifFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using namespace Vornik;

namespace {

template <class T> BlockRef<T> Make(const std::string& name) {
    BlockRef<T> b(new T);
    b->SetName(name);
    return b;
}

BlockRef<NiKeyframeController> Animate(NiNode& node, float start) {
    BlockRef<NiKeyframeController> c(new NiKeyframeController);
    c->SetStartTime(start);
    c->SetFlags(12);
    BlockRef<NiKeyframeData> data(new NiKeyframeData);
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

struct Scene {
    BlockRef<NiNode> root = Make<NiNode>("root");
    BlockRef<NiNode> a = Make<NiNode>("A"), b = Make<NiNode>("B");
    BlockRef<NiBillboardNode> billboard = Make<NiBillboardNode>("bb");
    Scene(bool keys) {
        root->AddChild(a);
        root->AddChild(b);
        root->AddChild(billboard);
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
    BlockRef<NiObject> model(new NiNode), kf(new NiNode);
    SplitKeyframes(s.root, model, kf, true);
    EXPECT_FALSE(model);
    EXPECT_FALSE(kf);
}

TEST(KeyframeSplit, CopiesTextKeysNamesAndControllers) {
    Scene s(true);
    s.b->AddController(BlockRef<NiTimeController>(new NiVisController)); // passed over
    auto ca = Animate(*s.a, 1);
    auto cb = Animate(*s.b, 2);
    Animate(*s.billboard, 3); // a subclass of NiNode is not collected
    BlockRef<NiObject> model, kf;
    EXPECT_THROW(SplitKeyframes(s.root, model, kf, true), std::runtime_error);
    SplitKeyframes(s.root, model, kf, false);
    EXPECT_EQ(model.Get(), s.root.Get());
    auto helper = CastBlock<NiSequenceStreamHelper>(kf.Get());
    ASSERT_TRUE(helper);
    auto extra = helper->GetExtraData();
    ASSERT_EQ(extra.size(), 3u);
    auto it = extra.begin();
    auto keys = CastBlock<NiTextKeyExtraData>(it->Get());
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->GetKeys()[0].data, "start");
    EXPECT_EQ(CastBlock<NiStringExtraData>((++it)->Get())->GetData(), "A");
    EXPECT_EQ(CastBlock<NiStringExtraData>((++it)->Get())->GetData(), "B");
    auto chain = helper->GetControllers();
    ASSERT_EQ(chain.size(), 2u);
    auto first = CastBlock<NiKeyframeController>(chain.front().Get());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetStartTime(), 2.0f); // B's copy heads the chain
    EXPECT_EQ(first->GetFlags(), 12u);
    EXPECT_EQ(first->GetTarget().Get(), static_cast<NiObjectNET*>(helper.Get()));
    EXPECT_NE(first.Get(), cb.Get());
    ASSERT_TRUE(first->GetData());
    EXPECT_EQ(first->GetData()->GetXRotationType(), KeyType::TBC_KEY);
    EXPECT_EQ(first->GetData()->GetXRotationKeys()[0].data, 0.5f);
    // The model keeps its own controllers.
    EXPECT_EQ(s.a->GetControllers().front().Get(), static_cast<NiTimeController*>(ca.Get()));
    EXPECT_EQ(ca->GetTarget().Get(), static_cast<NiObjectNET*>(s.a.Get()));
}

TEST(KeyframeSplit, ExportFrontEnd) {
    const std::string dir = testing::TempDir() + "export.v2/";
    std::filesystem::create_directories(dir);
    Scene s(true);
    Animate(*s.a, 1);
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
    std::filesystem::remove_all(dir);
}

TEST(MergeSequence, CopiesControllersAndTextKeysOntoNamedNodes) {
    Scene source(false);
    auto controller = Animate(*source.a, 4);
    BlockRef<NiControllerSequence> sequence(new NiControllerSequence);
    sequence->AddController(BlockRef<NiTimeController>(controller.Get()));
    BlockRef<NiTextKeyExtraData> keys(new NiTextKeyExtraData);
    sequence->SetTextKey(keys);
    BlockRef<NiNode> ghost = Make<NiNode>("Ghost");
    BlockRef<NiKeyframeController> missing(new NiKeyframeController);
    ghost->AddController(missing);
    sequence->AddController(BlockRef<NiTimeController>(missing.Get()));

    Scene target(false);
    MergeSequence(target.root, sequence, V(20, 0, 0, 5), 0);
    auto chain = target.a->GetControllers();
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_NE(chain.front().Get(), static_cast<NiTimeController*>(controller.Get()));
    EXPECT_EQ(chain.front()->GetStartTime(), 4.0f);
    EXPECT_TRUE(target.b->GetControllers().empty());
    ASSERT_EQ(target.root->GetExtraData().size(), 1u);
    EXPECT_TRUE(CastBlock<NiTextKeyExtraData>(target.root->GetExtraData().front().Get()));
}

} // namespace
