// Triangle geometry data: layouts per version, the UV-set and presence
// gates, the setters and their refusals, strips to triangles, bounding
// spheres, match groups and the listing.
#include "EffectTestSupport.h"

#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiSkinData.h"
#include "blocks/scene/NiSkinPartition.h"
#include "blocks/scene/NiTriShapeData.h"
#include "blocks/scene/NiTriStripsData.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>

using namespace Vornik;
using namespace EffectTest;

namespace {

// What the base part of a fixture holds. Vertex i is (i, 2i, 3i).
struct Base {
    // ShapeBytes uses vertex indices up to 2 in its triangles and its match group, so three
    // vertices are the fewest that cover them.
    uint16_t numVertices = 3;
    bool hasVertices = true;
    bool hasNormals = true;
    uint8_t unknownByte = 0x10; // announces the unknown vectors (from 10.1.0.0)
    bool hasColors = true;
    uint8_t uvSetsByte = 1; // "Num UV Sets 2", from 10.0.1.0
    uint16_t numUVSets = 1; // "Num UV Sets", up to 4.2.2.0
    bool hasUV = true;
    uint32_t unknownLink = 1; // from 20.0.0.4
};

size_t UVSetsIn(FileVersion v, const Base& s) {
    if (v <= V(4, 2, 2, 0)) return s.numUVSets;
    if (v >= V(10, 0, 1, 0)) return s.uvSetsByte & 0x3F;
    return 0;
}

// All three conditions must hold: with hasNormals false, the bit in unknownByte announces nothing,
// even from 10.1.0.0.
bool UnknownVectorsIn(FileVersion v, const Base& s) {
    return v >= V(10, 1, 0, 0) && s.hasNormals && (s.unknownByte & 0x10);
}

// Appends one list of n vectors. The scale makes the lists tell-tale: vertex 2 is (2, 4, 6) at
// scale 1 and (1, 2, 3) at 0.5, so two lists swapped or read from the wrong place do not compare
// equal. Returns b so that calls can be nested.
Bytes& Vectors(Bytes& b, uint16_t n, float scale) {
    for (uint16_t i = 0; i < n; ++i)
        b.f32(scale * i).f32(scale * 2 * i).f32(scale * 3 * i);
    return b;
}

// Builds by hand the bytes a block must read and write at version v. The order of the appends is
// the layout itself, and the tests compare written blocks with it byte for byte, so moving or
// regating a line here changes what every test using it demands.
Bytes BaseBytes(FileVersion v, const Base& s) {
    Bytes b;
    const uint16_t n = s.numVertices;
    if (v >= V(10, 2, 0, 0)) b.str("Geometry");
    b.u16(n);
    if (v >= V(10, 1, 0, 0)) b.u16(7);
    Bool(b, v, s.hasVertices);
    if (s.hasVertices) Vectors(b, n, 1);
    if (v >= V(10, 0, 1, 0)) b.u8(s.uvSetsByte).u8(s.unknownByte);
    Bool(b, v, s.hasNormals);
    if (s.hasNormals) Vectors(b, n, 0.5f);
    // The inner call runs first, so the list at scale 0.25 comes before the one at scale 4.
    if (UnknownVectorsIn(v, s)) Vectors(Vectors(b, n, 0.25f), n, 4);
    // The three default vertices span a box from (0, 0, 0) to (2, 4, 6), whose centre is also (1,
    // 2, 3), but its radius would be sqrt(14), about 3.74. The stored 9.5 therefore shows up in
    // the byte comparison if a read or write recomputed the sphere.
    b.f32(1).f32(2).f32(3).f32(9.5f);
    Bool(b, v, s.hasColors);
    if (s.hasColors)
        for (uint16_t i = 0; i < n; ++i)
            b.f32(0.5f).f32(0.25f).f32(i).f32(1);
    if (v <= V(4, 2, 2, 0)) b.u16(s.numUVSets);
    // Only the flag is written from hasUV. The sets below follow their count whatever the flag
    // says, which lets a test build a file whose flag contradicts its content.
    if (v <= V(4, 0, 0, 2)) Bool(b, v, s.hasUV);
    for (size_t set = 0; set < UVSetsIn(v, s); ++set)
        for (uint16_t i = 0; i < n; ++i)
            b.f32(float(set)).f32(i);
    if (v >= V(10, 0, 1, 0)) b.u16(8);
    if (v >= V(20, 0, 0, 4)) b.u32(s.unknownLink);
    return b;
}

bool TrianglesIn(FileVersion v, bool flag) {
    return v <= V(10, 0, 1, 2) || (v >= V(10, 1, 0, 0) && flag);
}

// Two triangles (or their count alone) and one match group {0, 2}.
Bytes ShapeBytes(FileVersion v, bool hasTriangles, uint16_t numTriangles = 2) {
    Bytes b;
    // The point total is a 32-bit field, three for each triangle counted. The list below is fixed
    // at two triangles, so a caller that gets the list must leave numTriangles at 2; other counts
    // fit only where the list is absent.
    b.u16(numTriangles).u32(3u * numTriangles);
    if (v >= V(10, 1, 0, 0)) Bool(b, v, hasTriangles);
    if (TrianglesIn(v, hasTriangles)) b.u16(0).u16(1).u16(2).u16(2).u16(1).u16(0);
    b.u16(1).u16(2).u16(0).u16(2);
    return b;
}

// Strips of 3 and 4 points (or their lengths alone).
Bytes StripsBytes(FileVersion v, bool hasPoints, uint16_t numTriangles = 3) {
    Bytes b;
    // The default of 3 triangles is what the lengths give: 3 - 2 from the first strip and 4 - 2
    // from the second. A test may pass another count, as it is stored apart from the lengths.
    b.u16(numTriangles).u16(2).u16(3).u16(4);
    if (v >= V(10, 1, 0, 0)) Bool(b, v, hasPoints);
    // The points of both strips lie end to end, 0 1 2 and then 2 1 0 1; only the lengths above
    // tell where one stops.
    if (TrianglesIn(v, hasPoints)) b.u16(0).u16(1).u16(2).u16(2).u16(1).u16(0).u16(1);
    return b;
}

// Two blocks, so that the default unknownLink of 1 names the second one when links are resolved.
ObjectList Objects() { return {CreateBlock("NiNode"), CreateBlock("NiNode")}; }

// Reads a fresh block from the bytes and resolves its links. Read only collects link numbers on
// the stack, so ResolveLinks must come after it with the same stack and version. Bytes left over
// count as a failure, which catches a field read too short or skipped; an exception from Read
// passes to the caller.
template <class T> BlockRef<T> ReadBlock(const std::string& bytes, FileVersion v) {
    BlockRef<T> block(new T);
    InStream in(bytes);
    LinkStack links;
    block->Read(in, links, v, 0);
    EXPECT_TRUE(in.AtEnd()) << in.Remaining() << " bytes left unread";
    block->ResolveLinks(Objects(), links, v, 0);
    return block;
}

const FileVersion kLayouts[] = {V(4, 0, 0, 2),  V(4, 1, 0, 1),  V(4, 2, 2, 0),  V(5, 0, 0, 1),
                                V(10, 0, 1, 0), V(10, 0, 1, 2), V(10, 0, 1, 3), V(10, 1, 0, 0),
                                V(10, 2, 0, 0), V(20, 0, 0, 4), V(20, 0, 0, 5)};

TEST(GeometryData, BothClassesRoundTripAtEachLayout) {
    for (FileVersion v : kLayouts) {
        for (bool flag : {false, true}) {
            SCOPED_TRACE(testing::Message() << std::hex << v << " flags " << flag);
            Base s;
            s.hasNormals = flag;
            s.hasColors = !flag;
            s.hasUV = UVSetsIn(v, s) != 0; // as real files hold it: the sets follow
            const size_t pushed = v >= V(20, 0, 0, 4) ? 1 : 0;
            ObjectList objects = Objects();

            // The triangle count follows the list, which files between
            // 10.0.1.2 and 10.1.0.0 never hold.
            Bytes shape = BaseBytes(v, s);
            shape.append(ShapeBytes(v, true, TrianglesIn(v, true) ? 2 : 0));
            auto shapeBlock = RoundTrip("NiTriShapeData", shape, v, objects, pushed);
            auto shapeData = CastBlock<NiTriShapeData>(shapeBlock);
            ASSERT_TRUE(shapeData);
            EXPECT_EQ(shapeData->GetVertices().size(), 3u);
            EXPECT_EQ(shapeData->GetNormals().size(), flag ? 3u : 0u);
            EXPECT_EQ(shapeData->GetUVSetCount(), UVSetsIn(v, s));
            EXPECT_EQ(shapeData->GetTriangles().size(), TrianglesIn(v, true) ? 2u : 0u);
            EXPECT_EQ(shapeData->OwnedLinks().size(), pushed);

            Bytes strips = BaseBytes(v, s);
            strips.append(StripsBytes(v, true));
            auto stripsData = CastBlock<NiTriStripsData>(
                RoundTrip("NiTriStripsData", strips, v, objects, pushed));
            ASSERT_TRUE(stripsData);
            EXPECT_EQ(stripsData->GetStripCount(), TrianglesIn(v, true) ? 2 : 0);
        }
    }
}

TEST(GeometryData, UVSetCountFollowsTheVersion) {
    struct Case {
        FileVersion v;
        uint8_t storedByte;
        uint16_t oldCount;
        size_t sets;
    } cases[] = {
        {V(4, 2, 2, 0), 0, 2, 2},     // "Num UV Sets"
        {V(10, 0, 1, 0), 0x41, 0, 1}, // the low six bits of "Num UV Sets 2"
        {V(5, 0, 0, 1), 0x41, 2, 0},  // neither count in between
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.v);
        Base s;
        s.uvSetsByte = c.storedByte;
        s.numUVSets = c.oldCount;
        Bytes bytes = BaseBytes(c.v, s);
        bytes.append(ShapeBytes(c.v, true));
        auto data = ReadBlock<NiTriShapeData>(bytes, c.v);
        EXPECT_EQ(data->GetUVSetCount(), c.sets);
        // The low six bits follow the sets; bits 6 and 7 read are written back.
        s.uvSetsByte = static_cast<uint8_t>((c.storedByte & 0xC0) | c.sets);
        Bytes expected = BaseBytes(c.v, s);
        expected.append(ShapeBytes(c.v, true));
        EXPECT_EQ(Written(*data, c.v, Objects()), expected.str());
    }
}

