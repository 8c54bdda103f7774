#include "blocks/scene/NiLODNode.h"

#include "core/BlockImpl.h"

namespace Vornik {

// Each field list is also built for the weak-link walk, which the registry
// runs from another file.

// Any type other than 0 and 1 is followed by nothing in the file.
template <class A> void NiLODNode::Fields(A& a) {
    a.field("LOD Type", lodType);
    a.when(lodType == 0, [&] {
        a.field("LOD Center", lodCenter);
        a.count("Num LOD Levels", numLodLevels, lodLevels);
        a.array("LOD Levels", lodLevels);
    });
    a.when(lodType == 1, [&] {
        a.field("Unknown Short", unknownShort);
        a.link("Range Data", rangeData);
    });
}
VORNIK_BLOCK_IMPL(NiLODNode)

} // namespace Vornik
