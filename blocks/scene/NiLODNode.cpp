#include "blocks/scene/NiLODNode.h"

#include "core/BlockImpl.h"

namespace Vornik {

// Each field list is also built for the weak-link walk, which the registry
// runs from another file.

namespace {
// Any type other than 0 and 1 is followed by nothing in the file, except
// that files of 20.0.0.4 with user version 0 follow type 3 with the fields
// of type 1 (a 16-bit 0 and an empty link in the one file that holds it).
struct RangeFields {
    const uint32_t& lodType;
    bool operator()(FileVersion v, UserVersion u) const {
        return lodType == 1 || (v == V(20, 0, 0, 4) && u == 0);
    }
};
} // namespace

template <class A> void NiLODNode::Fields(A& a) {
    a.field("LOD Type", lodType);
    a.when(lodType == 0, [&] {
        a.field("LOD Center", lodCenter);
        a.count("Num LOD Levels", numLodLevels, lodLevels);
        a.array("LOD Levels", lodLevels);
    });
    a.when(lodType == 1 || lodType == 3, [&] {
        a.ver(RangeFields{lodType}, [&] {
            a.field("Unknown Short", unknownShort);
            a.link("Range Data", rangeData);
        });
    });
}
VORNIK_BLOCK_IMPL(NiLODNode)

} // namespace Vornik
