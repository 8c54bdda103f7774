/*
 * Maps one run of slot numbers onto two stores: 0 to 6 are the named slots, and 7 upwards index a
 * decal list; shader textures sit in a list of their own. Find does this mapping for the slot
 * methods, while textureCount limits the slots that can be set. The decal list may be shorter than
 * the count allows, because entries are added when a slot is set. Call SetTextureCount before
 * setting a slot at or past the current count.
 */
#include "blocks/scene/NiTexturingProperty.h"

#include "core/BlockImpl.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace Vornik {

NiTexturingProperty::NiTexturingProperty() = default;
NiTexturingProperty::~NiTexturingProperty() = default;

// Slots from 7 on are decals 1, 2, ...
static std::string DecalLabel(uint64_t slot) {
    // Slot 8 gives 8 - 7 + 1 = 2, so "Has Decal 2 Texture"; the 1 is added because decal 0 is the
    // last named slot.
    return "Has Decal " + std::to_string(slot - NiTexturingProperty::kNamedSlots + 1) + " Texture";
}

template <class A> void NiTexturingProperty::Fields(A& a) {
    a.until(V(10, 0, 1, 2), [&] { a.field("Flags", flags); });
    a.field("Apply Mode", applyMode);
    a.slots("Texture Count", textureCount, kNamedSlots, decals, DecalLabel, [&] {
        named[0].Fields(a, "Has Base Texture");
        named[1].Fields(a, "Has Dark Texture");
        named[2].Fields(a, "Has Detail Texture");
        named[3].Fields(a, "Has Gloss Texture");
        named[4].Fields(a, "Has Glow Texture");
        // Spelled out instead of using the slot's own field list, because the luma values and the
        // matrix follow the binding under the same flag.
        a.field("Has Bump Map Texture", named[5].present);
        a.when(named[5].present, [&] {
            a.record(named[5].binding);
            a.field("Bump Map Luma Scale", bumpMapLumaScale);
            a.field("Bump Map Luma Offset", bumpMapLumaOffset);
            a.field("Bump Map Matrix", bumpMapMatrix);
        });
        named[6].Fields(a, "Has Decal 0 Texture");
    });
    a.since(V(10, 0, 1, 0), [&] {
        a.count("Num Shader Textures", numShaderTextures, shaderTextures);
        a.array("Shader Textures", shaderTextures);
    });
}

VORNIK_BLOCK_IMPL(NiTexturingProperty)

const NiTexturingProperty::Slot* NiTexturingProperty::Find(int slot) const {
    // Must come first: a negative number would pass the next test and become a huge index when
    // cast.
    if (slot < 0) return nullptr;
    if (slot < kNamedSlots) return &named[static_cast<size_t>(slot)];
    const size_t decal = static_cast<size_t>(slot - kNamedSlots);
    // Null here means that the decal has no entry yet, even if the count covers it.
    return decal < decals.size() ? &decals[decal] : nullptr;
}

// Slot 7 stays valid at any count, as when it was the one slot after the named ones.
static bool ValidSlot(int slot, uint32_t count) {
    // With a count of 7, slot 7 passes and slot 8 does not; with a count of 10, slot 9 passes as
    // well.
    return slot >= 0 &&
           (slot <= NiTexturingProperty::kDecal1Slot || static_cast<uint32_t>(slot) < count);
}

bool NiTexturingProperty::HasTexture(int slot) const {
    if (!ValidSlot(slot, textureCount)) throw "You have specified an invalid texture type.";
    const Slot* s = Find(slot);
    return s && s->present;
}

TextureBinding NiTexturingProperty::GetTexture(int slot) const {
    if (!ValidSlot(slot, textureCount)) throw std::runtime_error("Invalid texture requested.");
    const Slot* s = Find(slot);
    // The present flag is not consulted, so a cleared slot still returns its remaining settings,
    // without a source.
    return s ? s->binding.Value() : TextureBinding();
}

void NiTexturingProperty::SetTexture(int slot, const TextureBinding& binding) {
    // The sign is tested before the unsigned comparison with the count.
    if (slot < 0 || static_cast<uint32_t>(slot) >= textureCount)
        throw std::runtime_error("SetTexture - Index out of range.  Call SetTextureCount to resize.");
    // Setting slot 9 on an empty list makes three entries, the last one for slot 9. The Find test
    // keeps a lower slot from shortening the list.
    if (slot >= kNamedSlots && !Find(slot))
        decals.resize(static_cast<size_t>(slot - kNamedSlots) + 1);
    // Find cannot return null here: the range check and the resize guarantee an entry.
    Slot& s = *Find(slot);
    s.binding = binding;
    s.present = true;
}

void NiTexturingProperty::ClearTexture(int slot) {
    Slot* s = Find(slot);
    if (!s) return;
    s->present = false;
    // Only the source is let go; the other binding settings stay.
    if (TextureBinding* binding = s->binding.Get()) binding->source = nullptr;
}

// Counts the slots marked present, not the stored textureCount: a count of 7 with two textures set
// gives 2.
int NiTexturingProperty::GetTextureCount() const {
    const auto present = [](const Slot& s) { return bool(s.present); };
    return static_cast<int>(std::count_if(named.begin(), named.end(), present) +
                            std::count_if(decals.begin(), decals.end(), present));
}

void NiTexturingProperty::SetTextureCount(uint32_t n) {
    // The named slots are stored whatever the count, so they are cleared;
    // the decals past the count are no longer stored, so they go. Neither
    // walks the numbers of a huge count, and a count raised holds nothing
    // new until a slot is set.
    const uint32_t end = std::min<uint32_t>(textureCount, kNamedSlots);
    // Lowering the count from 10 to 4 clears slots 4, 5 and 6.
    for (uint32_t slot = n; slot < end; ++slot) ClearTexture(static_cast<int>(slot));
    // A count of 9 keeps two decals. The comparison stops the unsigned subtraction from wrapping
    // when n is below 7.
    const uint32_t kept = n > kNamedSlots ? n - kNamedSlots : 0;
    if (decals.size() > kept) decals.resize(kept);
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
    // A smaller count drops the bindings at the end; a larger one appends default entries.
    shaderTextures.resize(static_cast<size_t>(n));
}

} // namespace Vornik
