// Particle-system controllers and the emitter controller's key data:
// layouts per version, link binding and casts, accessors, listing.
#include "../scene/EffectTestSupport.h"

#include "blocks/anim/NiInterpolator.h"
#include "blocks/particles/PSysControllers.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

using namespace Vornik;
using namespace EffectTest;

namespace {

ObjectList LinkTargets() {
    return {CreateBlock("NiParticleSystem"),      // 0: the controllers' target
            CreateBlock("NiPSysEmitterCtlrData"), // 1
            CreateBlock("NiBoolInterpolator"),    // 2
            CreateBlock("NiPSysUpdateCtlr"),      // 3: a next controller
            CreateBlock("NiFloatInterpolator"),   // 4
            CreateBlock("NiNode"),                // 5
            CreateBlock("NiFloatData")};          // 6
}

// The time-controller header naming block 3 as next and block 0 as target,
// and from 10.2.0.0 the parent's interpolator link to block 4.
Bytes TimeControllerPart(FileVersion v, size_t& links, bool interpolator) {
    Bytes b;
    b.u32(3).u16(8).f32(1).f32(0.5f).f32(0.25f).f32(2).u32(0);
    links = 2;
    if (interpolator && v >= V(10, 2, 0, 0)) {
        b.u32(4);
        ++links;
    }
    return b;
}

std::vector<NiObject*> Owned(NiObject& block) {
    std::vector<NiObject*> got;
    for (auto& r : block.OwnedLinks())
        got.push_back(r.Get());
    return got;
}

const FileVersion kVersions[] = {V(4, 0, 0, 2), V(10, 1, 0, 0), V(10, 1, 0, 106), V(10, 2, 0, 0),
                                 V(20, 0, 0, 5)};

// Two of them link their float keys after the modifier name in files of
// 10.1.0.0 (user version 0), which have no interpolators.
TEST(PSysCtlr, FieldlessControllersRoundTripAtEachLayout) {
    struct Case {
        const char* name;
        bool apsys;     // a single-interpolator controller with a modifier name
        bool floatData; // links its keys in 10.1.0.0 files
    } cases[] = {
        {"NiPSysEmitterDeclinationCtlr", true, true},
        {"NiPSysEmitterDeclinationVarCtlr", true, false},
        {"NiPSysEmitterInitialRadiusCtlr", true, true},
        {"NiPSysEmitterLifeSpanCtlr", true, false},
        {"NiPSysEmitterSpeedCtlr", true, false},
        {"NiPSysGravityStrengthCtlr", true, false},
        {"NiPSysModifierActiveCtlr", true, false},
        {"NiPSysResetOnLoopCtlr", false, false},
        {"NiPSysUpdateCtlr", false, false},
    };
    for (const auto& c : cases) {
        for (FileVersion v : kVersions) {
            SCOPED_TRACE(testing::Message() << c.name << " " << std::hex << v);
            size_t links = 0;
            Bytes b = TimeControllerPart(v, links, c.apsys);
            if (c.apsys) b.str("Gravity");
            const bool data = c.floatData && v == V(10, 1, 0, 0);
            if (data) b.u32(6);
            ObjectList objects = LinkTargets();
            auto block = RoundTrip(c.name, b, v, objects, links + data);
            ASSERT_TRUE(block);
            EXPECT_TRUE(CastBlock<NiTimeController>(block));
            EXPECT_EQ(bool(CastBlock<APSysCtlr>(block)), c.apsys);
            if (auto ctlr = CastBlock<APSysCtlr>(block)) {
                EXPECT_EQ(ctlr->GetModifierName(), "Gravity");
            }
            std::vector<NiObject*> owned{objects[3].Get()};
            if (links == 3) owned.push_back(objects[4].Get());
            if (data) owned.push_back(objects[6].Get());
            EXPECT_EQ(Owned(*block), owned);
        }
    }
}

TEST(PSysCtlr, EmitterControllerLinksFollowTheVersion) {
    for (FileVersion v : kVersions) {
        SCOPED_TRACE(testing::Message() << std::hex << v);
        size_t links = 0;
        Bytes b = TimeControllerPart(v, links, true);
        b.str("Emitter");
        const bool data = v <= V(10, 1, 0, 0);
        const bool visibility = v >= V(10, 2, 0, 0);
        if (data) b.u32(1);
        if (visibility) b.u32(2);
        ObjectList objects = LinkTargets();
        auto block = RoundTrip("NiPSysEmitterCtlr", b, v, objects, links + data + visibility);
        auto ctlr = CastBlock<NiPSysEmitterCtlr>(block);
        ASSERT_TRUE(ctlr);
        EXPECT_EQ(ctlr->GetModifierName(), "Emitter");
        EXPECT_EQ(static_cast<NiObject*>(ctlr->GetData().Get()), data ? objects[1].Get() : nullptr);
        EXPECT_EQ(static_cast<NiObject*>(ctlr->GetVisibilityInterpolator().Get()),
                  visibility ? objects[2].Get() : nullptr);
        // Both links are listed in every version, "Data" first.
        const std::string text = ctlr->AsText(false);
        const std::string tail = "  Modifier Name:  Emitter\n  Data:  " +
                                 (data ? objects[1]->IdText() : std::string("NULL")) +
                                 "\n  Visibility Interpolator:  " +
                                 (visibility ? objects[2]->IdText() : std::string("NULL")) + "\n";
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    }
}

TEST(PSysCtlr, EmitterControllerLinksOfTheWrongClassAreRefused) {
    for (FileVersion v : {V(10, 1, 0, 0), V(20, 0, 0, 5)}) {
        SCOPED_TRACE(testing::Message() << std::hex << v);
        size_t links = 0;
        Bytes b = TimeControllerPart(v, links, true);
        b.str("Emitter").u32(5); // a node as data or as interpolator
        auto block = CreateBlock("NiPSysEmitterCtlr");
        InStream in(b.str());
        LinkStack stack;
        block->Read(in, stack, v, 0);
        ObjectList objects = LinkTargets();
        EXPECT_THROW(block->ResolveLinks(objects, stack, v, 0), std::runtime_error);
    }
}

TEST(PSysCtlr, EmitterControllerOwnsItsLinksAfterTheParents) {
    BlockRef<NiPSysEmitterCtlr> ctlr(new NiPSysEmitterCtlr);
    ObjectList objects = LinkTargets();
    ctlr->SetNextController(CastBlock<NiTimeController>(objects[3]));
    ctlr->SetVisibilityInterpolator(CastBlock<NiInterpolator>(objects[2]));
    ctlr->SetData(CastBlock<NiPSysEmitterCtlrData>(objects[1]));
    EXPECT_EQ(Owned(*ctlr),
              (std::vector<NiObject*>{objects[3].Get(), objects[1].Get(), objects[2].Get()}));
    ctlr->SetData(BlockRef<NiPSysEmitterCtlrData>());
    EXPECT_EQ(objects[1]->RefCount(), 1);
}

struct KeyCase {
    uint32_t keyType; // 0: no keys
    size_t keyBytes;
};

TEST(PSysCtlrData, RoundTripsForEachKeyForm) {
    const KeyCase cases[] = {{0, 0}, {1, 8}, {2, 16}, {3, 20}, {5, 8}};
    for (const auto& c : cases) {
        for (size_t visKeys : {0u, 2u}) {
            SCOPED_TRACE(testing::Message() << c.keyType << " " << visKeys);
            Bytes b;
            const uint32_t numKeys = c.keyType ? 2 : 0;
            b.u32(numKeys);
            if (numKeys) b.u32(c.keyType);
            for (uint32_t k = 0; k < numKeys; ++k)
                for (size_t i = 0; i < c.keyBytes / 4; ++i)
                    b.f32(float(k * 10 + i));
            b.u32(uint32_t(visKeys));
            for (size_t k = 0; k < visKeys; ++k)
                b.f32(float(k)).u8(uint8_t(200 + k));
            EXPECT_EQ(b.size(), 8 + (numKeys ? 4 : 0) + numKeys * c.keyBytes + visKeys * 5);
            auto block = RoundTrip("NiPSysEmitterCtlrData", b, V(10, 1, 0, 0), {}, 0);
            auto data = CastBlock<NiPSysEmitterCtlrData>(block);
            ASSERT_TRUE(data);
            EXPECT_EQ(data->GetFloatKeys().keys.size(), numKeys);
            EXPECT_EQ(uint32_t(data->GetFloatKeys().keyType), c.keyType);
            ASSERT_EQ(data->GetVisibilityKeys().size(), visKeys);
            if (visKeys) {
                EXPECT_EQ(data->GetVisibilityKeys()[1].time, 1.0f);
                EXPECT_EQ(data->GetVisibilityKeys()[1].data, 201);
            }
            EXPECT_TRUE(data->OwnedLinks().empty());
        }
    }
}

TEST(PSysCtlrData, CountsFollowTheKeysOnWrite) {
    BlockRef<NiPSysEmitterCtlrData> data(new NiPSysEmitterCtlrData);
    std::vector<AnimKey<uint8_t>> keys(3);
    keys[2].time = 0.5f;
    keys[2].data = 9;
    data->SetVisibilityKeys(keys);
    KeyTrack<float> track;
    track.numKeys = 7; // stale: the keys decide
    track.keyType = KeyType::TBC_KEY;
    track.keys.resize(1);
    track.keys[0].continuity = 3;
    data->SetFloatKeys(track);
    const std::string bytes = Written(*data, V(10, 1, 0, 0));
    Bytes expected;
    expected.u32(1).u32(3).f32(0).f32(0).f32(0).f32(0).f32(3);
    expected.u32(3).zeros(10).f32(0.5f).u8(9);
    EXPECT_EQ(bytes, expected.str());
    EXPECT_EQ(data->GetFloatKeys().numKeys, 1u);
}

TEST(PSysCtlrData, Listing) {
    BlockRef<NiPSysEmitterCtlrData> data(new NiPSysEmitterCtlrData);
    EXPECT_EQ(data->AsText(false), "  Num Keys:  0\n  Num Visibility Keys?:  0\n");
    KeyTrack<float> track;
    track.keyType = KeyType::QUADRATIC_KEY;
    track.keys.resize(1);
    track.keys[0].data = 1;
    track.keys[0].forwardTangent = 0.5f;
    data->SetFloatKeys(track);
    std::vector<AnimKey<uint8_t>> keys(1);
    keys[0].time = 2;
    keys[0].data = 255;
    data->SetVisibilityKeys(keys);
    EXPECT_EQ(data->AsText(false), "  Num Keys:  1\n"
                                   "    Interpolation:  QUADRATIC_KEY\n"
                                   "    Keys[0]:  Time:  0\n"
                                   "Data:  1\n"
                                   "Forward Tangent:  0.5\n"
                                   "Backward Tangent:  0\n"
                                   "Bias:  0\n"
                                   "Continuity:  0\n"
                                   "\n"
                                   "  Num Visibility Keys?:  1\n"
                                   "    Visibility Keys?[0]:  Time:  2\n"
                                   "Data:  255\n"
                                   "Forward Tangent:  0\n"
                                   "Backward Tangent:  0\n"
                                   "Bias:  0\n"
                                   "Continuity:  0\n"
                                   "\n");
}

TEST(PSysCtlr, EmitterControllerListing) {
    const FileVersion v = V(10, 1, 0, 0);
    size_t links = 0;
    Bytes b = TimeControllerPart(v, links, true);
    b.str("Emitter").u32(1);
    ObjectList objects = LinkTargets();
    auto block = RoundTrip("NiPSysEmitterCtlr", b, v, objects, links + 1);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->AsText(false), "  Next Controller:  " + objects[3]->IdText() +
                                        "\n"
                                        "  Flags:  8\n"
                                        "  Frequency:  1\n"
                                        "  Phase:  0.5\n"
                                        "  Start Time:  0.25\n"
                                        "  Stop Time:  2\n"
                                        "  Target:  " +
                                        Addr(objects[0].Get()) +
                                        "\n"
                                        "  Interpolator:  NULL\n"
                                        "  Modifier Name:  Emitter\n"
                                        "  Data:  " +
                                        objects[1]->IdText() +
                                        "\n"
                                        "  Visibility Interpolator:  NULL\n");
}

TEST(PSysCtlr, ClassTree) {
    EXPECT_FALSE(CreateBlock("APSysCtlr"));
    EXPECT_EQ(APSysCtlr::TYPE.Parent(), &NiSingleInterpolatorController::TYPE);
    EXPECT_EQ(NiPSysEmitterCtlrData::TYPE.Parent(), &NiObject::TYPE);
    EXPECT_EQ(NiPSysResetOnLoopCtlr::TYPE.Parent(), &NiTimeController::TYPE);
    EXPECT_EQ(NiPSysUpdateCtlr::TYPE.Parent(), &NiTimeController::TYPE);
    EXPECT_EQ(NiPSysEmitterCtlr::TYPE.Parent(), &APSysCtlr::TYPE);
}

} // namespace
