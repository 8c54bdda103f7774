// A skinned mesh split for hardware skinning: per partition its bones, the
// mesh vertices it uses with their weights and bone indices, and its
// triangles as strips or as a list.
#pragma once

#include "core/Block.h"
#include "core/Values.h"

#include <cstdint>
#include <vector>

namespace Vornik {

struct SkinPartition {
    uint16_t numVertices = 0;
    uint16_t numTriangles = 0;
    uint16_t numBones = 0;
    uint16_t numStrips = 0;
    uint16_t numWeightsPerVertex = 0;
    std::vector<uint16_t> bones;
    VBool hasVertexMap = false;
    std::vector<uint16_t> vertexMap;
    VBool hasVertexWeights = false;
    std::vector<std::vector<float>> vertexWeights;
    std::vector<uint16_t> stripLengths;
    VBool hasStrips = false;
    std::vector<std::vector<uint16_t>> strips;
    std::vector<Triangle> triangles;
    VBool hasBoneIndices = false;
    std::vector<std::vector<uint8_t>> boneIndices;
    // What the strip lengths made when the partition was read.
    uint16_t stripTrianglesRead = 0;

    // The triangles the strip lengths describe (a short strip wraps, as the
    // format's 16-bit sum does), or the size of the list when there are none.
    uint16_t TriangleCount() const;
    // Sets the counts from the tables before a write or a listing.
    void RefreshCounts();

    template <class A> void Fields(A& a);
};

class NiSkinPartition : public NiObject {
    VORNIK_BLOCK(NiSkinPartition, NiObject)
public:
    NiSkinPartition();
    ~NiSkinPartition() override;

private:
    void PostRead(FileVersion, UserVersion);
    void RefreshPartitionCounts();

    uint32_t numSkinPartitionBlocks = 0;
    std::vector<SkinPartition> skinPartitionBlocks;
};

} // namespace Vornik
