#include "blocks/scene/NiTexturingProperty.h"

#include "core/BlockImpl.h"

#include <algorithm>
#include <stdexcept>

namespace Vornik {

NiTexturingProperty::NiTexturingProperty() = default;
NiTexturingProperty::~NiTexturingProperty() = default;

template <class A> void NiTexturingProperty::Slot(A& a, int slot, const char* label) {
    a.field(label, hasTexture[slot]);
    a.when(hasTexture[slot], [&] { a.record(textures[slot]); });
}

template <class A> void NiTexturingProperty::Fields(A& a) {
    a.until(V(10, 0, 1, 2), [&] { a.field("Flags", flags); });
    a.field("Apply Mode", applyMode);
    a.field("Texture Count", textureCount);
    Slot(a, 0, "Has Base Texture");
    Slot(a, 1, "Has Dark Texture");
    Slot(a, 2, "Has Detail Texture");
    Slot(a, 3, "Has Gloss Texture");
    Slot(a, 4, "Has Glow Texture");
    a.field("Has Bump Map Texture", hasTexture[5]);
    a.when(hasTexture[5], [&] {
        a.record(textures[5]);
        a.field("Bump Map Luma Scale", bumpMapLumaScale);
        a.field("Bump Map Luma Offset", bumpMapLumaOffset);
        a.field("Bump Map Matrix", bumpMapMatrix);
    });
    Slot(a, 6, "Has Decal 0 Texture");
    // The second decal exists only when the stored count is exactly 8, and
    // files before 20.0.0.4 carry its flag but never its binding.
    a.when(textureCount == 8, [&] {
        a.field("Has Decal 1 Texture", hasTexture[kDecal1Slot]);
        a.since(V(20, 0, 0, 4), [&] {
            a.when(hasTexture[kDecal1Slot], [&] { a.record(textures[kDecal1Slot]); });
        });
    });
    a.since(V(10, 0, 1, 0), [&] {
        a.count("Num Shader Textures", numShaderTextures, shaderTextures);
        a.array("Shader Textures", shaderTextures);
    });
}

VORNIK_BLOCK_IMPL(NiTexturingProperty)

bool NiTexturingProperty::HasTexture(int slot) const {
    if (slot < 0 || slot >= kSlots) throw "You have specified an invalid texture type.";
    return hasTexture[slot];
}

TextureBinding NiTexturingProperty::GetTexture(int slot) const {
    if (slot < 0 || slot >= kSlots) throw std::runtime_error("Invalid texture requested.");
    return textures[slot].Value();
}

void NiTexturingProperty::SetTexture(int slot, const TextureBinding& binding) {
    // The sign is tested before the unsigned comparison with the count.
    if (slot < 0 || static_cast<uint32_t>(slot) >= textureCount)
        throw std::runtime_error("SetTexture - Index out of range.  Call SetTextureCount to resize.");
    if (slot >= kSlots) return;
    textures[slot] = binding;
    hasTexture[slot] = true;
}

void NiTexturingProperty::ClearTexture(int slot) {
    if (slot < 0 || slot >= kSlots) return;
    hasTexture[slot] = false;
    if (TextureBinding* binding = textures[slot].Get()) binding->source = nullptr;
}

int NiTexturingProperty::GetTextureCount() const {
    return static_cast<int>(std::count(hasTexture.begin(), hasTexture.end(), true));
}

void NiTexturingProperty::SetTextureCount(uint32_t n) {
    // Only the eight slots can be cleared; a huge count read from a file must
    // not make this walk billions of numbers that name no slot.
    const uint32_t end = std::min<uint32_t>(textureCount, kSlots);
    for (uint32_t slot = n; slot < end; ++slot) ClearTexture(static_cast<int>(slot));
    textureCount = n;
}

TextureBinding NiTexturingProperty::GetShaderTexture(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= shaderTextures.size())
        throw std::runtime_error(
            "GetShaderTexture - Index out of range.  Call SetShaderTextureCount to resize.");
    return shaderTextures[static_cast<size_t>(index)].binding.Value();
}

void NiTexturingProperty::SetShaderTexture(int index, const TextureBinding& binding) {
    if (index < 0 || static_cast<size_t>(index) >= shaderTextures.size())
        throw std::runtime_error(
            "SetShaderTexture - Index out of range.  Call SetShaderTextureCount to resize.");
    shaderTextures[static_cast<size_t>(index)].binding = binding;
}

void NiTexturingProperty::SetShaderTextureCount(int n) {
    if (n < 0)
        throw std::runtime_error("SetShaderTextureCount - The count must not be negative.");
    shaderTextures.resize(static_cast<size_t>(n));
}

} // namespace Vornik
