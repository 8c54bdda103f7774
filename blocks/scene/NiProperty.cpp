/*
 * Gives this base an empty field list, since it stores nothing itself.
 */
#include "blocks/scene/NiProperty.h"

#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiProperty::Fields(A&) {}

VORNIK_BLOCK_IMPL(NiProperty)

} // namespace Vornik
