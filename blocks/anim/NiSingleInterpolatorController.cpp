#include "blocks/anim/NiSingleInterpolatorController.h"

#include "core/BlockImpl.h"

namespace Vornik {

// The WeakArchive instantiations let subclasses in other units walk these
// field lists for their weak links.

template <class A> void NiSingleInterpolatorController::Fields(A& a) {
    a.since(V(10, 2, 0, 0), [&] { a.link("Interpolator", interpolator); });
}

VORNIK_BLOCK_IMPL(NiSingleInterpolatorController)
template void NiSingleInterpolatorController::Fields<WeakArchive>(WeakArchive&);

} // namespace Vornik
