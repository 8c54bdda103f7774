/*
 * Gives the wireframe property its one field, stored at every version.
 */
#include "blocks/scene/NiWireframeProperty.h"

#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiWireframeProperty::Fields(A& a) { a.field("Flags", flags); }

VORNIK_BLOCK_IMPL(NiWireframeProperty)

} // namespace Vornik
