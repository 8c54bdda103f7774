/*
 * The first controller adds no fields to its parent's; the multi-target one adds a counted list of
 * extra targets, held as raw pointers without ownership.
 */
#include "blocks/anim/NiTransformController.h"

#include "blocks/scene/NiAVObject.h"
#include "blocks/scene/NiNode.h"
#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiTransformController::Fields(A&) {}

VORNIK_BLOCK_IMPL(NiTransformController)

template <class A> void NiMultiTargetTransformController::Fields(A& a) {
    a.count("Num Extra Targets", numExtraTargets, extraTargets);
    a.array("Extra Targets", extraTargets);
}

VORNIK_BLOCK_IMPL(NiMultiTargetTransformController)

} // namespace Vornik
