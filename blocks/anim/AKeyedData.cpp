/*
 * Defines the keyed-data base, which adds no fields of its own.
 */
#include "blocks/anim/AKeyedData.h"

#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void AKeyedData::Fields(A&) {}

VORNIK_BLOCK_IMPL(AKeyedData)

} // namespace Vornik
