// The keyframes of a node's transform animation: rotation as quaternion keys
// or as three per-axis float tracks, translation keys and scale keys.
#pragma once

#include "blocks/anim/AKeyedData.h"
#include "core/Enums.h"
#include "core/Keys.h"
#include "core/Values.h"

#include <cstdint>
#include <vector>

namespace Vornik {

class NiKeyframeData : public AKeyedData {
    VORNIK_BLOCK(NiKeyframeData, AKeyedData)
public:
    KeyType GetRotationType() const { return rotationType; }
    void SetRotationType(KeyType t) {
        rotationType = t;
        UpdateRotationKeyCount();
    }
    std::vector<AnimKey<Quaternion>> GetQuaternionKeys() const { return quaternionKeys; }
    void SetQuaternionKeys(const std::vector<AnimKey<Quaternion>>& k) {
        quaternionKeys = k;
        UpdateRotationKeyCount();
    }
    // The stored rotation count is kept as the file gave it; only the two
    // setters above bring it in line with the keys.
    void UpdateRotationKeyCount();

    KeyType GetXRotationType() const { return xyzRotations[0].keyType; }
    void SetXRotationType(KeyType t) { xyzRotations[0].keyType = t; }
    KeyType GetYRotationType() const { return xyzRotations[1].keyType; }
    void SetYRotationType(KeyType t) { xyzRotations[1].keyType = t; }
    KeyType GetZRotationType() const { return xyzRotations[2].keyType; }
    void SetZRotationType(KeyType t) { xyzRotations[2].keyType = t; }
    std::vector<AnimKey<float>> GetXRotationKeys() const { return xyzRotations[0].keys; }
    void SetXRotationKeys(const std::vector<AnimKey<float>>& k) { xyzRotations[0].keys = k; }
    std::vector<AnimKey<float>> GetYRotationKeys() const { return xyzRotations[1].keys; }
    void SetYRotationKeys(const std::vector<AnimKey<float>>& k) { xyzRotations[1].keys = k; }
    std::vector<AnimKey<float>> GetZRotationKeys() const { return xyzRotations[2].keys; }
    void SetZRotationKeys(const std::vector<AnimKey<float>>& k) { xyzRotations[2].keys = k; }

    KeyType GetTranslationType() const { return translations.keyType; }
    void SetTranslationType(KeyType t) { translations.keyType = t; }
    std::vector<AnimKey<Float3>> GetTranslationKeys() const { return translations.keys; }
    void SetTranslationKeys(const std::vector<AnimKey<Float3>>& k) { translations.keys = k; }

    KeyType GetScaleType() const { return scales.keyType; }
    void SetScaleType(KeyType t) { scales.keyType = t; }
    std::vector<AnimKey<float>> GetScaleKeys() const { return scales.keys; }
    void SetScaleKeys(const std::vector<AnimKey<float>>& k) { scales.keys = k; }

private:
    uint32_t numRotationKeys = 0;
    KeyType rotationType = static_cast<KeyType>(0);
    std::vector<AnimKey<Quaternion>> quaternionKeys;
    float unknownFloat = 0.0f;
    FixedArray<3, KeyTrack<float>> xyzRotations;
    KeyTrack<Float3> translations;
    KeyTrack<float> scales;
};

// Same layout as its parent; what a transform interpolator links.
class NiTransformData : public NiKeyframeData {
    VORNIK_BLOCK(NiTransformData, NiKeyframeData)
};

} // namespace Vornik
