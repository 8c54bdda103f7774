// A node that carries level-of-detail ranges besides its children, either
// in itself (type 0) or in a linked range data block (type 1).
#pragma once

#include "blocks/scene/NiLODData.h"
#include "blocks/scene/NiNode.h"

#include <vector>

namespace Vornik {

class NiLODNode : public NiNode {
    VORNIK_BLOCK(NiLODNode, NiNode)

    uint32_t lodType = 0;
    Float3 lodCenter;
    uint32_t numLodLevels = 0;
    std::vector<LODRange> lodLevels;
    uint16_t unknownShort = 0;
    BlockRef<NiRangeLODData> rangeData;
};

} // namespace Vornik
