// B-spline interpolators and their data blocks: byte layouts, links and
// listings.
#include "blocks/anim/NiBSpline.h"
#include "blocks/scene/EffectTestSupport.h"
#include "blocks/scene/SceneBaseSupport.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

using namespace Vornik;
using EffectTest::kNone;
using EffectTest::RoundTrip;
using VornikTest::Bytes;

namespace {

// Values climb by one from first, so Floats(6, 1) gives 1 to 6 in 24 bytes. Since no two elements
// are equal, a float that is dropped or swapped changes the bytes.
Bytes Floats(size_t n, float first) {
    Bytes b;
    for (size_t i = 0; i < n; ++i)
        b.f32(first + float(i));
    return b;
}

// Block 0 spline data, 1 basis data, 2 a node.
ObjectList SplineGraph() {
    // The position in this list is the link index that the byte tables below write, so a new block
    // belongs at the end; inserting one earlier would shift what the existing indices mean.
    return {BlockRef<NiObject>(new NiBSplineData), BlockRef<NiObject>(new NiBSplineBasisData),
            CreateBlock("NiNode")};
}

// Reduces the owned links to raw pointers in their original order, so one vector comparison checks
// identity, order and count together. The pointers hold no reference and are meaningful only while
// the object list or the block keeps its targets alive.
std::vector<NiObject*> Owned(NiObject& block) {
    std::vector<NiObject*> got;
    for (auto& r : block.OwnedLinks())
        got.push_back(r.Get());
    return got;
}

// The sizes are written out by hand as a second check on the tables. The float class has 8 bytes
// of times and 24 of floats, 32 in all; the point class adds two 4-byte links for 40; the
// transform class has 8 + 8 + 17 * 4 = 84. Spline data is two integers and two bytes per counted
// entry, so a count of 3 gives 8 + 6 = 14 and a count of 0 stops at 8.
TEST(BSplineBlocks, RoundTripAtEveryVersionWithTheirSizes) {
    Bytes times;
    times.f32(0.5f).f32(4);
    struct Case {
        const char* name;
        Bytes bytes;
        size_t size;
        std::vector<uint32_t> links; // the indices, which also give the owned links
    } cases[] = {
        {"NiBSplineCompFloatInterpolator", Bytes(times).append(Floats(6, 1)), 32, {}},
        {"NiBSplineCompPoint3Interpolator",
         Bytes(times).u32(0).u32(2).append(Floats(6, 1)),
         40,
         {0, 2}},
        {"NiBSplineCompTransformInterpolator",
         Bytes(times).u32(0).u32(1).append(Floats(17, 1)),
         84,
         {0, 1}},
        {"NiBSplineData", Bytes().u32(9).u32(3).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6), 14, {}},
        {"NiBSplineData", Bytes().u32(9).u32(0), 8, {}},
        {"NiBSplineBasisData", Bytes().u32(5), 4, {}},
    };
    for (const auto& c : cases) {
        // The same bytes are expected at both versions, so a field that became version dependent
        // would fail one of the two passes.
        for (FileVersion v : {V(10, 1, 0, 106), V(20, 0, 0, 5)}) {
            SCOPED_TRACE(testing::Message() << c.name << " " << std::hex << v);
            EXPECT_EQ(c.bytes.size(), c.size);
            ObjectList objects = SplineGraph();
            BlockRef<NiObject> block = RoundTrip(c.name, c.bytes, v, objects, c.links.size());
            ASSERT_TRUE(block);
            std::vector<NiObject*> expected;
            // The indices become the block pointers they should bind to. For the point case {0, 2}
            // this means the spline data followed by the node, in the order the links are stored.
            for (uint32_t i : c.links)
                expected.push_back(objects[i].Get());
            EXPECT_EQ(Owned(*block), expected);
        }
    }
    // The shared base has no block of its own to create, so asking for it by name must give an
    // empty reference.
    EXPECT_FALSE(CreateBlock("NiBSplineInterpolator"));
}

