// A texture projected onto the nodes the effect affects: the projection,
// how the texture is filtered, clamped and generated, and its source.
#pragma once

#include "blocks/scene/NiDynamicEffect.h"
#include "blocks/scene/NiSourceTexture.h"
#include "core/Values.h"

namespace Vornik {

// The accessors copy values in and out unchecked, so a number set here reaches the file as it is.
// Which fields are stored depends on the file version, and the field list in the source file
// decides that, not these members.
class NiTextureEffect : public NiDynamicEffect {
    VORNIK_BLOCK(NiTextureEffect, NiDynamicEffect)
public:
    // The matrix comes back as a copy: changing it does nothing to the effect until it is passed
    // to the setter.
    Mat33 GetModelProjectionMatrix() const { return modelProjectionMatrix; }
    void SetModelProjectionMatrix(const Mat33& m) { modelProjectionMatrix = m; }
    Float3 GetModelProjectionTransform() const { return modelProjectionTransform; }
    void SetModelProjectionTransform(const Float3& t) { modelProjectionTransform = t; }
    // The four codes are plain numbers: the format gives them no names here.
    uint32_t GetTextureFiltering() const { return textureFiltering; }
    void SetTextureFiltering(uint32_t v) { textureFiltering = v; }
    uint32_t GetTextureClamping() const { return textureClamping; }
    void SetTextureClamping(uint32_t v) { textureClamping = v; }
    uint32_t GetTextureType() const { return textureType; }
    void SetTextureType(uint32_t v) { textureType = v; }
    uint32_t GetCoordinateGenerationType() const { return coordinateGenerationType; }
    void SetCoordinateGenerationType(uint32_t v) { coordinateGenerationType = v; }
    BlockRef<NiSourceTexture> GetSourceTexture() const { return sourceTexture; }
    void SetSourceTexture(const BlockRef<NiSourceTexture>& t) { sourceTexture = t; }
    uint8_t GetClippingPlane() const { return clippingPlane; }
    void SetClippingPlane(uint8_t v) { clippingPlane = v; }
    uint16_t GetPS2L() const { return ps2L; }
    void SetPS2L(uint16_t v) { ps2L = v; }
    uint16_t GetPS2K() const { return ps2K; }
    void SetPS2K(uint16_t v) { ps2K = v; }

private:
    Mat33 modelProjectionMatrix;
    Float3 modelProjectionTransform;
    uint32_t textureFiltering = 0;
    uint32_t textureClamping = 0;
    uint32_t textureType = 0;
    uint32_t coordinateGenerationType = 0;
    BlockRef<NiSourceTexture> sourceTexture;
    uint8_t clippingPlane = 0;
    // This vector and the float after it have no accessors, but are stored in every version.
    Float3 unknownVector;
    float unknownFloat = 0.0f;
    uint16_t ps2L = 0;
    uint16_t ps2K = 0;
    // Stored only up to version 4.1.0.12.
    uint16_t unknownShort = 0;
};

} // namespace Vornik
