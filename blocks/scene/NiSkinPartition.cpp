#include "blocks/scene/NiSkinPartition.h"

#include "blocks/scene/GeometryReadChecks.h"
#include "core/BlockImpl.h"

#include <numeric>

namespace Vornik {

namespace {
// The tables that "Has ..." flags switch on exist from 10.1.0.0; older files
// up to 10.0.1.2 always hold them, and the versions in between never do.
struct Present {
    const bool& flag;
    bool operator()(FileVersion v, UserVersion) const {
        return v <= V(10, 0, 1, 2) || (v >= V(10, 1, 0, 0) && flag);
    }
};
} // namespace

template <class A> void SkinPartition::Fields(A& a) {
    a.field("Num Vertices", numVertices);
    a.field("Num Triangles", numTriangles);
    a.field("Num Bones", numBones);
    a.field("Num Strips", numStrips);
    a.field("Num Weights Per Vertex", numWeightsPerVertex);
    a.array("Bones", bones, numBones);
    a.since(V(10, 1, 0, 0), [&] { a.has("Has Vertex Map", hasVertexMap, vertexMap); });
    a.ver(Present{hasVertexMap}, [&] { a.array("Vertex Map", vertexMap, numVertices); });
    a.since(V(10, 1, 0, 0), [&] { a.has("Has Vertex Weights", hasVertexWeights, vertexWeights); });
    a.ver(Present{hasVertexWeights}, [&] {
        CheckReadTotal(
            a, [&] { return uint64_t(numVertices) * numWeightsPerVertex; }, 4, "Vertex Weights");
        a.indent(
            [&] { a.grid("Vertex Weights", vertexWeights, numVertices, numWeightsPerVertex); });
    });
    a.array("Strip Lengths", stripLengths, numStrips);
    // "Has Strips" says whether the faces follow, strips or triangles: real
    // files set it for partitions of either kind. This library reads the
    // triangles whatever it holds; other readers obey it.
    a.since(V(10, 1, 0, 0),
            [&] { a.has("Has Strips", hasStrips, !strips.empty() || !triangles.empty()); });
    a.ver(Present{hasStrips}, [&] {
        CheckReadTotal(
            a,
            [&] { return std::accumulate(stripLengths.begin(), stripLengths.end(), uint64_t(0)); },
            2, "Strips");
        a.indent([&] { a.jagged("Strips", strips, stripLengths); });
    });
    a.announcedWhere(Since{V(10, 1, 0, 0)}, hasStrips, [&] {
        a.when(numStrips == 0,
               [&] { a.announced([&] { a.array("Triangles", triangles, numTriangles); }); });
    });
    a.has("Has Bone Indices", hasBoneIndices, boneIndices);
    a.when(hasBoneIndices, [&] {
        CheckReadTotal(
            a, [&] { return uint64_t(numVertices) * numWeightsPerVertex; }, 1, "Bone Indices");
        a.indent([&] { a.grid("Bone Indices", boneIndices, numVertices, numWeightsPerVertex); });
    });
}

uint16_t SkinPartition::TriangleCount() const {
    if (stripLengths.empty()) return static_cast<uint16_t>(triangles.size());
    uint16_t sum = 0;
    for (uint16_t length : stripLengths)
        sum = static_cast<uint16_t>(sum + length - 2);
    return sum;
}

void SkinPartition::RefreshCounts() {
    // A partition read without its strips keeps the lengths it read.
    if (stripLengths.size() < strips.size()) stripLengths.resize(strips.size());
    for (size_t i = 0; i < strips.size(); ++i)
        stripLengths[i] = static_cast<uint16_t>(strips[i].size());
    // The weights and the bone indices are rows of the same width, one per
    // vertex of the map. The counts follow the first table that has rows, so
    // that a partition missing one table is still written as it reads back;
    // tables that disagree with them are refused by the write.
    if (!vertexWeights.empty())
        numWeightsPerVertex = static_cast<uint16_t>(vertexWeights.front().size());
    else if (!boneIndices.empty())
        numWeightsPerVertex = static_cast<uint16_t>(boneIndices.front().size());
    else
        numWeightsPerVertex = 0;
    numStrips = static_cast<uint16_t>(stripLengths.size());
    numBones = static_cast<uint16_t>(bones.size());
    // With strips the reader takes nothing from the triangle count, and a file
    // may store another than the strips make (0, in one): it is kept while the
    // strips still make the count they made when read.
    const uint16_t triangleCount = TriangleCount();
    if (stripLengths.empty() || triangleCount != stripTrianglesRead) numTriangles = triangleCount;
    if (!vertexMap.empty())
        numVertices = static_cast<uint16_t>(vertexMap.size());
    else if (!vertexWeights.empty())
        numVertices = static_cast<uint16_t>(vertexWeights.size());
    else
        numVertices = static_cast<uint16_t>(boneIndices.size());
}

template <class A> void NiSkinPartition::Fields(A& a) {
    a.field("Num Skin Partition Blocks", numSkinPartitionBlocks);
    // Five counts and a flag at the least.
    CheckReadTotal(
        a, [&] { return numSkinPartitionBlocks; }, 11, "Skin Partition Blocks");
    a.array("Skin Partition Blocks", skinPartitionBlocks, numSkinPartitionBlocks);
}

void NiSkinPartition::PostRead(FileVersion, UserVersion) {
    for (auto& p : skinPartitionBlocks)
        p.stripTrianglesRead = p.TriangleCount();
}

VORNIK_BLOCK_TYPE(NiSkinPartition)
VORNIK_BLOCK_READ(NiSkinPartition)
VORNIK_BLOCK_RESOLVE(NiSkinPartition)
VORNIK_BLOCK_OWNED(NiSkinPartition)

// Written and listed by hand: the strip lengths of a partition read without
// its strips must survive the count refresh.
void NiSkinPartition::Write(OutStream& out, const LinkMap& links, FileVersion version,
                            UserVersion user) {
    NiObject::Write(out, links, version, user);
    RefreshPartitionCounts();
    BlockAccess::WriteFields(*this, out, links, version, user);
}

std::string NiSkinPartition::AsText(bool verbose) {
    std::string text = NiObject::AsText(verbose);
    RefreshPartitionCounts();
    TextArchive a(verbose, std::move(text));
    Fields(a);
    return a.Take();
}

NiSkinPartition::NiSkinPartition() = default;
NiSkinPartition::~NiSkinPartition() = default;

void NiSkinPartition::RefreshPartitionCounts() {
    numSkinPartitionBlocks = static_cast<uint32_t>(skinPartitionBlocks.size());
    for (auto& p : skinPartitionBlocks)
        p.RefreshCounts();
}

} // namespace Vornik