TEST(BSplineBlocks, DataLinksAreCheckedUnknownLinkTakesAnyBlock) {
    ObjectList objects = SplineGraph();
    // Unknown Link names the basis data, then the node: both resolve.
    for (uint32_t any : {1u, 2u}) {
        Bytes b;
        // The first link is empty here, yet two links are still expected: an empty link takes its
        // place in the link stack like a filled one.
        b.f32(0).f32(0).u32(kNone).u32(any).append(Floats(6, 0));
        EXPECT_TRUE(RoundTrip("NiBSplineCompPoint3Interpolator", b, V(20, 0, 0, 4), objects, 2));
    }
    // Each case leaves one link empty and points the other at the wrong class: the point class
    // names basis data (1) as its spline data, and the transform class names spline data (0) as
    // its basis data. The empty link resolves, so the error can only come from the filled one.
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"NiBSplineCompPoint3Interpolator",
         Bytes().f32(0).f32(0).u32(1).u32(kNone).append(Floats(6, 0))},
        {"NiBSplineCompTransformInterpolator",
         Bytes().f32(0).f32(0).u32(kNone).u32(0).append(Floats(17, 0))},
    };
    for (const auto& c : cases) {
        BlockRef<NiObject> block = CreateBlock(c.name);
        InStream in(c.bytes.str());
        LinkStack links;
        // Reading only gathers the indices, because it is given no object list to check them
        // against. It stays outside the try block so that an error raised this early fails the
        // test and isn't mistaken for the cast error.
        block->Read(in, links, V(20, 0, 0, 4), 0);
        try {
            block->ResolveLinks(objects, links, V(20, 0, 0, 4), 0);
            ADD_FAILURE() << c.name << " resolved";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), SceneBaseTest::kCastError);
        }
    }
}

TEST(BSplineBlocks, ListingsShowEveryElement) {
    NiBSplineCompTransformInterpolator t;
    t.SetStartTime(1);
    t.SetStopTime(2);
    // Only the first link is set, so the listing has to show both forms: the identity text of a
    // bound block and NULL for an empty link. The identity is asked of the live block, since it
    // isn't a fixed text.
    BlockRef<NiBSplineData> data(new NiBSplineData);
    t.SetData(data);
    std::string expected =
        "  Start Time:  1\n  Stop Time:  2\n  Data:  " + data->IdText() + "\n  Basis Data:  NULL\n";
    for (int i = 0; i < 17; ++i)
        expected += "    Unknown4[" + std::to_string(i) + "]:  0\n";
    EXPECT_EQ(t.AsText(false), expected);

    Bytes b;
    // Six bytes for a count of 3 are listed as three rows of two, so the fourth byte appears as
    // [1][1]. The 250 shows that entries print as unsigned numbers, not as characters or negative
    // values.
    b.u32(9).u32(3).u8(1).u8(2).u8(3).u8(4).u8(5).u8(250);
    BlockRef<NiObject> block = RoundTrip("NiBSplineData", b, V(20, 0, 0, 4), {}, 0);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->AsText(false), "  Unknown Int:  9\n"
                                    "  Count:  3\n"
                                    "      Unknown Data[0][0]:  1\n"
                                    "      Unknown Data[0][1]:  2\n"
                                    "      Unknown Data[1][0]:  3\n"
                                    "      Unknown Data[1][1]:  4\n"
                                    "      Unknown Data[2][0]:  5\n"
                                    "      Unknown Data[2][1]:  250\n");

    NiBSplineCompFloatInterpolator f;
    std::string floats = "  Start Time:  0\n  Stop Time:  0\n";
    for (int i = 0; i < 6; ++i)
        floats += "    Unknown Floats[" + std::to_string(i) + "]:  0\n";
    EXPECT_EQ(f.AsText(false), floats);
}

TEST(BSplineBlocks, ACountBeyondTheBytesLeftIsRefused) {
    Bytes b;
    // The count asks for 0x40000000 pairs, which is 2 GiB, while two bytes remain. The read has to
    // fail with a std::runtime_error; a failed allocation would not pass, because std::bad_alloc
    // is not derived from that class.
    b.u32(0).u32(0x40000000).u8(1).u8(2);
    NiBSplineData data;
    InStream in(b.str());
    LinkStack links;
    EXPECT_THROW(data.Read(in, links, V(20, 0, 0, 4), 0), std::runtime_error);
}

} // namespace
