/*
 * Adds no fields to those of NiObjectNET and turns the parentVerbose listing trait off for this
 * block.
 */
#include "blocks/anim/NiSequenceStreamHelper.h"

#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiSequenceStreamHelper::Fields(A&) {}

template <> struct ListingTraits<NiSequenceStreamHelper> {
    static constexpr bool parentVerbose = false;
};
VORNIK_BLOCK_IMPL(NiSequenceStreamHelper)

} // namespace Vornik
