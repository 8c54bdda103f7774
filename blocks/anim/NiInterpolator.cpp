/*
 * Gives the common interpolator base an empty list of fields.
 */
#include "blocks/anim/NiInterpolator.h"

#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiInterpolator::Fields(A&) {}

VORNIK_BLOCK_IMPL(NiInterpolator)

} // namespace Vornik