// "Has UV" (up to 4.0.0.2) says whether UV sets follow: it is written from
// the sets, whatever a block read from a newer file holds, and the strict
// read (as other readers) reads the sets only when it is set.
TEST(GeometryData, HasUVIsWrittenFromTheSets) {
    Base s;
    // With bit 4 clear the newer file has no unknown vectors. Otherwise the writes at the older
    // versions would be refused before the UV flag could be looked at.
    s.unknownByte = 0;
    s.unknownLink = kNone; // a link 4.0.0.2 cannot store would refuse the write
    Bytes newer = BaseBytes(V(20, 0, 0, 5), s);
    newer.append(ShapeBytes(V(20, 0, 0, 5), true));
    for (FileVersion v : {V(4, 0, 0, 2), V(4, 1, 0, 12)}) {
        SCOPED_TRACE(testing::Message() << std::hex << v);
        auto data = ReadBlock<NiTriShapeData>(newer, V(20, 0, 0, 5));
        Bytes expected = BaseBytes(v, s);
        expected.append(ShapeBytes(v, true));
        EXPECT_EQ(Written(*data, v, Objects()), expected.str());
        NiTriShapeData strict;
        EXPECT_TRUE(ReadsStrictly(strict, expected, v));
        EXPECT_EQ(strict.GetUVSetCount(), 1);
    }
    // A flag that denies the sets that follow: read whatever it says, but
    // not by a reader that obeys it.
    s.hasUV = false;
    Bytes denied = BaseBytes(V(4, 0, 0, 2), s);
    denied.append(ShapeBytes(V(4, 0, 0, 2), true));
    EXPECT_EQ(ReadBlock<NiTriShapeData>(denied, V(4, 0, 0, 2))->GetUVSetCount(), 1);
    NiTriShapeData strict;
    EXPECT_FALSE(ReadsStrictly(strict, denied, V(4, 0, 0, 2)));
}

