#include "blocks/anim/KeyedData.h"

#include "core/BlockImpl.h"

namespace Vornik {

// The WeakArchive instantiations let subclasses in other units walk these
// field lists for their weak links.

template <class A> void NiFloatData::Fields(A& a) { Track(a, data); }
VORNIK_BLOCK_IMPL(NiFloatData)
template void NiFloatData::Fields<WeakArchive>(WeakArchive&);

template <class A> void NiPosData::Fields(A& a) { Track(a, data); }
VORNIK_BLOCK_IMPL(NiPosData)
template void NiPosData::Fields<WeakArchive>(WeakArchive&);

template <class A> void NiColorData::Fields(A& a) { Track(a, data); }
VORNIK_BLOCK_IMPL(NiColorData)
template void NiColorData::Fields<WeakArchive>(WeakArchive&);

template <class A> void NiBoolData::Fields(A& a) { Track(a, data); }
VORNIK_BLOCK_IMPL(NiBoolData)
template void NiBoolData::Fields<WeakArchive>(WeakArchive&);

// The four tracks carry no heading line of their own, only one more level.
template <class A> void NiUVData::Fields(A& a) {
    a.indent([&] {
        for (auto& track : tracks)
            Track(a, track);
    });
}
VORNIK_BLOCK_IMPL(NiUVData)
template void NiUVData::Fields<WeakArchive>(WeakArchive&);

// No key type in the file: every visibility key is a linear key.
template <class A> void NiVisData::Fields(A& a) {
    a.count("Num Vis Keys", numVisKeys, visKeys);
    a.keys("Vis Keys", visKeys, KeyType::LINEAR_KEY);
}
VORNIK_BLOCK_IMPL(NiVisData)
template void NiVisData::Fields<WeakArchive>(WeakArchive&);

} // namespace Vornik
