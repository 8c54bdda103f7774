// B-spline interpolators and their data blocks: byte layouts, links and
// listings.
#include "blocks/anim/NiBSpline.h"
#include "blocks/anim/NiControllerSequence.h"
#include "blocks/anim/NiTransformController.h"
#include "blocks/scene/EffectTestSupport.h"
#include "blocks/scene/NiNode.h"
#include "blocks/scene/SceneBaseSupport.h"
#include "core/NifFile.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

using namespace Vornik;
using EffectTest::kNone;
using EffectTest::RoundTrip;
using VornikTest::Bytes;

namespace {

// Builds n floats that rise by 1 from first, so Floats(4, 1) gives 1, 2, 3, 4. Because neighbours
// differ, an element that is swapped or skipped changes the bytes compared.
Bytes Floats(size_t n, float first) {
    Bytes b;
    for (size_t i = 0; i < n; ++i)
        b.f32(first + float(i));
    return b;
}

// Block 0 spline data, 1 basis data, 2 a node.
ObjectList SplineGraph() {
    return {BlockRef<NiObject>(new NiBSplineData), BlockRef<NiObject>(new NiBSplineBasisData),
            CreateBlock("NiNode")};
}

// Keeps the order in which OwnedLinks lists the blocks, so comparing two such vectors checks
// identity and order together. The pointers are borrowed and count no reference.
std::vector<NiObject*> Owned(NiObject& block) {
    std::vector<NiObject*> got;
    for (auto& r : block.OwnedLinks())
        got.push_back(r.Get());
    return got;
}

// The same bytes run at both versions, so the layout must not differ between them.
TEST(BSplineBlocks, RoundTripAtEveryVersionWithTheirSizes) {
    // Start and stop time, the first 8 bytes of each interpolator. The cases append to copies of
    // it, which leaves this one unchanged.
    Bytes times;
    times.f32(0.5f).f32(4);
    struct Case {
        const char* name;
        Bytes bytes;
        // Written out by hand. An interpolator takes 8 bytes of times, 8 of links and 4 per float,
        // so 17 floats give 84. Spline data takes 8 bytes plus 2 per count, so a count of 3 gives
        // 14 and a count of 0 gives 8.
        size_t size;
        std::vector<uint32_t> links; // the indices, which also give the owned links
    } cases[] = {
        {"NiBSplineCompFloatInterpolator",
         Bytes(times).u32(0).u32(1).append(Floats(4, 1)),
         32,
         {0, 1}},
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
        for (FileVersion v : {V(10, 1, 0, 106), V(20, 0, 0, 5)}) {
            SCOPED_TRACE(testing::Message() << c.name << " " << std::hex << v);
            // Checks the fixture itself, so that a miscounted float list is not mistaken for a
            // fault in the block.
            EXPECT_EQ(c.bytes.size(), c.size);
            // A new graph for each pass, so no link from an earlier pass can satisfy the
            // comparison below.
            ObjectList objects = SplineGraph();
            BlockRef<NiObject> block = RoundTrip(c.name, c.bytes, v, objects, c.links.size());
            ASSERT_TRUE(block);
            std::vector<NiObject*> expected;
            for (uint32_t i : c.links)
                expected.push_back(objects[i].Get());
            // Data must come before basis data. The Point3 case links the node at index 2 in its
            // second slot, and that block has to appear among the owned links too.
            EXPECT_EQ(Owned(*block), expected);
        }
    }
    // The shared base class cannot be created by name, unlike the three interpolators above.
    EXPECT_FALSE(CreateBlock("NiBSplineInterpolator"));
}

TEST(BSplineBlocks, DataLinksAreCheckedUnknownLinkTakesAnyBlock) {
    ObjectList objects = SplineGraph();
    // Unknown Link names the basis data, then the node: both resolve.
    for (uint32_t any : {1u, 2u}) {
        Bytes b;
        // The data link is none, yet the expected count stays 2: a link slot is counted even when
        // it names no block.
        b.f32(0).f32(0).u32(kNone).u32(any).append(Floats(6, 0));
        EXPECT_TRUE(RoundTrip("NiBSplineCompPoint3Interpolator", b, V(20, 0, 0, 4), objects, 2));
    }
    // Each case has exactly one link of the wrong class, and its other link is right or none, so
    // the error can come from one slot only.
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"NiBSplineCompFloatInterpolator", Bytes().f32(0).f32(0).u32(1).u32(1).append(Floats(4, 0))},
        {"NiBSplineCompFloatInterpolator", Bytes().f32(0).f32(0).u32(0).u32(0).append(Floats(4, 0))},
        {"NiBSplineCompPoint3Interpolator",
         Bytes().f32(0).f32(0).u32(1).u32(kNone).append(Floats(6, 0))},
        {"NiBSplineCompTransformInterpolator",
         Bytes().f32(0).f32(0).u32(kNone).u32(0).append(Floats(17, 0))},
    };
    for (const auto& c : cases) {
        BlockRef<NiObject> block = CreateBlock(c.name);
        InStream in(c.bytes.str());
        LinkStack links;
        // Stands outside the try block because reading has to succeed: the class of a linked block
        // is checked when links are resolved, not when their indices are read.
        block->Read(in, links, V(20, 0, 0, 4), 0);
        try {
            block->ResolveLinks(objects, links, V(20, 0, 0, 4), 0);
            ADD_FAILURE() << c.name << " resolved";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), SceneBaseTest::kCastError);
        }
    }
}