// Every real file holds three indices a triangle there; a file that says
// otherwise is read, written with the count its triangles make, and
// refused by the strict read.
TEST(GeometryData, TrianglePointsAreThreeATriangle) {
    const FileVersion v = V(10, 0, 1, 0);
    Bytes odd = BaseBytes(v, Base());
    // Two triangles are announced with 5 points instead of 6, followed by six indices and the
    // usual match group. A reader that sized the list by the point count would take five indices
    // and then misread the rest.
    odd.u16(2).u32(5).u16(0).u16(1).u16(2).u16(2).u16(1).u16(0).u16(1).u16(2).u16(0).u16(2);
    auto data = ReadBlock<NiTriShapeData>(odd, v);
    Bytes expected = BaseBytes(v, Base());
    expected.append(ShapeBytes(v, true));
    EXPECT_EQ(Written(*data, v, Objects()), expected.str());
    NiTriShapeData strict;
    EXPECT_FALSE(ReadsStrictly(strict, odd, v));
    EXPECT_TRUE(ReadsStrictly(strict, expected, v));
}

// The unknown vectors are stored from 10.1.0.0, with normals and bit 4 of
// "Unknown Byte": a write where they cannot go refuses them.
TEST(GeometryData, UnknownVectorsAVersionCannotStoreAreRefused) {
    Bytes bytes = BaseBytes(V(10, 1, 0, 0), Base());
    bytes.append(ShapeBytes(V(10, 1, 0, 0), true));
    auto data = ReadBlock<NiTriShapeData>(bytes, V(10, 1, 0, 0));
    // Shows first that the block writes back unchanged at its own version, so the refusals below
    // come from the version asked for and not from the data.
    EXPECT_EQ(Written(*data, V(10, 1, 0, 0), Objects()), bytes.str());
    for (FileVersion v : {V(10, 0, 1, 0), V(4, 0, 0, 2)}) {
        try {
            Written(*data, v, Objects());
            // Reached only when the write did not throw; without it a missing refusal would let
            // the test pass.
            ADD_FAILURE() << "written at " << std::hex << v;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot write \"Unknown Vectors 1\" at version " + VersionText(v) +
                          ": files of that version do not store it, so its 3 entries would be lost.");
        }
    }
}

TEST(GeometryData, AbsentTrianglesAndPointsAreNotSized) {
    // 12 triangles announced, none present: nothing is read, 0 is written.
    const FileVersion v = V(10, 1, 0, 0);
    Bytes bytes = BaseBytes(v, Base());
    // The count of 12 brings 36 points with it, yet no index follows. A reader that sized its list
    // by the count would hold 12 triangles that the file does not contain.
    bytes.append(ShapeBytes(v, false, 12));
    auto shape = ReadBlock<NiTriShapeData>(bytes, v);
    EXPECT_TRUE(shape->GetTriangles().empty());
    Bytes expected = BaseBytes(v, Base());
    expected.append(ShapeBytes(v, false, 0));
    EXPECT_EQ(Written(*shape, v, Objects()), expected.str());

    // Strips without points keep their count and lengths, and give no triangles.
    Bytes strips = BaseBytes(v, Base());
    // Here the stored count of 3 and the lengths 3 and 4 must come back unchanged, unlike the
    // triangle count of a shape, which is written from the list it holds.
    strips.append(StripsBytes(v, false, 3));
    auto data = ReadBlock<NiTriStripsData>(strips, v);
    EXPECT_EQ(data->GetStripCount(), 0);
    EXPECT_TRUE(data->GetTriangles().empty());
    EXPECT_EQ(Written(*data, v, Objects()), strips.str());
    // Lengths that announce points which do not exist cannot be written
    // where points carry no flag.
    EXPECT_THROW(Written(*data, V(10, 0, 1, 2), Objects()), std::runtime_error);
}

