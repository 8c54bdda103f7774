// Morph data: the per-version morph layout, the vertex-count invariant its
// setters keep, the checked morph indices and the listing of a morph.
#include "PropertyControllerTestSupport.h"

#include "blocks/anim/NiMorphData.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

using namespace Vornik;
using namespace PropertyControllerTest;

namespace {

// Two morphs of two vectors: the first with two quadratic keys (where the
// version has keys), the second with none. Files of 10.1.0.106, and those of
// 20.0.0.4 with user version 0, store an int after the frame name.
Bytes MorphDataBytes(FileVersion v, UserVersion user = 0) {
    Bytes b;
    b.u32(2).u32(2).u8(9);
    for (int m = 0; m < 2; ++m) {
        if (v >= V(10, 1, 0, 106)) b.str(m == 0 ? "smile" : "");
        if (v <= V(10, 0, 1, 2)) {
            if (m == 0) {
                b.u32(2).u32(2);
                b.f32(0).f32(0.5f).f32(0.1f).f32(0.2f);
                b.f32(1).f32(1.5f).f32(0.3f).f32(0.4f);
            } else {
                // No keys, and still the key type.
                b.u32(0).u32(3);
            }
        }
        if (v == V(10, 1, 0, 106) || (v == V(20, 0, 0, 4) && user == 0)) b.u32(40 + m);
        for (int i = 0; i < 6; ++i)
            b.f32(float(m * 10 + i));
    }
    return b;
}

TEST(MorphData, RoundTripsAtEachLayout) {
    const std::pair<FileVersion, UserVersion> layouts[] = {
        {V(4, 2, 2, 0), 0},  {V(10, 0, 1, 2), 0},  {V(10, 1, 0, 0), 0}, {V(10, 1, 0, 106), 0},
        {V(20, 0, 0, 4), 0}, {V(20, 0, 0, 4), 11}, {V(20, 0, 0, 5), 0}, {V(20, 0, 0, 5), 11}};
    for (auto [v, user] : layouts) {
        SCOPED_TRACE(testing::Message() << std::hex << v << " user " << std::dec << user);
        auto block = CastBlock<NiMorphData>(
            RoundTrip("NiMorphData", MorphDataBytes(v, user), v, {}, 0, user));
        ASSERT_TRUE(block);
        EXPECT_TRUE(block->OwnedLinks().empty());
        EXPECT_EQ(block->GetMorphCount(), 2u);
        EXPECT_EQ(block->GetVertexCount(), 2u);
        EXPECT_EQ(block->GetMorphVerts(1)[1].z, 15.0f);
        const bool keyed = v <= V(10, 0, 1, 2);
        EXPECT_EQ(block->GetMorphKeyType(0), keyed ? KeyType::QUADRATIC_KEY : KeyType(0));
        EXPECT_EQ(block->GetMorphKeyType(1), keyed ? KeyType::TBC_KEY : KeyType(0));
        ASSERT_EQ(block->GetMorphKeys(0).size(), keyed ? 2u : 0u);
        if (keyed) {
            EXPECT_EQ(block->GetMorphKeys(0)[1].backwardTangent, 0.4f);
        }
    }
}

TEST(MorphData, CountsBeyondTheBytesLeftAreRefused) {
    struct Case {
        FileVersion v;
        uint32_t morphs, vertices;
    } cases[] = {
        {V(20, 0, 0, 4), 100000, 1000},   // the vectors could not be there
        {V(10, 1, 0, 0), 0xFFFFFFFFu, 0}, // empty morphs, but not that many
        {V(4, 2, 2, 0), 2, 0x40000000u},  // 12 GB of vectors, counted without overflow
    };
    for (const auto& c : cases) {
        Bytes b;
        b.u32(c.morphs).u32(c.vertices).u8(0).zeros(64);
        NiMorphData data;
        InStream in(b.str());
        LinkStack links;
        EXPECT_THROW(data.Read(in, links, c.v, 0), std::runtime_error);
    }
}

TEST(MorphData, SettersKeepEveryMorphAtTheVertexCount) {
    NiMorphData data;
    data.SetVertexCount(5);
    data.SetMorphCount(2);
    ASSERT_EQ(data.GetMorphVerts(1).size(), 5u);
    std::vector<Float3> five(5);
    five[2].x = 7;
    data.SetMorphVerts(0, five);

    data.SetVertexCount(3);
    EXPECT_EQ(data.GetMorphVerts(0).size(), 3u);
    EXPECT_EQ(data.GetMorphVerts(0)[2].x, 7.0f);
    EXPECT_EQ(data.GetMorphVerts(1).size(), 3u);
    data.SetMorphCount(4);
    EXPECT_EQ(data.GetMorphCount(), 4u);
    EXPECT_EQ(data.GetMorphVerts(3).size(), 3u);
    EXPECT_EQ(data.GetMorphKeyType(3), KeyType(0));

    try {
        data.SetMorphVerts(0, std::vector<Float3>(2));
        ADD_FAILURE() << "a short list was taken";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(),
                     "Input array size must equal Vertex Count.  Call SetVertexCount() to resize.");
    }
    EXPECT_EQ(data.GetMorphVerts(0)[2].x, 7.0f);

    // A morph index past the list is refused, never read or written out of bounds.
    EXPECT_THROW(data.GetMorphVerts(4), std::runtime_error);
    EXPECT_THROW(data.SetMorphKeys(4, {}), std::runtime_error);
    EXPECT_THROW(data.GetMorphKeyType(100), std::runtime_error);

    // The written morph count follows the list; a morph of this version is
    // its frame name and its vectors.
    data.SetMorphCount(1);
    Bytes expected;
    expected.u32(1).u32(3).u8(0).str("");
    for (int i = 0; i < 9; ++i)
        expected.f32(i == 6 ? 7.0f : 0.0f);
    EXPECT_EQ(Written(data, V(20, 0, 0, 5)), expected.str());
}

TEST(MorphData, ListingOfAMorph) {
    NiMorphData data;
    data.SetVertexCount(1);
    data.SetMorphCount(2);
    data.SetMorphKeyType(1, KeyType::LINEAR_KEY);
    AnimKey<float> key;
    key.time = 2;
    key.data = 0.5f;
    data.SetMorphKeys(1, {key});
    const std::string morph0 = "    Frame Name:  \n"
                               "    Num Morph Keys:  0\n"
                               "    Morph Interpolation:  Invalid Value! - 0\n"
                               "    Unknown Int:  0\n"
                               "      Vectors[0]:  (     0,     0,     0)\n";
    const std::string morph1 = "    Frame Name:  \n"
                               "    Num Morph Keys:  1\n"
                               "    Morph Interpolation:  LINEAR_KEY\n"
                               "      Morph Keys[0]:  Time:  2\nData:  0.5\nForward Tangent:  0\n"
                               "Backward Tangent:  0\nBias:  0\nContinuity:  0\n\n"
                               "    Unknown Int:  0\n"
                               "      Vectors[0]:  (     0,     0,     0)\n";
    EXPECT_EQ(data.AsText(false), "  Num Morphs:  2\n"
                                  "  Num Vertices:  1\n"
                                  "  Unknown Byte:  0\n" +
                                      morph0 + morph1);

    data.SetVertexCount(22);
    const std::string cut = data.AsText(false);
    EXPECT_NE(cut.find("      Vectors[20]:  (     0,     0,     0)\n<Data Truncated."),
              std::string::npos);
    EXPECT_EQ(data.AsText(true).find("<Data Truncated."), std::string::npos);
}

} // namespace
