#include "blocks/scene/NiProperty.h"

#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiProperty::Fields(A&) {}

VORNIK_BLOCK_IMPL(NiProperty)
// The registry's weak-link cleanup walks the field list from another file.
template void NiProperty::Fields<WeakArchive>(WeakArchive&);

} // namespace Vornik
