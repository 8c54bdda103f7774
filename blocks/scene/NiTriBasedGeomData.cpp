#include "blocks/scene/NiTriBasedGeomData.h"

#include "blocks/scene/GeometryReadChecks.h"
#include "core/BlockImpl.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace Vornik {

template <class A> void NiTriBasedGeomData::Fields(A& a) {
    a.since(V(10, 2, 0, 0), [&] { a.field("Name", name); });
    a.field("Num Vertices", numVertices);
    a.since(V(10, 1, 0, 0), [&] { a.field("Unknown Short 1", unknownShort1); });
    a.has("Has Vertices", hasVertices, vertices);
    a.when(hasVertices, [&] { a.array("Vertices", vertices, numVertices); });
    a.since(V(10, 0, 1, 0), [&] {
        a.field("Num UV Sets 2", numUVSets2);
        a.field("Unknown Byte", unknownByte);
    });
    a.has("Has Normals", hasNormals, normals);
    a.when(hasNormals, [&] { a.array("Normals", normals, numVertices); });
    const bool vectorsAnnounced = hasNormals && (unknownByte & 0x10) != 0;
    a.since(V(10, 1, 0, 0), [&] {
        a.when(vectorsAnnounced, [&] {
            a.padded("Unknown Vectors 1", unknownVectors1, numVertices);
            a.padded("Unknown Vectors 2", unknownVectors2, numVertices);
        });
    });
    // Vectors kept while their flags were cleared (as `SetVertices` clears
    // the normals) would be left out at any version.
    for (const auto& vectors : {std::pair{"Unknown Vectors 1", &unknownVectors1},
                                std::pair{"Unknown Vectors 2", &unknownVectors2}}) {
        const size_t n = vectors.second->size();
        RefuseForm(a, !vectorsAnnounced && n != 0, [&] {
            return std::string("its \"") + vectors.first + "\" holds " + std::to_string(n) +
                   (n == 1 ? " entry" : " entries") +
                   ", which files store only from 10.1.0.0 on, with \"Has Normals\" set and bit "
                   "4 of \"Unknown Byte\"";
        });
    }
    a.field("Center", center);
    a.field("Radius", radius);
    a.has("Has Vertex Colors", hasVertexColors, vertexColors);
    a.when(hasVertexColors, [&] { a.array("Vertex Colors", vertexColors, numVertices); });
    a.until(V(4, 2, 2, 0), [&] { a.field("Num UV Sets", numUVSets); });
    // Files up to 4.0.0.2 say whether UV sets follow. This library reads the
    // sets whatever it says; other readers obey it, and real files set it
    // exactly when sets follow, as the writer does.
    a.until(V(4, 0, 0, 2), [&] { a.has("Has UV", hasUV, uvSets); });
    // A list of lists: its lines sit two levels below the block's own.
    a.until(V(4, 2, 2, 0), [&] {
        a.announcedWhere(Until{V(4, 0, 0, 2)}, hasUV, [&] {
            a.announced([&] {
                CheckReadTotal(
                    a, [&] { return uint64_t(numUVSets) * numVertices; }, 8, "UV Sets");
                a.indent([&] { a.grid("UV Sets", uvSets, numUVSets, numVertices); });
            });
        });
    });
    // Newer files count the sets in the low six bits of "Num UV Sets 2".
    a.again(Since{V(10, 0, 1, 0)}, [&] {
        CheckReadTotal(
            a, [&] { return uint64_t(numUVSets2 & 0x3F) * numVertices; }, 8, "UV Sets");
        a.grid("UV Sets", uvSets, static_cast<uint8_t>(numUVSets2 & 0x3F), numVertices);
    });
    a.since(V(10, 0, 1, 0), [&] { a.field("Unknown Short 2", unknownShort2); });
    a.since(V(20, 0, 0, 4), [&] { a.link("Unknown Link", unknownLink); });
}


// Write and AsText are spelled out below, because the counts must be refreshed before the fields
// are gone through.
VORNIK_BLOCK_TYPE(NiTriBasedGeomData)
VORNIK_BLOCK_READ(NiTriBasedGeomData)
VORNIK_BLOCK_RESOLVE(NiTriBasedGeomData)
VORNIK_BLOCK_OWNED(NiTriBasedGeomData)

void NiTriBasedGeomData::Write(OutStream& out, const LinkMap& links, FileVersion version,
                               UserVersion user) {
    RefreshGeometryCounts();
    BlockAccess::Write(*this, out, links, version, user);
}

std::string NiTriBasedGeomData::AsText(bool verbose) {
    RefreshGeometryCounts();
    return BlockAccess::AsText(*this, verbose);
}

NiTriBasedGeomData::NiTriBasedGeomData() = default;
NiTriBasedGeomData::~NiTriBasedGeomData() = default;

