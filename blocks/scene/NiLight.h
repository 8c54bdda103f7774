// Lights: a dimmer and three colours on every light, attenuation on point
// lights, a cone on spot lights. Nothing in the library computes lighting;
// these blocks only carry the values.
#pragma once

#include "blocks/scene/NiDynamicEffect.h"
#include "core/Values.h"

namespace Vornik {

class NiLight : public NiDynamicEffect {
    VORNIK_BLOCK(NiLight, NiDynamicEffect)
public:
    float GetDimmer() const { return dimmer; }
    void SetDimmer(float d) { dimmer = d; }
    ColorRGB GetAmbientColor() const { return ambientColor; }
    void SetAmbientColor(const ColorRGB& c) { ambientColor = c; }
    ColorRGB GetDiffuseColor() const { return diffuseColor; }
    void SetDiffuseColor(const ColorRGB& c) { diffuseColor = c; }
    ColorRGB GetSpecularColor() const { return specularColor; }
    void SetSpecularColor(const ColorRGB& c) { specularColor = c; }

private:
    float dimmer = 0.0f;
    ColorRGB ambientColor;
    ColorRGB diffuseColor;
    ColorRGB specularColor;
};

class NiPointLight : public NiLight {
    VORNIK_BLOCK(NiPointLight, NiLight)
public:
    float GetConstantAttenuation() const { return constantAttenuation; }
    void SetConstantAttenuation(float v) { constantAttenuation = v; }
    float GetLinearAttenuation() const { return linearAttenuation; }
    void SetLinearAttenuation(float v) { linearAttenuation = v; }
    float GetQuadraticAttenuation() const { return quadraticAttenuation; }
    void SetQuadraticAttenuation(float v) { quadraticAttenuation = v; }

private:
    float constantAttenuation = 0.0f;
    float linearAttenuation = 0.0f;
    float quadraticAttenuation = 0.0f;
};

class NiSpotLight : public NiPointLight {
    VORNIK_BLOCK(NiSpotLight, NiPointLight)
public:
    float GetCutoffAngle() const { return cutoffAngle; }
    void SetCutoffAngle(float v) { cutoffAngle = v; }
    float GetExponent() const { return exponent; }
    void SetExponent(float v) { exponent = v; }

private:
    float cutoffAngle = 0.0f;
    float exponent = 0.0f;
};

// Ambient and directional lights store exactly what every light stores.
class NiAmbientLight : public NiLight {
    VORNIK_BLOCK(NiAmbientLight, NiLight)
};

class NiDirectionalLight : public NiLight {
    VORNIK_BLOCK(NiDirectionalLight, NiLight)
};

} // namespace Vornik