// Mostly default-built blocks, so unset numbers must list as 0 and unset links as NULL.
TEST(BSplineBlocks, ListingsShowEveryElement) {
    NiBSplineCompTransformInterpolator t;
    t.SetStartTime(1);
    t.SetStopTime(2);
    BlockRef<NiBSplineData> data(new NiBSplineData);
    t.SetData(data);
    std::string expected =
        "  Start Time:  1\n  Stop Time:  2\n  Data:  " + data->IdText() + "\n  Basis Data:  NULL\n";
    // The listing numbers all 17 floats from 0 to 16, with no shortening of long arrays.
    for (int i = 0; i < 17; ++i)
        expected += "    Unknown4[" + std::to_string(i) + "]:  0\n";
    EXPECT_EQ(t.AsText(false), expected);

    Bytes b;
    // The last byte is above 127 on purpose: it must list as 250, not as a negative number or a
    // character. The six bytes fill three rows of two, so the fifth byte, 5, is element [2][0].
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

    // The reverse of the transform case: here the basis data is set and the data is not, so
    // exchanged labels would show.
    NiBSplineCompFloatInterpolator f;
    BlockRef<NiBSplineBasisData> basis(new NiBSplineBasisData);
    f.SetBasisData(basis);
    std::string floats =
        "  Start Time:  0\n  Stop Time:  0\n  Data:  NULL\n  Basis Data:  " + basis->IdText() + "\n";
    for (int i = 0; i < 4; ++i)
        floats += "    Unknown Floats[" + std::to_string(i) + "]:  0\n";
    EXPECT_EQ(f.AsText(false), floats);
}

// Reads a block without resolving links, and drops the link stack. That suits the two data classes
// used here, which push no links.
template <class T> BlockRef<T> ReadBlock(const Bytes& bytes) {
    BlockRef<T> block(new T);
    InStream in(bytes.str());
    LinkStack links;
    block->Read(in, links, V(20, 0, 0, 5), 0);
    return block;
}

