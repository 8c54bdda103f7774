// The smaller render-state properties: stencil, fog, vertex colour,
// z-buffer, dither, shade and specular. Each carries a flags word and a few
// plain values that the library stores but does not interpret.
#pragma once

#include "blocks/scene/NiProperty.h"
#include "core/Enums.h"
#include "core/Values.h"

namespace Vornik {

class NiStencilProperty : public NiProperty {
    VORNIK_BLOCK(NiStencilProperty, NiProperty)
public:
    uint16_t GetFlags() const { return flags; }
    void SetFlags(uint16_t f) { flags = f; }
    // Any nonzero byte counts as enabled, while the byte itself stays as read.
    bool GetStencilEnabled() const { return stencilEnabled != 0; }
    // Writes exactly 0 or 1, so a different nonzero byte from a file is lost even when the setting
    // stays true.
    void SetStencilEnabled(bool b) { stencilEnabled = b ? 1 : 0; }
    uint32_t GetStencilFunction() const { return stencilFunction; }
    void SetStencilFunction(uint32_t v) { stencilFunction = v; }
    uint32_t GetStencilRef() const { return stencilRef; }
    void SetStencilRef(uint32_t v) { stencilRef = v; }
    uint32_t GetStencilMask() const { return stencilMask; }
    void SetStencilMask(uint32_t v) { stencilMask = v; }
    uint32_t GetFailAction() const { return failAction; }
    void SetFailAction(uint32_t v) { failAction = v; }
    uint32_t GetZFailAction() const { return zFailAction; }
    void SetZFailAction(uint32_t v) { zFailAction = v; }
    uint32_t GetPassAction() const { return passAction; }
    void SetPassAction(uint32_t v) { passAction = v; }
    uint32_t GetDrawMode() const { return drawMode; }
    void SetDrawMode(uint32_t v) { drawMode = v; }

private:
    // The listing shows this word whatever the version, since it walks through version gates.
    uint16_t flags = 0;
    // One byte in files of every version, the oldest included.
    uint8_t stencilEnabled = 0;
    // This and the action and draw mode fields below are plain numbers, not enumerations, so a
    // code the library does not know survives a read and a write unchanged.
    uint32_t stencilFunction = 0;
    uint32_t stencilRef = 0;
    // All 32 bits are set, so the default mask leaves no bit out.
    uint32_t stencilMask = 0xFFFFFFFF;
    uint32_t failAction = 0;
    uint32_t zFailAction = 0;
    uint32_t passAction = 0;
    uint32_t drawMode = 0;
};

// Flags, depth and colour are separate fields stored at every version; setting a depth or a colour
// leaves the flags word as it was.
class NiFogProperty : public NiProperty {
    VORNIK_BLOCK(NiFogProperty, NiProperty)
public:
    uint16_t GetFlags() const { return flags; }
    void SetFlags(uint16_t f) { flags = f; }
    float GetFogDepth() const { return fogDepth; }
    void SetFogDepth(float d) { fogDepth = d; }
    ColorRGB GetFogColor() const { return fogColor; }
    void SetFogColor(ColorRGB c) { fogColor = c; }

private:
    uint16_t flags = 0;
    float fogDepth = 0.0f;
    ColorRGB fogColor;
};

// The two modes are enumerations with fields of their own, next to the flags word. No setter keeps
// them in step with the flags, so a caller that changes one must see to the other.
class NiVertexColorProperty : public NiProperty {
    VORNIK_BLOCK(NiVertexColorProperty, NiProperty)
public:
    uint16_t GetFlags() const { return flags; }
    void SetFlags(uint16_t f) { flags = f; }
    VertexMode GetVertexMode() const { return vertexMode; }
    void SetVertexMode(VertexMode m) { vertexMode = m; }
    LightingMode GetLightingMode() const { return lightingMode; }
    void SetLightingMode(LightingMode m) { lightingMode = m; }

private:
    uint16_t flags = 0;
    // These two starting modes are what a new block writes when no setter has run.
    VertexMode vertexMode = VertexMode::VERT_MODE_SRC_IGNORE;
    LightingMode lightingMode = LightingMode::LIGHT_MODE_EMISSIVE;
};

// The function code has its own field only from 4.1.0.12. SetFunction changes that field alone and
// never the flags, although both start at 3.
class NiZBufferProperty : public NiProperty {
    VORNIK_BLOCK(NiZBufferProperty, NiProperty)
public:
    uint16_t GetFlags() const { return flags; }
    void SetFlags(uint16_t f) { flags = f; }
    uint32_t GetFunction() const { return function; }
    void SetFunction(uint32_t f) { function = f; }

private:
    // Unlike the other properties here, whose flags start at 0, a new block starts with bits 0 and
    // 1 set (1 + 2 = 3).
    uint16_t flags = 3;
    uint32_t function = 3;
};

// Holds nothing but the flags word, as do the shade and specular properties below. They stay
// separate classes because each is entered in the block registry as its own type.
class NiDitherProperty : public NiProperty {
    VORNIK_BLOCK(NiDitherProperty, NiProperty)
public:
    uint16_t GetFlags() const { return flags; }
    void SetFlags(uint16_t f) { flags = f; }

private:
    uint16_t flags = 0;
};

class NiShadeProperty : public NiProperty {
    VORNIK_BLOCK(NiShadeProperty, NiProperty)
public:
    uint16_t GetFlags() const { return flags; }
    void SetFlags(uint16_t f) { flags = f; }

private:
    uint16_t flags = 0;
};

class NiSpecularProperty : public NiProperty {
    VORNIK_BLOCK(NiSpecularProperty, NiProperty)
public:
    uint16_t GetFlags() const { return flags; }
    void SetFlags(uint16_t f) { flags = f; }

private:
    uint16_t flags = 0;
};

} // namespace Vornik
