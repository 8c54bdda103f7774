#include "blocks/anim/KeyedData.h"

#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiFloatData::Fields(A& a) { Track(a, data); }
VORNIK_BLOCK_IMPL(NiFloatData)

template <class A> void NiPosData::Fields(A& a) { Track(a, data); }
VORNIK_BLOCK_IMPL(NiPosData)

template <class A> void NiColorData::Fields(A& a) { Track(a, data); }
VORNIK_BLOCK_IMPL(NiColorData)

template <class A> void NiBoolData::Fields(A& a) { Track(a, data); }
VORNIK_BLOCK_IMPL(NiBoolData)

// The four tracks carry no heading line of their own, only one more level.
template <class A> void NiUVData::Fields(A& a) {
    a.indent([&] {
        for (auto& track : tracks)
            Track(a, track);
    });
}
VORNIK_BLOCK_IMPL(NiUVData)

// No key type in the file: every visibility key is a linear key.
template <class A> void NiVisData::Fields(A& a) {
    a.count("Num Vis Keys", numVisKeys, visKeys);
    a.keys("Vis Keys", visKeys, KeyType::LINEAR_KEY);
}
VORNIK_BLOCK_IMPL(NiVisData)

} // namespace Vornik
