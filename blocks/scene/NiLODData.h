// Level-of-detail range data: the near and far extent of each level around
// a centre, and the screen-size variant whose values are only carried.
#pragma once

#include "core/Block.h"
#include "core/Values.h"

#include <vector>

namespace Vornik {

// One level of detail: the distances between which it is shown.
struct LODRange {
    float nearExtent = 0.0f;
    float farExtent = 0.0f;
    template <class A> void Fields(A& a) {
        a.field("Near Extent", nearExtent);
        a.field("Far Extent", farExtent);
    }
};

class NiRangeLODData : public NiObject {
    VORNIK_BLOCK(NiRangeLODData, NiObject)

    Float3 lodCenter;
    uint32_t numLodLevels = 0;
    std::vector<LODRange> lodLevels;
};

class NiScreenLODData : public NiObject {
    VORNIK_BLOCK(NiScreenLODData, NiObject)

    FixedArray<8, float> unknownFloats;
    uint32_t unknownCount = 0;
    std::vector<float> unknownFloats2;
};

} // namespace Vornik
