/*
 * Gives NiTriBasedGeom a block type of its own without adding fields.
 */
#include "blocks/scene/NiTriShape.h"

#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiTriShape::Fields(A&) {}


VORNIK_BLOCK_IMPL(NiTriShape)

} // namespace Vornik