// Triangle k of a strip takes points k, k + 1 and k + 2, in reverse order when k is odd, so that
// all face the same way. In 0 1 2 3 4 the second one is {3, 2, 1}. The parity starts again with
// each strip: 3 4 5 6 begins with {3, 4, 5} although a triangle came before it. A strip of two
// points gives none.
TEST(GeometryData, StripsUnrollWithAlternatingWinding) {
    using Strips = std::vector<std::vector<uint16_t>>;
    using Tris = std::vector<std::array<uint16_t, 3>>;
    struct Case {
        Strips strips;
        Tris triangles;
    } cases[] = {
        {{{0, 1, 2, 3, 4}}, {{0, 1, 2}, {3, 2, 1}, {2, 3, 4}}},
        {{{5, 6}}, {}},
        {{{0, 1, 2}, {3, 4, 5, 6}}, {{0, 1, 2}, {3, 4, 5}, {6, 5, 4}}},
        // A repeated index joins two runs: its degenerate triangles stay.
        {{{0, 1, 2, 2, 3}}, {{0, 1, 2}, {2, 2, 1}, {2, 2, 3}}},
    };
    for (const auto& c : cases) {
        NiTriStripsData data;
        // The count must be set first, since SetStrip refuses an index at or past it.
        data.SetStripCount(static_cast<int32_t>(c.strips.size()));
        for (size_t i = 0; i < c.strips.size(); ++i)
            data.SetStrip(static_cast<int32_t>(i), c.strips[i]);
        Tris got;
        for (const Triangle& t : data.GetTriangles())
            got.push_back({t.index0, t.index1, t.index2});
        EXPECT_EQ(got, c.triangles);
        // The count is worked out from the strip lengths, so degenerate triangles have to be
        // included on both sides for the two to agree.
        EXPECT_EQ(data.CountStripTriangles(), c.triangles.size());
    }
}

TEST(GeometryData, StoredTriangleCountIsNotConsultedAndTheCountWraps) {
    const FileVersion v = V(4, 2, 2, 0);
    // The strips make 3 triangles; the stored counts are too low or too high on purpose. A reader
    // that trusted them would return 0, 1 or 40.
    for (uint16_t stored : {0, 1, 40}) {
        Bytes bytes = BaseBytes(v, Base());
        bytes.append(StripsBytes(v, true, stored));
        auto data = ReadBlock<NiTriStripsData>(bytes, v);
        EXPECT_EQ(data->GetTriangles().size(), 3u);
        // Written as held: only the strip setters recompute it.
        EXPECT_EQ(Written(*data, v, Objects()), bytes.str());
    }
    NiTriStripsData data;
    data.SetStripCount(2);
    data.SetStrip(0, std::vector<uint16_t>(40000, 1));
    data.SetStrip(1, std::vector<uint16_t>(30000, 2));
    // The strips give 69996 triangles, more than 16 bits can hold, so the count becomes 69996 -
    // 65536 = 4460. GetTriangles has no such limit and returns them all, so its size must not be
    // compared with this count for large strips.
    EXPECT_EQ(data.CountStripTriangles(), (39998 + 29998) % 65536);
    EXPECT_EQ(data.GetTriangles().size(), 39998u + 29998u);
}

TEST(GeometryData, StripsBuiltThroughTheSettersSurviveNewerFiles) {
    NiTriStripsData data;
    data.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    data.SetStripCount(1);
    data.SetStrip(0, {0, 1, 2, 3});
    for (FileVersion v : {V(10, 1, 0, 0), V(20, 0, 0, 5)}) {
        auto back = ReadBlock<NiTriStripsData>(Written(data, v), v);
        EXPECT_EQ(back->GetStrip(0), (std::vector<uint16_t>{0, 1, 2, 3}));
        EXPECT_EQ(back->GetTriangles().size(), 2u);
    }
    data.SetStripCount(0);
    auto back = ReadBlock<NiTriStripsData>(Written(data, V(20, 0, 0, 5)), V(20, 0, 0, 5));
    EXPECT_EQ(back->GetStripCount(), 0);
}

