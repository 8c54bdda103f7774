#include "blocks/anim/NiInterpolator.h"

#include "core/BlockImpl.h"

namespace Vornik {

// The WeakArchive instantiations let subclasses in other units walk these
// field lists for their weak links.

template <class A> void NiInterpolator::Fields(A&) {}

VORNIK_BLOCK_IMPL(NiInterpolator)
template void NiInterpolator::Fields<WeakArchive>(WeakArchive&);

} // namespace Vornik
