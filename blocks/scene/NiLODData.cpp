#include "blocks/scene/NiLODData.h"

#include "core/BlockImpl.h"

namespace Vornik {

// Each field list is also built for the weak-link walk, which the registry
// runs from another file.

template <class A> void NiRangeLODData::Fields(A& a) {
    a.field("LOD Center", lodCenter);
    a.count("Num LOD Levels", numLodLevels, lodLevels);
    a.array("LOD Levels", lodLevels);
}
VORNIK_BLOCK_IMPL(NiRangeLODData)

template <class A> void NiScreenLODData::Fields(A& a) {
    a.field("Unknown Floats", unknownFloats);
    a.count("Unknown Count", unknownCount, unknownFloats2);
    a.array("Unknown Floats 2", unknownFloats2);
}
VORNIK_BLOCK_IMPL(NiScreenLODData)

} // namespace Vornik