// The centre is the middle of the axis-aligned box, and the radius is the distance from it to the
// farthest vertex. For (0, 0, 0), (2, 0, 0) and (0, 4, 0) the centre is (1, 2, 0) and the radius
// sqrt(1 + 4).
TEST(GeometryData, SetVerticesRecomputesTheBoundingSphere) {
    struct Case {
        std::vector<Float3> vertices;
        Float3 center;
        float radius;
    } cases[] = {
        {{{0, 0, 0}, {2, 0, 0}, {0, 4, 0}}, {1, 2, 0}, std::sqrt(5.0f)},
        {{{3, -1, 2}}, {3, -1, 2}, 0},
        // The box centre, not the smallest sphere: the far vertex decides.
        {{{0, 0, 0}, {10, 0, 0}, {1, 0, 0}, {0, 0, -2}}, {5, 0, -1}, std::sqrt(26.0f)},
        {{}, {0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        NiTriShapeData data;
        // Gives the sphere a centre of (8, 8, 8) and a radius above 0 first, so that the case
        // without vertices proves a reset and not just untouched defaults.
        data.SetVertices({{7, 7, 7}, {9, 9, 9}});
        data.SetVertices(c.vertices);
        EXPECT_EQ(data.GetCenter(), c.center);
        EXPECT_FLOAT_EQ(data.GetRadius(), c.radius);
        EXPECT_EQ(data.GetVertices().size(), c.vertices.size());
    }
}

TEST(GeometryData, SetVerticesEmptiesWhatNamesTheOldVertices) {
    NiTriShapeData data;
    data.SetVertices({{0, 0, 0}, {1, 0, 0}});
    data.SetNormals({{0, 0, 1}, {0, 0, 1}});
    data.SetVertexColors({{1, 1, 1, 1}, {1, 1, 1, 1}});
    data.SetUVSetCount(2);
    data.SetUVSet(1, {{0, 0}, {1, 1}});
    data.SetTriangles({{0, 1, 1}});
    data.BuildMatchGroups();
    // The new list has as many vertices as the old one. The normals, colours and coordinates would
    // still fit by size, so what empties them is the call itself, not a mismatch.
    data.SetVertices({{5, 5, 5}, {6, 6, 6}});
    EXPECT_TRUE(data.GetNormals().empty());
    EXPECT_TRUE(data.GetVertexColors().empty());
    // The number of sets survives and only their contents go. Each set must then be filled again
    // before the block can be written with vertices.
    EXPECT_EQ(data.GetUVSetCount(), 2);
    EXPECT_TRUE(data.GetUVSet(1).empty());
    EXPECT_FALSE(data.HasMatchGroups());
    EXPECT_EQ(data.GetTriangles().size(), 1u);

    NiTriStripsData strips;
    strips.SetStripCount(1);
    // Taken while the block has no vertices at all, and kept below when there is only one: strip
    // indices are not checked against the vertex count, so keeping them in range is up to the
    // caller.
    strips.SetStrip(0, {0, 1, 2});
    strips.SetVertices({{1, 2, 3}});
    EXPECT_EQ(strips.GetStrip(0), (std::vector<uint16_t>{0, 1, 2}));
}

TEST(GeometryData, SettersRefuseAndKeepTheOldContent) {
    NiTriStripsData data;
    data.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    data.SetNormals({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
    data.SetVertexColors({{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}});
    data.SetUVSetCount(1);
    data.SetUVSet(0, {{0, 0}, {1, 0}, {0, 1}});
    data.SetStripCount(1);
    data.SetStrip(0, {0, 1, 2});
    // The verbose text lists each array in full, so comparing it after a refused call shows any
    // element that was changed before the error was thrown.
    const std::string before = data.AsText(true);

    const std::string orZero = "Vector size must equal Vertex Count or zero.";
    const std::string exact = "Vector size must equal Vertex Count.";
    struct Case {
        std::function<void()> call;
        std::string message; // empty: any message
    } cases[] = {
        {[&] {
             data.SetNormals({{0, 0, 1}, {0, 0, 1}});
         },
         orZero},
        {[&] {
             data.SetVertexColors({{1, 0, 0, 1}});
         },
         orZero},
        {[&] {
             data.SetUVSet(0, {{0, 0}});
         },
         exact},
        {[&] {
             data.SetUVSet(1, {{0, 0}, {1, 0}, {0, 1}});
         },
         ""},
        {[&] { data.GetUVSet(1); }, ""},
        {[&] { data.SetUVSetCount(-1); }, ""},
        {[&] { data.GetStrip(1); }, ""},
        {[&] { data.GetStrip(-1); }, ""},
        {[&] {
             data.SetStrip(1, {0, 1, 2});
         },
         ""},
        {[&] { data.SetStripCount(-1); }, ""},
        {[&] { data.SetVertices(std::vector<Float3>(65536)); }, ""},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no error for a case expecting '" << c.message << "'";
        } catch (const std::runtime_error& e) {
            if (!c.message.empty()) {
                // One side is a std::string, so this compares the text and not the pointers.
                EXPECT_EQ(e.what(), c.message);
            }
        }
        EXPECT_EQ(data.AsText(true), before);
    }
    // Emptying is always allowed and clears the flags.
    data.SetNormals({});
    data.SetUVSetCount(0);
    const std::string text = data.AsText(false);
    EXPECT_NE(text.find("  Has Normals:  0\n"), std::string::npos);
    EXPECT_NE(text.find("  Has UV:  0\n"), std::string::npos);
    // The vertex count is a 16-bit field: 65535 is the largest size it takes, where 65536 was
    // refused above. An exception here would fail the test.
    data.SetVertices(std::vector<Float3>(65535));
}

TEST(GeometryData, SetTrianglesTakesAtMost65535) {
    NiTriShapeData data;
    data.SetTriangles(std::vector<Triangle>(65535, Triangle(0, 0, 0)));
    // 65535 triangles have 196605 points, which no longer fits in 16 bits; this checks that the
    // total is not cut.
    EXPECT_NE(data.AsText(false).find("  Num Triangle Points:  196605\n"), std::string::npos);
    try {
        data.SetTriangles(std::vector<Triangle>(65536));
        ADD_FAILURE() << "65536 triangles were taken";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid Triangle Count: must be between 0 and 65535.");
    }
    EXPECT_EQ(data.GetTriangles().size(), 65535u);
}

TEST(GeometryData, MatchGroupsUseExactEquality) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    NiTriShapeData data;
    // Each vertex gets its own group, listing every vertex equal to it, itself included. By float
    // comparison 0 and -0 are equal, so vertices 3 and 4 share a group, while NaN is not equal
    // even to itself and leaves vertex 5 with an empty one.
    data.SetVertices({{1, 2, 3}, {4, 5, 6}, {1, 2, 3}, {0, 0, 0}, {-0.0f, 0, 0}, {nan, 0, 0}});
    data.BuildMatchGroups();
    using Groups = std::vector<std::vector<uint16_t>>;
    Groups got;
    for (const auto& g : data.GetMatchGroups())
        got.push_back(g.vertexIndices);
    EXPECT_EQ(got, (Groups{{0, 2}, {1}, {0, 2}, {3, 4}, {3, 4}, {}}));

    // Written, each group carries its own count.
    data.SetVertices({{1, 2, 3}, {4, 5, 6}, {1, 2, 3}});
    data.BuildMatchGroups();
    InStream in(Written(data, V(4, 2, 2, 0)));
    LinkStack links;
    NiTriShapeData back;
    back.Read(in, links, V(4, 2, 2, 0), 0);
    EXPECT_TRUE(in.AtEnd());
    got.clear();
    for (const auto& g : back.GetMatchGroups()) {
        EXPECT_EQ(g.numVertices, g.vertexIndices.size());
        got.push_back(g.vertexIndices);
    }
    EXPECT_EQ(got, (Groups{{0, 2}, {1}, {0, 2}}));
    // A second build appends to the groups it finds.
    data.BuildMatchGroups();
    // Group 1 held only vertex 1 and now holds it twice. Code that wants to rebuild has to empty
    // the groups first, as SetVertices does.
    EXPECT_EQ(data.GetMatchGroups()[1].vertexIndices, (std::vector<uint16_t>{1, 1}));
}

TEST(GeometryData, WritesThatWouldNotReadBackAreRefused) {
    // Unknown vectors read for three vertices no longer fit two.
    const FileVersion v = V(10, 1, 0, 0);
    Bytes bytes = BaseBytes(v, Base());
    bytes.append(ShapeBytes(v, true));
    auto data = ReadBlock<NiTriShapeData>(bytes, v);
    data->SetVertices({{0, 0, 0}, {1, 0, 0}});
    // The normals are needed for the case: without them the unknown vectors would not be stored at
    // all, and their three entries could not clash with the two vertices.
    data->SetNormals({{0, 0, 1}, {0, 0, 1}});
    EXPECT_THROW(Written(*data, v, Objects()), std::runtime_error);

    // UV sets emptied by SetVertices and never refilled.
    NiTriShapeData shape;
    shape.SetUVSetCount(1);
    shape.SetVertices({{0, 0, 0}});
    EXPECT_THROW(Written(shape, V(20, 0, 0, 5)), std::runtime_error);
    shape.SetUVSet(0, {{0.5f, 0.5f}});
    EXPECT_NO_THROW(Written(shape, V(20, 0, 0, 5)));

    // 64 sets: "Num UV Sets 2" keeps six bits of count, the old count 16.
    NiTriShapeData many;
    // 64 is 0x40, whose low six bits are 0, so the file would announce no sets while 64 were held.
    // The largest count the byte can carry is 63. Without vertices the empty sets fit, so the
    // count alone decides the outcome.
    many.SetUVSetCount(64);
    EXPECT_THROW(Written(many, V(10, 0, 1, 0)), std::runtime_error);
    EXPECT_NO_THROW(Written(many, V(4, 2, 2, 0)));
}

TEST(GeometryData, DataWithoutVerticesKeepsTheCountItsListsWereReadWith) {
    Base s;
    // The file says it has no vertices but still gives a count of 3, which sizes the normals,
    // colours and UV sets. If the count were written as 0 because the vertex list is empty, those
    // lists could not be read back.
    s.hasVertices = false;
    s.unknownLink = kNone;
    for (FileVersion v : {V(4, 2, 2, 0), V(20, 0, 0, 5)}) {
        Bytes bytes = BaseBytes(v, s);
        bytes.append(ShapeBytes(v, true));
        auto data = ReadBlock<NiTriShapeData>(bytes, v);
        EXPECT_TRUE(data->GetVertices().empty());
        EXPECT_EQ(data->GetNormals().size(), 3u);
        EXPECT_EQ(Written(*data, v, Objects()), bytes.str());
    }
}

// Files before 10.1.0.0 store triangles and points without a flag; written
// at a version with the flag, the block sets it and keeps its lists.
TEST(GeometryData, ListsReadWithoutTheirFlagAreWrittenWithIt) {
    for (FileVersion from : {V(4, 0, 0, 2), V(10, 0, 1, 0)}) {
        SCOPED_TRACE(testing::Message() << std::hex << from);
        Bytes shape = BaseBytes(from, Base());
        // The false has no effect at these versions: the list is written and no flag goes with it.
        // The block therefore learns from the file that it has triangles, without having read a
        // flag that says so.
        shape.append(ShapeBytes(from, false));
        Bytes strips = BaseBytes(from, Base());
        strips.append(StripsBytes(from, false));
        auto shapeData = ReadBlock<NiTriShapeData>(shape, from);
        auto stripsData = ReadBlock<NiTriStripsData>(strips, from);
        for (FileVersion to : {V(10, 1, 0, 0), V(20, 0, 0, 5)}) {
            EXPECT_EQ(ReadBlock<NiTriShapeData>(Written(*shapeData, to, Objects()), to)
                          ->GetTriangles()
                          .size(),
                      2u);
            EXPECT_EQ(ReadBlock<NiTriStripsData>(Written(*stripsData, to, Objects()), to)
                          ->GetTriangles()
                          .size(),
                      3u);
        }
    }
}

// No vertices means a vertex count of 0, so that the emptied lists write.
TEST(GeometryData, SetVerticesWithNoneClearsTheCount) {
    NiTriShapeData data;
    data.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // The sets keep their number when the vertices go, so three empty sets remain. They match a
    // vertex count of 0; a count still at 3 would make the write fail.
    data.SetUVSetCount(3);
    for (uint32_t set = 0; set < 3; ++set)
        data.SetUVSet(set, {{0, 0}, {1, 0}, {0, 1}});
    data.SetVertices({});
    EXPECT_NE(data.AsText(false).find("  Num Vertices:  0\n"), std::string::npos);
    auto back = ReadBlock<NiTriShapeData>(Written(data, V(20, 0, 0, 5)), V(20, 0, 0, 5));
    EXPECT_TRUE(back->GetVertices().empty());
    EXPECT_EQ(back->GetUVSetCount(), 3);
    EXPECT_TRUE(back->GetUVSet(2).empty());
}

TEST(GeometryData, ListingOfARepresentativeShape) {
    NiTriShapeData data;
    data.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    data.SetNormals({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
    data.SetUVSetCount(1);
    data.SetUVSet(0, {{0, 0}, {1, 0}, {0, 1}});
    data.SetTriangles({{0, 1, 2}});
    data.BuildMatchGroups();
    // The listing is not tied to a version: both UV set counts and fields from different layouts
    // appear together. The sphere comes from SetVertices: the box centre is (0.5, 0.5, 0) and the
    // radius sqrt(0.5). No two vertices are equal, so each match group holds its own vertex alone.
    const std::string expected = "  Name:  \n"
                                 "  Num Vertices:  3\n"
                                 "  Unknown Short 1:  0\n"
                                 "  Has Vertices:  1\n"
                                 "      Vertices[0]:  (     0,     0,     0)\n"
                                 "      Vertices[1]:  (     1,     0,     0)\n"
                                 "      Vertices[2]:  (     0,     1,     0)\n"
                                 "  Num UV Sets 2:  1\n"
                                 "  Unknown Byte:  0\n"
                                 "  Has Normals:  1\n"
                                 "      Normals[0]:  (     0,     0,     1)\n"
                                 "      Normals[1]:  (     0,     0,     1)\n"
                                 "      Normals[2]:  (     0,     0,     1)\n"
                                 "  Center:  (   0.5,   0.5,     0)\n"
                                 "  Radius:  0.707107\n"
                                 "  Has Vertex Colors:  0\n"
                                 "  Num UV Sets:  1\n"
                                 "  Has UV:  1\n"
                                 "      UV Sets[0][0]:  (     0,     0)\n"
                                 "      UV Sets[0][1]:  (     1,     0)\n"
                                 "      UV Sets[0][2]:  (     0,     1)\n"
                                 "  Unknown Short 2:  0\n"
                                 "  Unknown Link:  NULL\n"
                                 "  Num Triangles:  1\n"
                                 "  Num Triangle Points:  3\n"
                                 "  Has Triangles:  1\n"
                                 "    Triangles[0]:  {     0,     1,     2}\n"
                                 "  Num Match Groups:  3\n"
                                 "    Num Vertices:  1\n"
                                 "      Vertex Indices[0]:  0\n"
                                 "    Num Vertices:  1\n"
                                 "      Vertex Indices[0]:  1\n"
                                 "    Num Vertices:  1\n"
                                 "      Vertex Indices[0]:  2\n";
    EXPECT_EQ(data.AsText(false), expected);
}

TEST(GeometryData, ListingOfStripsAndOfTheGatedVectors) {
    const FileVersion v = V(20, 0, 0, 5);
    Base s;
    // Vertex 0 is (0, 0, 0) at any scale, so each vector list prints a single row of zeros and the
    // expected text stays short.
    s.numVertices = 1;
    s.hasColors = false;
    s.uvSetsByte = 0;
    s.unknownLink = kNone;
    Bytes bytes = BaseBytes(v, s);
    // The strips name indices up to 2 while the block has one vertex. The read takes them as they
    // are, without checking their range.
    bytes.append(StripsBytes(v, true));
    auto data = ReadBlock<NiTriStripsData>(bytes, v);
    const std::string expected = "  Name:  Geometry\n"
                                 "  Num Vertices:  1\n"
                                 "  Unknown Short 1:  7\n"
                                 "  Has Vertices:  1\n"
                                 "      Vertices[0]:  (     0,     0,     0)\n"
                                 "  Num UV Sets 2:  0\n"
                                 "  Unknown Byte:  16\n"
                                 "  Has Normals:  1\n"
                                 "      Normals[0]:  (     0,     0,     0)\n"
                                 "      Unknown Vectors 1[0]:  (     0,     0,     0)\n"
                                 "      Unknown Vectors 2[0]:  (     0,     0,     0)\n"
                                 "  Center:  (     1,     2,     3)\n"
                                 "  Radius:  9.5\n"
                                 "  Has Vertex Colors:  0\n"
                                 "  Num UV Sets:  0\n"
                                 "  Has UV:  0\n"
                                 "  Unknown Short 2:  8\n"
                                 "  Unknown Link:  NULL\n"
                                 "  Num Triangles:  3\n"
                                 "  Num Strips:  2\n"
                                 "    Strip Lengths[0]:  3\n"
                                 "    Strip Lengths[1]:  4\n"
                                 "  Has Points:  1\n"
                                 "      Points[0][0]:  0\n"
                                 "      Points[0][1]:  1\n"
                                 "      Points[0][2]:  2\n"
                                 "      Points[1][0]:  2\n"
                                 "      Points[1][1]:  1\n"
                                 "      Points[1][2]:  0\n"
                                 "      Points[1][3]:  1\n";
    EXPECT_EQ(data->AsText(false), expected);
}

TEST(GeometryData, ListingTruncatesEachArrayUnlessVerbose) {
    NiTriShapeData data;
    std::vector<Float3> vertices;
    std::vector<Triangle> triangles;
    // Thirty rows are more than the brief listing shows: it stops after index 20, so 21 rows are
    // printed before the marker.
    for (uint16_t i = 0; i < 30; ++i) {
        vertices.push_back({float(i), 0, 0});
        triangles.push_back({i, i, i});
    }
    data.SetVertices(vertices);
    data.SetTriangles(triangles);
    const std::string cut = std::string(kTruncated) + "\n";
    const std::string brief = data.AsText(false);
    // The searched text runs from the last row through the marker into the next field. It thus
    // checks that nothing else of the array follows and that the listing goes on after it, with
    // the limit counted anew for the triangles.
    EXPECT_NE(
        brief.find("      Vertices[20]:  (    20,     0,     0)\n" + cut + "  Num UV Sets 2:  0\n"),
        std::string::npos);
    EXPECT_NE(
        brief.find("    Triangles[20]:  {    20,    20,    20}\n" + cut + "  Num Match Groups:"),
        std::string::npos);
    const std::string full = data.AsText(true);
    EXPECT_EQ(full.find(kTruncated), std::string::npos);
    EXPECT_NE(full.find("      Vertices[29]:  (    29,     0,     0)\n"), std::string::npos);
    EXPECT_NE(full.find("    Triangles[29]:  {    29,    29,    29}\n"), std::string::npos);
}

TEST(GeometryData, CorruptTotalsAreRefusedBeforeAnythingIsSized) {
    // Each row alone would fit in the bytes left, their total does not.
    const FileVersion v = V(4, 2, 2, 0);
    Base noLists;
    noLists.numVertices = 65535;
    // With the lists switched off, the count of 65535 needs no bytes in the base part, so the read
    // gets as far as the strips.
    noLists.hasVertices = noLists.hasNormals = noLists.hasColors = false;
    noLists.numUVSets = 0;
    struct Case {
        const char* className;
        Bytes bytes;
        const char* label;
    };
    // No per-vertex lists, then 40 UV sets of 65535 coordinates.
    Bytes uv;
    // One set takes 65535 * 8 = 524280 bytes and fits in the 600000 left, but 40 sets need
    // 20971200. The bytes are laid out by hand because BaseBytes would write all the sets it
    // announces.
    uv.u16(65535).u8(0).u8(0).zeros(16).u8(0).u16(40).zeros(600000);
    Bytes strips = BaseBytes(v, noLists);
    strips.u16(0).u16(100);
    // Each strip needs 131070 bytes, less than the 200000 that follow, while the hundred together
    // need 13107000. A check made strip by strip would pass the first one and size its list before
    // failing.
    for (int i = 0; i < 100; ++i)
        strips.u16(65535);
    strips.zeros(200000);
    Bytes skin;
    // 100000 bones are announced with 200000 bytes left, only two bytes for each.
    skin.zeros(52).u32(100000).u32(kNone).u8(0).zeros(200000);
    Bytes partition;
    // A row of 65535 four-byte weights takes 262140 bytes and fits in the 300000 left; 65535 such
    // rows would need about 17 GB.
    partition.u32(1).u16(65535).u16(0).u16(0).u16(0).u16(65535);
    partition.zeros(300000);
    Case cases[] = {
        {"NiTriShapeData", uv, "UV Sets"},
        {"NiTriStripsData", strips, "Points"},
        {"NiSkinData", skin, "Bone List"},
        {"NiSkinPartition", partition, "Vertex Weights"},
    };
    for (const auto& c : cases) {
        auto block = CreateBlock(c.className);
        InStream in(c.bytes.str());
        LinkStack links;
        try {
            block->Read(in, links, v, 0);
            ADD_FAILURE() << c.className << " was read";
        } catch (const std::runtime_error& e) {
            // rfind with position 0 can match only at the start, so this demands that the message
            // begins with these words. The label checked next shows that the intended array was
            // refused and not an earlier field.
            EXPECT_EQ(std::string(e.what()).rfind("Invalid count", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.label), std::string::npos) << e.what();
        }
    }
}

} // namespace