// A keyframe file whose blocks stand in another order than a write gives
// them: every spline interpolator's data and basis data move to new indices.
TEST(BSplineBlocks, AKeyframeFileRenumberedByAWriteKeepsItsSplineTargets) {
    BlockRef<NiBSplineCompFloatInterpolator> floats(new NiBSplineCompFloatInterpolator);
    BlockRef<NiBSplineCompPoint3Interpolator> points(new NiBSplineCompPoint3Interpolator);
    // The first integers 7, 8 and 9 tell the three blocks apart in their listings, which is how
    // they are recognised after the trip.
    BlockRef<NiBSplineData> floatData = ReadBlock<NiBSplineData>(Bytes().u32(7).u32(0));
    BlockRef<NiBSplineData> pointData = ReadBlock<NiBSplineData>(Bytes().u32(8).u32(0));
    BlockRef<NiBSplineBasisData> basis = ReadBlock<NiBSplineBasisData>(Bytes().u32(9));
    floats->SetData(floatData);
    floats->SetBasisData(basis);
    // This interpolator gets no basis data, so a none link travels through the renumbering as
    // well.
    points->SetData(pointData);
    BlockRef<NiControllerSequence> sequence(new NiControllerSequence);
    // Records are added in this order, floats first, and the checks at the end rely on it.
    for (const BlockRef<NiInterpolator>& interpolator :
         {BlockRef<NiInterpolator>(floats), BlockRef<NiInterpolator>(points)}) {
        BlockRef<NiNode> bone(new NiNode);
        bone->SetName("Bone");
        BlockRef<NiTransformController> controller(new NiTransformController);
        controller->SetInterpolator(interpolator);
        bone->AddController(controller);
        sequence->AddInterpolator(controller, 0);
    }
    BlockRef<NiObject> palette = sequence->GetControllerData().front().stringPalette;
    // The data and basis data come before the interpolators, in reverse.
    const ObjectList blocks{sequence, palette, basis, pointData, floatData, points, floats};
    FileHeader header;
    header.version = V(20, 0, 0, 5);
    for (const auto& block : blocks) {
        header.blockTypes.push_back(block->TypeObject().Name());
        // The argument is the size before the push, so block i points to type entry i. Spline data
        // therefore has two entries, 3 and 4, with the same name.
        header.blockTypeIndex.push_back(static_cast<uint16_t>(header.blockTypeIndex.size()));
    }
    OutStream file;
    WriteBlocksToStream(file, header, blocks, {0});

    InStream in(file.str());
    const ObjectList read = ReadBlocksFromStream(in);
    // Has to hold before read[0] is used as the root of the second write.
    ASSERT_EQ(read.size(), blocks.size());
    OutStream out;
    WriteStream(out, read[0], V(20, 0, 0, 5), 0);
    InStream back(out.Take());
    const BlockRef<NiObject> copy = ReadWrittenTree(back);
    // Seven blocks again: none was lost, and a block linked from two places was not written twice.
    EXPECT_EQ(ReachableBlocks(copy.Get()).size(), blocks.size());
    const std::vector<ControlledBlock> records =
        CastBlock<NiControllerSequence>(copy)->GetControllerData();
    ASSERT_EQ(records.size(), 2u);
    const auto floatsBack = CastBlock<NiBSplineCompFloatInterpolator>(records[0].interpolator);
    const auto pointsBack = CastBlock<NiBSplineCompPoint3Interpolator>(records[1].interpolator);
    ASSERT_TRUE(floatsBack && floatsBack->GetData() && floatsBack->GetBasisData());
    ASSERT_TRUE(pointsBack && pointsBack->GetData());
    // The copies are new objects, so they are compared by listing. Exchanged targets would show as
    // 8 in place of 7.
    EXPECT_EQ(floatsBack->GetData()->AsText(false), floatData->AsText(false));
    EXPECT_EQ(floatsBack->GetBasisData()->AsText(false), basis->AsText(false));
    EXPECT_EQ(pointsBack->GetData()->AsText(false), pointData->AsText(false));
}

TEST(BSplineBlocks, ACountBeyondTheBytesLeftIsRefused) {
    Bytes b;
    // At two bytes per count this claims 0x80000000 bytes while two are left. Read itself has to
    // throw.
    b.u32(0).u32(0x40000000).u8(1).u8(2);
    NiBSplineData data;
    InStream in(b.str());
    LinkStack links;
    EXPECT_THROW(data.Read(in, links, V(20, 0, 0, 4), 0), std::runtime_error);
}

} // namespace
