// Blend interpolators and the path interpolator: their byte layouts, links
// and listings.
#include "blocks/anim/KeyedData.h"
#include "blocks/anim/NiBlendInterpolators.h"
#include "blocks/scene/EffectTestSupport.h"
#include "blocks/scene/SceneBaseSupport.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

using namespace Vornik;
using EffectTest::kNone;
using EffectTest::RoundTrip;
using VornikTest::Bytes;

namespace {

// Six bytes that open each blend block. All four bytes of the integer differ, so a wrong byte
// order would show, and the short is high enough to reveal a signed reading: it must list as
// 65534, not -2.
Bytes BlendHead() {
    Bytes b;
    b.u16(0xFFFE).u32(0x01020304);
    return b;
}

// Block 0 position data, block 1 float data.
ObjectList PathGraph() {
    // The path interpolator stores its position link first and its float link second, so a correct
    // block names 0 and then 1.
    return {BlockRef<NiObject>(new NiPosData), BlockRef<NiObject>(new NiFloatData)};
}

// Each size is the 6-byte head plus the class's own bytes. The path interpolator, for example,
// adds two floats, a short and two links: 6 + 8 + 2 + 8 = 24. The transform class adds nothing and
// must stay at 6.
TEST(BlendInterpolators, RoundTripAtEveryVersionWithTheirSizes) {
    struct Case {
        const char* name;
        Bytes own;
        size_t size;
        size_t links;
    } cases[] = {
        {"NiBlendTransformInterpolator", Bytes(), 6, 0},
        {"NiBlendBoolInterpolator", Bytes().u8(1), 7, 0},
        {"NiBlendFloatInterpolator", Bytes().f32(0.5f), 10, 0},
        {"NiBlendPoint3Interpolator", Bytes().f32(1).f32(2).f32(3), 18, 0},
        {"NiPathInterpolator", Bytes().f32(1.5f).f32(-2).u16(7).u32(0).u32(1), 24, 2},
    };
    for (const auto& c : cases) {
        // The byte bool stays one byte even where the versioned bool is four.
        for (FileVersion v : {V(4, 0, 0, 2), V(10, 1, 0, 106), V(20, 0, 0, 5)}) {
            SCOPED_TRACE(testing::Message() << c.name << " " << std::hex << v);
            Bytes b = BlendHead();
            b.append(c.own);
            EXPECT_EQ(b.size(), c.size);
            ObjectList objects = PathGraph();
            BlockRef<NiObject> block = RoundTrip(c.name, b, v, objects, c.links);
            ASSERT_TRUE(block);
            // Both levels of the parent chain are checked, since code that accepts a general
            // interpolator relies on the blend classes passing as one.
            EXPECT_TRUE(block->DerivesFrom(TypeObjectOf<NiBlendInterpolator>()));
            EXPECT_TRUE(block->DerivesFrom(TypeObjectOf<NiInterpolator>()));
        }
    }
    // The common base is reachable as a type but can't be created by name.
    EXPECT_FALSE(CreateBlock("NiBlendInterpolator"));
}

TEST(BlendInterpolators, PathLinksBindOwnAndFailOnTheWrongClass) {
    ObjectList objects = PathGraph();
    Bytes b = BlendHead();
    b.f32(0).f32(0).u16(0).u32(0).u32(1);
    BlockRef<NiObject> block = RoundTrip("NiPathInterpolator", b, V(20, 0, 0, 4), objects, 2);
    ASSERT_TRUE(block);
    // The static cast relies on RoundTrip having created the block from the name given above; the
    // assertion before it rules out an empty reference.
    auto& path = static_cast<NiPathInterpolator&>(*block);
    EXPECT_EQ(path.GetPosData().Get(), objects[0].Get());
    EXPECT_EQ(path.GetFloatData().Get(), objects[1].Get());
    std::vector<NiObject*> owned;
    for (auto& r : block->OwnedLinks())
        owned.push_back(r.Get());
    // Both links count as owned, and in stored order, with the position data ahead of the float
    // data.
    EXPECT_EQ(owned, (std::vector<NiObject*>{objects[0].Get(), objects[1].Get()}));

    // The position link is left empty so that it resolves without complaint and the cast error
    // must come from the float link. Block 0 is a real block of the list, which makes the class,
    // not the index, the reason for the refusal.
    Bytes wrong = BlendHead();
    wrong.f32(0).f32(0).u16(0).u32(kNone).u32(0); // float data names the position data
    NiPathInterpolator bad;
    InStream in(wrong.str());
    LinkStack links;
    bad.Read(in, links, V(20, 0, 0, 4), 0);
    try {
        bad.ResolveLinks(objects, links, V(20, 0, 0, 4), 0);
        ADD_FAILURE() << "resolved";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), SceneBaseTest::kCastError);
    }
}

// Blocks built in memory show the defaults, with zero in the head fields, while the bool block is
// read from bytes to get values that its listing must reproduce.
TEST(BlendInterpolators, Listings) {
    NiBlendFloatInterpolator f;
    f.SetFloatValue(2.5f);
    EXPECT_EQ(f.AsText(false), "  Unknown Short:  0\n  Unknown Int:  0\n  Float Value:  2.5\n");

    Bytes b = BlendHead();
    // A value of 200 must survive as a plain byte. Were it turned into a true bool on the way, the
    // listing would show 1 instead.
    b.u8(200);
    BlockRef<NiObject> boolBlock = RoundTrip("NiBlendBoolInterpolator", b, V(20, 0, 0, 4), {}, 0);
    ASSERT_TRUE(boolBlock);
    EXPECT_EQ(boolBlock->AsText(false),
              "  Unknown Short:  65534\n  Unknown Int:  16909060\n  Bool Value:  200\n");

    // Point components are right aligned in six columns, hence five spaces before each single
    // digit in the expected text.
    NiBlendPoint3Interpolator p;
    p.SetPointValue(Float3{1, 2, 3});
    EXPECT_EQ(p.AsText(false),
              "  Unknown Short:  0\n  Unknown Int:  0\n  Point Value:  (     1,     2,     3)\n");

    NiPathInterpolator path;
    // The float data stays unset, so one listing covers a bound link and an empty one.
    BlockRef<NiPosData> pos(new NiPosData);
    path.SetPosData(pos);
    EXPECT_EQ(path.AsText(false),
              "  Unknown Short:  0\n  Unknown Int:  0\n"
              "  Unknown Float 1:  0\n  Unknown Float 2:  0\n  Unknown Short 2:  0\n"
              "  Pos Data:  " +
                  pos->IdText() + "\n  Float Data:  NULL\n");
}

} // namespace
