/*
 * Lists an effect's version-dependent fields and, on destruction, hands its affected-node
 * references to ReleaseBounded.
 */
#include "blocks/scene/NiDynamicEffect.h"

#include "blocks/scene/BoundedRelease.h"
#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiDynamicEffect::Fields(A& a) {
    a.until(V(4, 0, 0, 2), [&] {
        a.field("Has Affected Node List?", hasAffectedNodeList);
        a.when(hasAffectedNodeList, [&] { a.field("Affected Node List?", affectedNodeListValue); });
    });
    a.since(V(10, 2, 0, 0), [&] { a.field("Switch State", switchState); });
    a.since(V(10, 1, 0, 0), [&] {
        a.count("Num Affected Nodes", numAffectedNodes, affectedNodes);
        a.array("Affected Nodes", affectedNodes);
    });
}

VORNIK_BLOCK_IMPL(NiDynamicEffect)

NiDynamicEffect::~NiDynamicEffect() { ReleaseBounded(affectedNodes); }

} // namespace Vornik
