/*
 * Names the fields each class adds to its base, in file order. Three of the five add none, so
 * their Fields bodies are empty; none of them calls the base's Fields for the inherited values.
 */
#include "blocks/collision/CollisionObjects.h"

#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void bhkCollisionObject::Fields(A&) {}
template <class A> void bhkSPCollisionObject::Fields(A&) {}

template <class A> void bhkBlendCollisionObject::Fields(A& a) {
    a.field("Unknown Float 1", unknownFloat1);
    a.field("Unknown Float 2", unknownFloat2);
}

template <class A> void RootCollisionNode::Fields(A&) {}

template <class A> void bhkBlendController::Fields(A& a) { a.field("Unknown Int", unknownInt); }

VORNIK_BLOCK_IMPL(bhkCollisionObject)
VORNIK_BLOCK_IMPL(bhkSPCollisionObject)
VORNIK_BLOCK_IMPL(bhkBlendCollisionObject)
VORNIK_BLOCK_IMPL(RootCollisionNode)
VORNIK_BLOCK_IMPL(bhkBlendController)


} // namespace Vornik
