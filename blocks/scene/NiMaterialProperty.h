// Colours, glossiness and alpha of a surface.
#pragma once

#include "blocks/scene/NiProperty.h"
#include "core/Values.h"

namespace Vornik {

// Plain storage for the values the field list carries; the setters neither clamp nor check what
// they are given.
class NiMaterialProperty : public NiProperty {
    VORNIK_BLOCK(NiMaterialProperty, NiProperty)
public:
    uint16_t GetFlags() const { return flags; }
    void SetFlags(uint16_t f) { flags = f; }
    ColorRGB GetAmbientColor() const { return ambientColor; }
    void SetAmbientColor(const ColorRGB& c) { ambientColor = c; }
    ColorRGB GetDiffuseColor() const { return diffuseColor; }
    void SetDiffuseColor(const ColorRGB& c) { diffuseColor = c; }
    ColorRGB GetSpecularColor() const { return specularColor; }
    void SetSpecularColor(const ColorRGB& c) { specularColor = c; }
    ColorRGB GetEmissiveColor() const { return emissiveColor; }
    void SetEmissiveColor(const ColorRGB& c) { emissiveColor = c; }
    float GetGlossiness() const { return glossiness; }
    void SetGlossiness(float g) { glossiness = g; }
    float GetAlpha() const { return alpha; }
    void SetAlpha(float a) { alpha = a; }

private:
    uint16_t flags = 0;
    ColorRGB ambientColor;
    ColorRGB diffuseColor;
    ColorRGB specularColor;
    ColorRGB emissiveColor;
    float glossiness = 0.0f;
    // A newly made material starts with alpha and glossiness at 0, so code that builds one must
    // set whichever it needs otherwise.
    float alpha = 0.0f;
};

} // namespace Vornik
