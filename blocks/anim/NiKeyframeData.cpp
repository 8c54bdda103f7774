#include "blocks/anim/NiKeyframeData.h"

#include "core/BlockImpl.h"

namespace Vornik {

// "Num Rotation Keys" is a plain field: it is written and listed as stored,
// and only sizes the quaternion keys when they are read.
template <class A> void NiKeyframeData::Fields(A& a) {
    a.field("Num Rotation Keys", numRotationKeys);
    a.when(numRotationKeys != 0, [&] { a.field("Rotation Type", rotationType); });
    a.when(rotationType != KeyType::XYZ_ROTATION_KEY,
           [&] { a.keys("Quaternion Keys", quaternionKeys, numRotationKeys, rotationType); });
    a.when(rotationType == KeyType::XYZ_ROTATION_KEY, [&] {
        a.until(V(10, 1, 0, 0), [&] { a.field("Unknown Float", unknownFloat); });
        a.indent([&] {
            for (auto& track : xyzRotations)
                Track(a, track);
        });
    });
    Track(a, translations);
    Track(a, scales);
}

VORNIK_BLOCK_IMPL(NiKeyframeData)

void NiKeyframeData::UpdateRotationKeyCount() {
    numRotationKeys = rotationType == KeyType::XYZ_ROTATION_KEY
                          ? 1u
                          : static_cast<uint32_t>(quaternionKeys.size());
}

template <class A> void NiTransformData::Fields(A&) {}

VORNIK_BLOCK_IMPL(NiTransformData)

} // namespace Vornik
