#include "blocks/scene/NiWireframeProperty.h"

#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiWireframeProperty::Fields(A& a) { a.field("Flags", flags); }

VORNIK_BLOCK_IMPL(NiWireframeProperty)
// The registry's weak-link cleanup walks the field list from another file.
template void NiWireframeProperty::Fields<WeakArchive>(WeakArchive&);

} // namespace Vornik
