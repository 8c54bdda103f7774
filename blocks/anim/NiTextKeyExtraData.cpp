#include "blocks/anim/NiTextKeyExtraData.h"

#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiTextKeyExtraData::Fields(A& a) {
    a.until(V(4, 2, 2, 0), [&] { a.field("Unknown Int 1", unknownInt1); });
    a.count("Num Text Keys", numTextKeys, textKeys);
    // Text keys carry no key type of their own: each is a time and a string.
    a.array("Text Keys", textKeys);
}

template <> struct ListingTraits<NiTextKeyExtraData> {
    static constexpr bool parentVerbose = false;
};
VORNIK_BLOCK_IMPL(NiTextKeyExtraData)

} // namespace Vornik
