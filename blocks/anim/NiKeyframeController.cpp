/*
 * Walks the keyframe links of both controllers; BSKeyframeController lists only the second link,
 * which it adds to its parent's.
 */
#include "blocks/anim/NiKeyframeController.h"

#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiKeyframeController::Fields(A& a) { a.link("Data", data); }

VORNIK_BLOCK_IMPL(NiKeyframeController)

template <class A> void BSKeyframeController::Fields(A& a) { a.link("Data 2", data2); }

VORNIK_BLOCK_IMPL(BSKeyframeController)

} // namespace Vornik