void NiTriBasedGeomData::RefreshGeometryCounts() {
    if (!vertices.empty()) numVertices = static_cast<uint16_t>(vertices.size());
    numUVSets = static_cast<uint16_t>(uvSets.size());
    // Only the low six bits count the sets; bits 6 and 7 read from a file are
    // kept, so that writing a block back does not lose them.
    numUVSets2 = static_cast<uint8_t>((numUVSets2 & 0xC0) | (uvSets.size() & 0x3F));
}

std::vector<Triangle> NiTriBasedGeomData::GetTriangles() const { return {}; }

void NiTriBasedGeomData::SetVertices(const std::vector<Float3>& v) {
    // Checked before anything changes, so a refused list leaves the old data whole.
    if (v.size() > 65535)
        throw std::runtime_error("Too many vertices: a geometry holds at most 65535 (" +
                                 std::to_string(v.size()) + " given).");
    vertices = v;
    // Set here as well, since the refresh before a write keeps the count of
    // data without vertices.
    numVertices = static_cast<uint16_t>(vertices.size());
    hasVertices = !vertices.empty();
    normals.clear();
    hasNormals = false;
    vertexColors.clear();
    hasVertexColors = false;
    // Each set is emptied but stays in the list, so the set count survives and SetUVSet can refill
    // the sets under their old indices.
    for (auto& set : uvSets)
        set.clear();

    // The box below starts from vertices[0], so an empty list has to leave here, with a zero
    // radius.
    if (vertices.empty()) {
        center = Float3();
        radius = 0.0f;
        return;
    }
    // The centre of the axis-aligned box, and the distance to the vertex
    // farthest from it: not the smallest enclosing sphere.
    Float3 hi = vertices[0], lo = vertices[0];
    // One branch is enough per value: both limits start at the first vertex, so max is never below
    // min and a value above max cannot also lie below min.
    auto widen = [](float c, float& max, float& min) {
        if (max < c)
            max = c;
        else if (min > c)
            min = c;
    };
    for (size_t i = 1; i < vertices.size(); ++i) {
        widen(vertices[i].x, hi.x, lo.x);
        widen(vertices[i].y, hi.y, lo.y);
        widen(vertices[i].z, hi.z, lo.z);
    }
    center = Float3((hi.x + lo.x) / 2.0f, (hi.y + lo.y) / 2.0f, (hi.z + lo.z) / 2.0f);
    // Squared distances are compared, so a single root at the end will do. Vertices (0,0,0) and
    // (2,0,0) give the centre (1,0,0) and radius 1.
    float farthest = 0.0f;
    for (const Float3& p : vertices) {
        const float dx = center.x - p.x, dy = center.y - p.y, dz = center.z - p.z;
        const float d = dx * dx + dy * dy + dz * dz;
        if (d > farthest) farthest = d;
    }
    radius = std::sqrt(farthest);
}

std::vector<UVCoord> NiTriBasedGeomData::GetUVSet(uint32_t index) const {
    if (index >= uvSets.size())
        throw std::runtime_error("UV set " + std::to_string(index) +
                                 " does not exist: the data holds " +
                                 std::to_string(uvSets.size()) + " UV sets.");
    return uvSets[index];
}

void NiTriBasedGeomData::SetNormals(const std::vector<Float3>& n) {
    // The size is compared with the vertex list, not the stored count, so data read without
    // vertices accepts only an empty list. An empty list removes the normals and clears their
    // flag.
    if (!n.empty() && n.size() != vertices.size())
        throw std::runtime_error("Vector size must equal Vertex Count or zero.");
    normals = n;
    hasNormals = !normals.empty();
}

void NiTriBasedGeomData::SetVertexColors(const std::vector<ColorRGBA>& c) {
    // The same rule as for normals: one colour per vertex, or none at all.
    if (!c.empty() && c.size() != vertices.size())
        throw std::runtime_error("Vector size must equal Vertex Count or zero.");
    vertexColors = c;
    hasVertexColors = !vertexColors.empty();
}

void NiTriBasedGeomData::SetUVSetCount(int32_t count) {
    if (count < 0 || count > 65535)
        throw std::runtime_error("Invalid UV set count " + std::to_string(count) +
                                 ": must be between 0 and 65535.");
    // Sets that remain keep their contents, added ones start empty until SetUVSet fills them, and
    // shrinking drops the last ones.
    uvSets.resize(static_cast<size_t>(count));
    hasUV = !uvSets.empty();
}

void NiTriBasedGeomData::SetUVSet(uint32_t index, const std::vector<UVCoord>& uvs) {
    if (index >= uvSets.size())
        throw std::runtime_error(
            "UV set " + std::to_string(index) + " does not exist: the data holds " +
            std::to_string(uvSets.size()) + " UV sets. Call SetUVSetCount to resize.");
    // Unlike normals and colours, an empty list is refused here as long as there are vertices.
    if (uvs.size() != vertices.size())
        throw std::runtime_error("Vector size must equal Vertex Count.");
    uvSets[index] = uvs;
}

} // namespace Vornik
