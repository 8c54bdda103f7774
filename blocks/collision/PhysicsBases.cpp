#include "blocks/collision/PhysicsBases.h"

#include "blocks/scene/BoundedRelease.h"
#include "core/BlockImpl.h"

#include <utility>

namespace Vornik {

template <class A> void bhkRefObject::Fields(A&) {}
template <class A> void bhkSerializable::Fields(A&) {}
template <class A> void bhkShape::Fields(A&) {}
template <class A> void bhkWorldObject::Fields(A&) {}

template <class A> void bhkEntity::Fields(A& a) {
    a.link("Shape", shape);
    a.field("Layer", layer);
}

template <class A> void AbhkConstraint::Fields(A& a) {
    a.count("Num Bodies", numBodies, bodies);
    a.array("Bodies", bodies);
    a.field("Priority", priority);
}

VORNIK_BLOCK_IMPL(bhkRefObject)
VORNIK_BLOCK_IMPL(bhkSerializable)
VORNIK_BLOCK_IMPL(bhkShape)
VORNIK_BLOCK_IMPL(bhkWorldObject)
VORNIK_BLOCK_IMPL(bhkEntity)
VORNIK_BLOCK_IMPL(AbhkConstraint)


// Shapes can wrap shapes as deep as a file likes; the release must not
// recurse once per level.
bhkEntity::~bhkEntity() {
    std::vector<BlockRef<bhkShape>> owned;
    owned.push_back(std::move(shape));
    ReleaseBounded(owned);
}

} // namespace Vornik
