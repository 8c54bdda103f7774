#include "blocks/anim/AKeyedData.h"

#include "core/BlockImpl.h"

namespace Vornik {

// The WeakArchive instantiations let subclasses in other units walk these
// field lists for their weak links.

template <class A> void AKeyedData::Fields(A&) {}

VORNIK_BLOCK_IMPL(AKeyedData)
template void AKeyedData::Fields<WeakArchive>(WeakArchive&);

} // namespace Vornik
