// Collision shapes built from other shapes or from triangle data: a list of
// sub-shapes, a bounding-volume tree around one shape, shapes over the
// model's triangle strips, and packed triangles with their own vertices.
#pragma once

#include "blocks/collision/ConvexShapes.h"
#include "blocks/collision/PhysicsBases.h"
#include "blocks/scene/NiTriStripsData.h"
#include "core/Values.h"

#include <cstdint>
#include <vector>

namespace Vornik {

// An empty base that gives the list and the packed triangle classes a common type.
// bhkMoppBvTreeShape and bhkNiTriStripsShape are not under it.
class AbhkShapeCollection : public bhkShape {
    VORNIK_BLOCK(AbhkShapeCollection, bhkShape)
};

// Sub-shapes may be lists themselves, or bodies, since a body is a bhkShape too.
class bhkListShape : public AbhkShapeCollection {
    VORNIK_BLOCK(bhkListShape, AbhkShapeCollection)
public:
    bhkListShape() = default;
    ~bhkListShape() override;

    // The returned vector holds references of its own, so the sub-shapes stay alive as long as the
    // caller keeps it. Adding to it does not change this shape.
    std::vector<BlockRef<bhkShape>> GetSubShapes() const { return subShapes; }
    void SetSubShapes(const std::vector<BlockRef<bhkShape>>& s) { subShapes = s; }

private:
    uint32_t numSubShapes = 0;
    std::vector<BlockRef<bhkShape>> subShapes;
    uint32_t material = 0;
    FixedArray<6, float> unknownFloats;
    uint32_t numUnknownInts = 0;
    std::vector<uint32_t> unknownInts;
};

// Holds exactly one shape link; to cover several shapes, that link has to name a shape which
// groups them, such as a bhkListShape.
class bhkMoppBvTreeShape : public bhkShape {
    VORNIK_BLOCK(bhkMoppBvTreeShape, bhkShape)
public:
    bhkMoppBvTreeShape() = default;
    ~bhkMoppBvTreeShape() override;

    BlockRef<bhkShape> GetShape() const { return shape; }
    void SetShape(const BlockRef<bhkShape>& s) { shape = s; }

private:
    BlockRef<bhkShape> shape;
    uint32_t material = 0;
    // Eight bytes that are present in each block, unlike unknownBytes2, whose length is given by
    // the count before it.
    FixedArray<8, uint8_t> unknownBytes1;
    float unknownFloat = 0;
    uint32_t numUnknownBytes2 = 0;
    std::vector<uint8_t> unknownBytes2;
    Float3 unknownVector;
    float unknownFloat2 = 0;
};

// Takes its material from bhkSphereRepShape, so none is declared here.
class bhkNiTriStripsShape : public bhkSphereRepShape {
    VORNIK_BLOCK(bhkNiTriStripsShape, bhkSphereRepShape)
public:
    bhkNiTriStripsShape();
    ~bhkNiTriStripsShape() override;

    std::vector<BlockRef<NiTriStripsData>> GetStripsData() const { return stripsData; }
    // New entries are empty; entries past the new end are released.
    void SetStripsDataCount(uint32_t count);
    // Throws for an index at or past the end of the list.
    void SetStripsData(uint32_t index, const BlockRef<NiTriStripsData>& data);

private:
    // The nonzero defaults from here on matter for a shape built in code; on reading, the file's
    // values replace them.
    float unknownFloat1 = 0.1f;
    uint32_t unknownInt1 = 0x004ABE60;
    FixedArray<4, uint32_t> unknownInts1;
    uint32_t unknownInt2 = 1;
    Float3 scale;
    uint32_t unknownInt3 = 0;
    // Kept equal to the length of stripsData by SetStripsDataCount; change the two together.
    uint32_t numStripsData = 0;
    std::vector<BlockRef<NiTriStripsData>> stripsData;
    uint32_t numUnknownInts2 = 0;
    std::vector<uint32_t> unknownInts2;
};

// One triangle of the packed data, with its normal.
struct PackedTriangle {
    Triangle triangle;
    uint16_t unknownShort = 0;
    Float3 normal;
    // Run once for each triangle of the list in hkPackedNiTriStripsData, so a field added here
    // lengthens the block by that field times the number of triangles.
    template <class A> void Fields(A& a) {
        a.field("Triangle", triangle);
        a.field("Unknown Short", unknownShort);
        a.field("Normal", normal);
    }
};

// The geometry behind bhkPackedNiTriStripsShape, declared first because that class refers to it by
// type. Triangles and vertices are separate lists with separate counts, and each setter replaces
// one and leaves the other as it was.
class hkPackedNiTriStripsData : public AbhkShapeCollection {
    VORNIK_BLOCK(hkPackedNiTriStripsData, AbhkShapeCollection)
public:
    std::vector<PackedTriangle> GetPackedTriangles() const { return triangles; }
    void SetPackedTriangles(const std::vector<PackedTriangle>& t) { triangles = t; }
    std::vector<Float3> GetVertices() const { return vertices; }
    void SetVertices(const std::vector<Float3>& v) { vertices = v; }

private:
    uint32_t numTriangles = 0;
    std::vector<PackedTriangle> triangles;
    uint32_t numVertices = 0;
    std::vector<Float3> vertices;
};

class bhkPackedNiTriStripsShape : public AbhkShapeCollection {
    VORNIK_BLOCK(bhkPackedNiTriStripsShape, AbhkShapeCollection)
public:
    bhkPackedNiTriStripsShape() = default;
    ~bhkPackedNiTriStripsShape() override;

    BlockRef<hkPackedNiTriStripsData> GetData() const { return data; }
    void SetData(const BlockRef<hkPackedNiTriStripsData>& d) { data = d; }
    std::vector<FixedArray<3, uint32_t>> GetSubparts() const { return subparts; }
    void SetSubparts(const std::vector<FixedArray<3, uint32_t>>& s) { subparts = s; }

private:
    // Only 16 bits wide where the other counts in this header have 32, so a file can state at most
    // 65535 subparts. Widening it would move the values after it by two bytes.
    uint16_t numSubparts = 0;
    std::vector<FixedArray<3, uint32_t>> subparts;
    FixedArray<9, float> unknownFloats;
    float scale = 1.0f;
    FixedArray<3, float> unknownFloats2;
    // The triangles are reached only through this reference; it is empty until SetData or a read
    // fills it.
    BlockRef<hkPackedNiTriStripsData> data;
};

} // namespace Vornik
