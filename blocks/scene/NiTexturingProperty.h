// Which textures a shape is drawn with: seven named slots and as many decal
// slots after them as the texture count says, each an optional binding of a
// source texture with its clamping, filtering and transform, and, in newer
// files, a list of shader textures.
#pragma once

#include "blocks/scene/NiProperty.h"
#include "blocks/scene/NiSourceTexture.h"
#include "core/Archive.h"
#include "core/Block.h"
#include "core/Enums.h"
#include "core/Values.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace Vornik {

struct TextureBinding {
    BlockRef<NiSourceTexture> source;
    ClampMode clampMode = ClampMode::WRAP_S_WRAP_T;
    FilterMode filterMode = FilterMode::FILTER_TRILERP;
    uint32_t textureSet = 0;
    uint16_t ps2L = 0;
    uint16_t ps2K = 0xFFB5;
    uint16_t unknownShort = 0;
    VBool hasTextureTransform = false;
    UVCoord translation;
    UVCoord tiling;
    float wRotation = 0.0f;
    uint32_t transformType = 0;
    UVCoord centerOffset;

    // Real files hold transforms that leave every texture coordinate where
    // it is (no translation, tiling 1, no rotation, whatever the centre and
    // type), as files without transforms have them.
    bool MovesNothing() const {
        return translation.u == 0 && translation.v == 0 && tiling.u == 1 && tiling.v == 1 &&
               wRotation == 0;
    }

    template <class A> void Fields(A& a) {
        a.link("Source", source);
        a.field("Clamp Mode", clampMode);
        a.field("Filter Mode", filterMode);
        a.field("Texture Set", textureSet);
        a.until(V(10, 2, 0, 0), [&] {
            a.field("PS2 L", ps2L);
            a.field("PS2 K", ps2K);
        });
        a.until(V(4, 1, 0, 12), [&] { a.field("Unknown1", unknownShort); });
        a.since(V(10, 1, 0, 0), [&] {
            a.field("Has Texture Transform", hasTextureTransform);
            a.when(hasTextureTransform, [&] {
                a.inert(MovesNothing(), [&] {
                    a.field("Translation", translation);
                    a.field("Tiling", tiling);
                    a.field("W Rotation", wRotation);
                    a.field("Transform Type?", transformType);
                    a.field("Center Offset", centerOffset);
                });
            });
        });
    }
};

// A file may list many shader textures of which few are used: the binding
// of an unused one is not held.
struct ShaderTexture {
    VBool isUsed = false;
    uint32_t unknownInt = 0;
    Boxed<TextureBinding> binding;

    // Real files list unused entries: such an entry stores its flag alone,
    // so a version without the list loses nothing with it.
    bool HoldsNothing() const { return !isUsed; }

    template <class A> void Fields(A& a) {
        a.field("Is Used", isUsed);
        a.when(isUsed, [&] {
            a.record(binding);
            a.field("Unknown Int", unknownInt);
        });
    }
};

class NiTexturingProperty : public NiProperty {
    VORNIK_BLOCK(NiTexturingProperty, NiProperty)
public:
    // Slots 0 to 6 are the TextureSlot values and every file stores them;
    // the slots after them are decals 1, 2, ..., as many as the texture
    // count says.
    static constexpr int kNamedSlots = 7;
    static constexpr int kDecal1Slot = 7;

    NiTexturingProperty();
    ~NiTexturingProperty() override;

    ApplyMode GetApplyMode() const { return applyMode; }
    void SetApplyMode(ApplyMode mode) { applyMode = mode; }
    float GetLumaScale() const { return bumpMapLumaScale; }
    void SetLumaScale(float s) { bumpMapLumaScale = s; }
    float GetLumaOffset() const { return bumpMapLumaOffset; }
    void SetLumaOffset(float o) { bumpMapLumaOffset = o; }
    Mat22 GetBumpMapMatrix() const { return bumpMapMatrix; }
    void SetBumpMapMatrix(const Mat22& m) { bumpMapMatrix = m; }

    // Slots 0 to 7 and every slot below the texture count are valid. An
    // invalid slot makes HasTexture throw the message text itself (a const
    // char*), not a run-time error.
    bool HasTexture(int slot) const;
    TextureBinding GetTexture(int slot) const;
    // The slot must lie below the stored texture count.
    void SetTexture(int slot, const TextureBinding& binding);
    void ClearTexture(int slot);
    // The number of slots that hold a texture; the stored count plays no part.
    int GetTextureCount() const;
    // Stores the count, first clearing the slots it drops; the decals past
    // the new count go.
    void SetTextureCount(uint32_t n);

    int GetShaderTextureCount() const { return static_cast<int>(shaderTextures.size()); }
    TextureBinding GetShaderTexture(int index) const;
    // Replaces the binding only; the entry's "Is Used" flag stays as it is.
    void SetShaderTexture(int index, const TextureBinding& binding);
    void SetShaderTextureCount(int n);

private:
    struct Slot {
        VBool present;
        // Held only for the slots a file or a setter fills.
        Boxed<TextureBinding> binding;

        template <class A> void Fields(A& a, const char* label) {
            a.field(label, present);
            a.when(present, [&] { a.record(binding); });
        }
    };
    // The slot's state, or none for a decal past those held.
    const Slot* Find(int slot) const;
    Slot* Find(int slot) { return const_cast<Slot*>(std::as_const(*this).Find(slot)); }

    uint16_t flags = 0;
    ApplyMode applyMode = ApplyMode::APPLY_MODULATE;
    uint32_t textureCount = 7;
    std::array<Slot, kNamedSlots> named;
    // The slots from 7 on: a file gives every one below its count, a setter
    // those up to the one it fills; the slots past them are empty.
    std::vector<Slot> decals;
    float bumpMapLumaScale = 0.0f;
    float bumpMapLumaOffset = 0.0f;
    Mat22 bumpMapMatrix;
    uint32_t numShaderTextures = 0;
    std::vector<ShaderTexture> shaderTextures;
};

} // namespace Vornik
