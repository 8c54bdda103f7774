/*
 * Lays out the single link this controller adds.
 */
#include "blocks/anim/NiSingleInterpolatorController.h"

#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiSingleInterpolatorController::Fields(A& a) {
    a.since(V(10, 2, 0, 0), [&] { a.link("Interpolator", interpolator); });
}

VORNIK_BLOCK_IMPL(NiSingleInterpolatorController)

} // namespace Vornik
