// Vertex data with an explicit triangle list, and the groups of vertices
// that share one position.
#pragma once

#include "blocks/scene/NiTriBasedGeomData.h"

#include <cstdint>
#include <vector>

namespace Vornik {

struct MatchGroup {
    uint16_t numVertices = 0;
    std::vector<uint16_t> vertexIndices;
    template <class A> void Fields(A& a) {
        a.count("Num Vertices", numVertices, vertexIndices);
        a.array("Vertex Indices", vertexIndices);
    }
};

class NiTriShapeData : public NiTriBasedGeomData {
    VORNIK_BLOCK(NiTriShapeData, NiTriBasedGeomData)
public:
    NiTriShapeData();
    ~NiTriShapeData() override;

    // The stored list, whatever "Has Triangles" says.
    std::vector<Triangle> GetTriangles() const override { return triangles; }
    // Also empties the match groups, which name the old vertices.
    void SetVertices(const std::vector<Float3>& v) override;

    void SetTriangles(const std::vector<Triangle>& t);
    // Appends, for every vertex, the vertices at exactly its position.
    void BuildMatchGroups();
    bool HasMatchGroups() const { return !matchGroups.empty(); }
    std::vector<MatchGroup> GetMatchGroups() const { return matchGroups; }

private:
    uint16_t numTriangles = 0;
    uint32_t numTrianglePoints = 0;
    VBool hasTriangles = false;
    std::vector<Triangle> triangles;
    uint16_t numMatchGroups = 0;
    std::vector<MatchGroup> matchGroups;
};

} // namespace Vornik
