#include "blocks/scene/NiTriStrips.h"

#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiTriStrips::Fields(A&) {}

// The registry's weak-link cleanup walks the fields from its own unit.
template void NiTriStrips::Fields<WeakArchive>(WeakArchive&);

VORNIK_BLOCK_IMPL(NiTriStrips)

} // namespace Vornik
