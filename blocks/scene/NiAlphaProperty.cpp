/*
 * Reads and writes the packed flag word first, then the threshold.
 */
#include "blocks/scene/NiAlphaProperty.h"

#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiAlphaProperty::Fields(A& a) {
    a.field("Flags", flags);
    a.field("Threshold", threshold);
}

VORNIK_BLOCK_IMPL(NiAlphaProperty)

} // namespace Vornik
