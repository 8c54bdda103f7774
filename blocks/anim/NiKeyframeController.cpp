#include "blocks/anim/NiKeyframeController.h"

#include "core/BlockImpl.h"

namespace Vornik {

// The WeakArchive instantiations let subclasses in other units walk these
// field lists for their weak links.

template <class A> void NiKeyframeController::Fields(A& a) { a.link("Data", data); }

VORNIK_BLOCK_IMPL(NiKeyframeController)
template void NiKeyframeController::Fields<WeakArchive>(WeakArchive&);

template <class A> void BSKeyframeController::Fields(A& a) { a.link("Data 2", data2); }

VORNIK_BLOCK_IMPL(BSKeyframeController)
template void BSKeyframeController::Fields<WeakArchive>(WeakArchive&);

} // namespace Vornik
