// The vertex data every triangle geometry shares: positions, normals, vertex
// colours, texture-coordinate sets and a bounding sphere. The shape and strip
// data, and the particle data, add their own triangles or per-particle lists.
#pragma once

#include "core/Block.h"
#include "core/Values.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vornik {

class NiTriBasedGeomData : public NiObject {
    VORNIK_BLOCK(NiTriBasedGeomData, NiObject)
public:
    NiTriBasedGeomData();
    ~NiTriBasedGeomData() override;

    // The triangles the data describes; none for the base (and particle) data.
    virtual std::vector<Triangle> GetTriangles() const;
    // Replaces the vertices, empties the normals, colours and every UV set,
    // and recomputes the bounding sphere. More vertices than a 16-bit count
    // holds are refused, since the triangle indices could not reach them.
    virtual void SetVertices(const std::vector<Float3>& v);

    std::vector<Float3> GetVertices() const { return vertices; }
    std::vector<Float3> GetNormals() const { return normals; }
    std::vector<ColorRGBA> GetVertexColors() const { return vertexColors; }
    uint16_t GetUVSetCount() const { return static_cast<uint16_t>(uvSets.size()); }
    std::vector<UVCoord> GetUVSet(uint32_t index) const;
    Float3 GetCenter() const { return center; }
    float GetRadius() const { return radius; }

    void SetNormals(const std::vector<Float3>& n);
    void SetVertexColors(const std::vector<ColorRGBA>& c);
    void SetUVSetCount(int32_t count);
    void SetUVSet(uint32_t index, const std::vector<UVCoord>& uvs);

protected:
    // The vertex count as the file gave it (or as the last write or listing
    // left it): the per-vertex lists of the particle data follow it.
    uint16_t VertexCountField() const { return numVertices; }

private:
    // The counts that follow the lists. The vertex count follows the vertex
    // list when there is one; data read without vertices keeps the count its
    // other per-vertex lists were read with, so that a write reads back.
    void RefreshGeometryCounts();

    std::string name;
    uint16_t numVertices = 0;
    uint16_t unknownShort1 = 0;
    VBool hasVertices = false;
    std::vector<Float3> vertices;
    uint8_t numUVSets2 = 0;
    uint8_t unknownByte = 0;
    VBool hasNormals = false;
    std::vector<Float3> normals;
    std::vector<Float3> unknownVectors1;
    std::vector<Float3> unknownVectors2;
    Float3 center;
    float radius = 0.0f;
    VBool hasVertexColors = false;
    std::vector<ColorRGBA> vertexColors;
    uint16_t numUVSets = 0;
    VBool hasUV = false;
    std::vector<std::vector<UVCoord>> uvSets;
    uint16_t unknownShort2 = 0;
    BlockRef<NiObject> unknownLink;
};

} // namespace Vornik
