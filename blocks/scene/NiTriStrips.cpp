/*
 * Gives NiTriBasedGeom a block type of its own without adding fields.
 */
#include "blocks/scene/NiTriStrips.h"

#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiTriStrips::Fields(A&) {}


VORNIK_BLOCK_IMPL(NiTriStrips)

} // namespace Vornik
