#include "blocks/scene/NiLODNode.h"

#include "core/BlockImpl.h"

#include <string>
#include <type_traits>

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

// Files before 10.1.0.0 hold a node's levels in the node (type 0); files
// from 10.1.0.0 on in a range data block that the node names through its
// "Range Data" link, which no other type stores. A write gives no node a
// form the files of its version do not have.
template <class A> void RefuseForeignLODForm(A& a, uint32_t lodType) {
    if constexpr (std::is_same_v<A, WriteArchive>) {
        const bool separate = a.version >= V(10, 1, 0, 0);
        const std::string type = "its \"LOD Type\" is " + std::to_string(lodType);
        RefuseForm(a, !separate && lodType != 0, [&] {
            return type + ", and files before 10.1.0.0 keep their levels in the node itself "
                          "(\"LOD Type\" 0)";
        });
        RefuseForm(a, separate && lodType == 0, [&] {
            return type + " (its levels stand in the node), and files from 10.1.0.0 on keep "
                          "them in a range data block of their own";
        });
        RefuseForm(a, separate && lodType != 0 && !RangeFields{lodType}(a.version, a.user), [&] {
            return type + ", which stores no \"Range Data\" link at that version, and files "
                          "from 10.1.0.0 on name their levels' block through it";
        });
    }
}

} // namespace

template <class A> void NiLODNode::Fields(A& a) {
    RefuseForeignLODForm(a, lodType);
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
