#include "blocks/scene/NiTriShape.h"

#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiTriShape::Fields(A&) {}

// The registry's weak-link cleanup walks the fields from its own unit.
template void NiTriShape::Fields<WeakArchive>(WeakArchive&);

VORNIK_BLOCK_IMPL(NiTriShape)

} // namespace Vornik
