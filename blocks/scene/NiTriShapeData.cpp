/*
 * Stores a mesh's triangles as index triples, plus groups of vertices that coincide, on top of the
 * vertex data kept by the base class. Write and AsText set the 16-bit triangle count from the list
 * before the fields are walked, because the walk sizes the list by that count.
 */
#include "blocks/scene/NiTriShapeData.h"

#include "core/BlockImpl.h"

#include <stdexcept>
#include <string>

namespace Vornik {

template <class A> void NiTriShapeData::Fields(A& a) {
    a.field("Num Triangles", numTriangles);
    // Three indices a triangle, in every real file.
    a.derived("Num Triangle Points", numTrianglePoints, uint32_t(3) * numTriangles);
    a.since(V(10, 1, 0, 0), [&] { a.has("Has Triangles", hasTriangles, triangles); });
    // Files after 10.0.1.2 and before 10.1.0.0 hold no triangles at all.
    a.ver(
        [this](FileVersion v, UserVersion) {
            return v <= V(10, 0, 1, 2) || (v >= V(10, 1, 0, 0) && hasTriangles);
        },
        [&] { a.array("Triangles", triangles, numTriangles); });
    a.count("Num Match Groups", numMatchGroups, matchGroups);
    a.array("Match Groups", matchGroups);
}


VORNIK_BLOCK_TYPE(NiTriShapeData)
VORNIK_BLOCK_READ(NiTriShapeData)
VORNIK_BLOCK_RESOLVE(NiTriShapeData)
VORNIK_BLOCK_OWNED(NiTriShapeData)

// "Num Triangles" follows the list; it is no count() since the list is sized
// only when the triangles are present.
void NiTriShapeData::Write(OutStream& out, const LinkMap& links, FileVersion version,
                           UserVersion user) {
    numTriangles = static_cast<uint16_t>(triangles.size());
    BlockAccess::Write(*this, out, links, version, user);
}

std::string NiTriShapeData::AsText(bool verbose) {
    numTriangles = static_cast<uint16_t>(triangles.size());
    return BlockAccess::AsText(*this, verbose);
}

NiTriShapeData::NiTriShapeData() = default;
NiTriShapeData::~NiTriShapeData() = default;

void NiTriShapeData::SetVertices(const std::vector<Float3>& v) {
    NiTriBasedGeomData::SetVertices(v);
    matchGroups.clear();
}

void NiTriShapeData::SetTriangles(const std::vector<Triangle>& t) {
    // This limit keeps the 16-bit cast in Write and AsText exact. The point count can reach
    // 196605, so it needs 32 bits.
    if (t.size() > 65535)
        throw std::runtime_error("Invalid Triangle Count: must be between 0 and 65535.");
    triangles = t;
    hasTriangles = !triangles.empty();
    numTrianglePoints = static_cast<uint32_t>(3 * triangles.size());
}

// Compares every vertex with all vertices, itself included, so the cost grows with the square of
// their number. Starting without groups, positions A, B, A give {0, 2}, {1}, {0, 2}.
void NiTriShapeData::BuildMatchGroups() {
    const std::vector<Float3> vertices = GetVertices();
    matchGroups.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i)
        for (size_t j = 0; j < vertices.size(); ++j)
            if (vertices[i] == vertices[j])
                matchGroups[i].vertexIndices.push_back(static_cast<uint16_t>(j));
}

} // namespace Vornik
