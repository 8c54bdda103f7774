/*
 * Lists the pointer to the node and the owned body alike through a.link, though only the body is
 * counted.
 */
#include "blocks/collision/NiCollisionObject.h"

#include "blocks/scene/NiAVObject.h"
#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiCollisionObject::Fields(A& a) {
    a.link("Parent", parent);
    a.field("Unknown Short", unknownShort);
    a.link("Body", body);
}

VORNIK_BLOCK_IMPL(NiCollisionObject)

NiCollisionObject::~NiCollisionObject() = default;

} // namespace Vornik
