// Keyed data of a single value type: one key track each (four for the
// texture-coordinate data), and the visibility keys whose key type is fixed.
#pragma once

#include "blocks/anim/AKeyedData.h"
#include "core/Enums.h"
#include "core/Keys.h"
#include "core/Values.h"

#include <cstdint>
#include <vector>

namespace Vornik {

class NiFloatData : public AKeyedData {
    VORNIK_BLOCK(NiFloatData, AKeyedData)
public:
    KeyType GetKeyType() const { return data.keyType; }
    void SetKeyType(KeyType t) { data.keyType = t; }
    std::vector<AnimKey<float>> GetKeys() const { return data.keys; }
    void SetKeys(const std::vector<AnimKey<float>>& k) { data.keys = k; }

private:
    KeyTrack<float> data;
};

class NiPosData : public AKeyedData {
    VORNIK_BLOCK(NiPosData, AKeyedData)
public:
    KeyType GetKeyType() const { return data.keyType; }
    void SetKeyType(KeyType t) { data.keyType = t; }
    std::vector<AnimKey<Float3>> GetKeys() const { return data.keys; }
    void SetKeys(const std::vector<AnimKey<Float3>>& k) { data.keys = k; }

private:
    KeyTrack<Float3> data;
};

class NiColorData : public AKeyedData {
    VORNIK_BLOCK(NiColorData, AKeyedData)
public:
    KeyType GetKeyType() const { return data.keyType; }
    void SetKeyType(KeyType t) { data.keyType = t; }
    std::vector<AnimKey<ColorRGBA>> GetKeys() const { return data.keys; }
    void SetKeys(const std::vector<AnimKey<ColorRGBA>>& k) { data.keys = k; }

private:
    KeyTrack<ColorRGBA> data;
};

class NiBoolData : public AKeyedData {
    VORNIK_BLOCK(NiBoolData, AKeyedData)
public:
    KeyType GetKeyType() const { return data.keyType; }
    void SetKeyType(KeyType t) { data.keyType = t; }
    std::vector<AnimKey<uint8_t>> GetKeys() const { return data.keys; }
    void SetKeys(const std::vector<AnimKey<uint8_t>>& k) { data.keys = k; }

private:
    KeyTrack<uint8_t> data;
};

// Texture-coordinate animation: four float tracks (no accessors).
class NiUVData : public NiObject {
    VORNIK_BLOCK(NiUVData, NiObject)
private:
    FixedArray<4, KeyTrack<float>> tracks;
};

// Visibility keys: time and one byte each, always encoded as linear keys.
class NiVisData : public AKeyedData {
    VORNIK_BLOCK(NiVisData, AKeyedData)
private:
    uint32_t numVisKeys = 0;
    std::vector<AnimKey<uint8_t>> visKeys;
};

} // namespace Vornik
