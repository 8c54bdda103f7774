// The blend interpolators, which hold the value of one type that their
// blending arrives at, and the path interpolator with its position and
// float keys. Nothing here blends: the blocks carry their fields.
#pragma once

#include "blocks/anim/KeyedData.h"
#include "blocks/anim/NiInterpolator.h"
#include "core/Values.h"

#include <cstdint>

namespace Vornik {

class NiBlendInterpolator : public NiInterpolator {
    VORNIK_BLOCK(NiBlendInterpolator, NiInterpolator)
private:
    uint16_t unknownShort = 0;
    uint32_t unknownInt = 0;
};

class NiBlendBoolInterpolator : public NiBlendInterpolator {
    VORNIK_BLOCK(NiBlendBoolInterpolator, NiBlendInterpolator)
public:
    uint8_t GetBoolValue() const { return boolValue; }
    void SetBoolValue(uint8_t v) { boolValue = v; }

private:
    uint8_t boolValue = 0; // one byte in every version
};

class NiBlendFloatInterpolator : public NiBlendInterpolator {
    VORNIK_BLOCK(NiBlendFloatInterpolator, NiBlendInterpolator)
public:
    float GetFloatValue() const { return floatValue; }
    void SetFloatValue(float v) { floatValue = v; }

private:
    float floatValue = 0.0f;
};

class NiBlendPoint3Interpolator : public NiBlendInterpolator {
    VORNIK_BLOCK(NiBlendPoint3Interpolator, NiBlendInterpolator)
public:
    Float3 GetPointValue() const { return pointValue; }
    void SetPointValue(const Float3& v) { pointValue = v; }

private:
    Float3 pointValue;
};

class NiBlendTransformInterpolator : public NiBlendInterpolator {
    VORNIK_BLOCK(NiBlendTransformInterpolator, NiBlendInterpolator)
};

class NiPathInterpolator : public NiBlendInterpolator {
    VORNIK_BLOCK(NiPathInterpolator, NiBlendInterpolator)
public:
    BlockRef<NiPosData> GetPosData() const { return posData; }
    void SetPosData(const BlockRef<NiPosData>& d) { posData = d; }
    BlockRef<NiFloatData> GetFloatData() const { return floatData; }
    void SetFloatData(const BlockRef<NiFloatData>& d) { floatData = d; }

private:
    float unknownFloat1 = 0.0f;
    float unknownFloat2 = 0.0f;
    uint16_t unknownShort2 = 0;
    BlockRef<NiPosData> posData;
    BlockRef<NiFloatData> floatData;
};

} // namespace Vornik
