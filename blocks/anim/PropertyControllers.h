// Controllers that animate a property or a texture rather than a node's
// transform: alpha, texture flipping, material colour, texture transform,
// visibility and texture coordinates. From 10.2.0.0 the first five take
// their values through the interpolator of NiSingleInterpolatorController;
// before that they link their keyed data directly.
#pragma once

#include "blocks/anim/NiSingleInterpolatorController.h"
#include "blocks/anim/NiTimeController.h"
#include "core/Block.h"

#include <cstdint>
#include <vector>

namespace Vornik {

class NiFloatData;
class NiPosData;
class NiVisData;
class NiUVData;
class NiSourceTexture;

class NiAlphaController : public NiSingleInterpolatorController {
    VORNIK_BLOCK(NiAlphaController, NiSingleInterpolatorController)
public:
    NiAlphaController();
    ~NiAlphaController() override;

private:
    BlockRef<NiFloatData> data;
};

class NiFlipController : public NiSingleInterpolatorController {
    VORNIK_BLOCK(NiFlipController, NiSingleInterpolatorController)
public:
    NiFlipController();
    ~NiFlipController() override;

private:
    uint32_t textureSlot = 0;
    uint32_t unknownInt2 = 0;
    float delta = 0.0f;
    uint32_t numSources = 0;
    std::vector<BlockRef<NiSourceTexture>> sources;
};

class NiMaterialColorController : public NiSingleInterpolatorController {
    VORNIK_BLOCK(NiMaterialColorController, NiSingleInterpolatorController)
public:
    NiMaterialColorController();
    ~NiMaterialColorController() override;

private:
    uint16_t unknown = 0;
    BlockRef<NiPosData> data;
};

class NiTextureTransformController : public NiSingleInterpolatorController {
    VORNIK_BLOCK(NiTextureTransformController, NiSingleInterpolatorController)
public:
    NiTextureTransformController();
    ~NiTextureTransformController() override;

private:
    uint8_t unknown2 = 0;
    uint32_t textureSlot = 0;
    uint32_t operation = 0;
    BlockRef<NiFloatData> data;
};

class NiVisController : public NiSingleInterpolatorController {
    VORNIK_BLOCK(NiVisController, NiSingleInterpolatorController)
public:
    NiVisController();
    ~NiVisController() override;

private:
    BlockRef<NiVisData> data;
};

class NiUVController : public NiTimeController {
    VORNIK_BLOCK(NiUVController, NiTimeController)
public:
    NiUVController();
    ~NiUVController() override;

    BlockRef<NiUVData> GetData() const;
    void SetData(BlockRef<NiUVData> d);

private:
    uint16_t unknownShort = 0;
    BlockRef<NiUVData> data;
};

} // namespace Vornik
