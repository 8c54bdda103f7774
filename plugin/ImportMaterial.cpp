// A shape's rendering properties as a host standard material with bitmap
// textures.
#include "plugin/NifImporter.h"
#include "plugin/ScenePath.h"
#include "plugin/objectParams/objectParams.h"

#include "blocks/scene/NiMaterialProperty.h"
#include "blocks/scene/NiSourceTexture.h"
#include "blocks/scene/NiTexturingProperty.h"
#include "blocks/scene/NiWireframeProperty.h"
#include "core/Enums.h"

#include <algorithm>

using namespace Vornik;

namespace {

// The host's bits for showing a material's maps in the viewports.
constexpr DWORD kShowMapFlags = 0x00100008;
// Glossiness from the file becomes a fraction for the host: 25 gives a shininess of 0.25.
constexpr float kShininessDivisor = 100.0f;

// Sub-map indices of the host's standard material.
constexpr int kAmbientMap = 0;
constexpr int kDiffuseMap = 1;
constexpr int kShininessStrengthMap = 4;
constexpr int kSelfIllumMap = 5;
constexpr int kBumpMap = 8;

constexpr int Slot(TextureSlot s) { return static_cast<int>(s); }

Color ToColor(const ColorRGB& c) { return Color(c.r, c.g, c.b); }

// The host's glossiness runs from 0 to 1. Files give the specular exponent,
// most of them on the scale of 0 to 100 that the divisor maps onto the
// host's range, and some above it (to 128 and beyond): those get the
// host's highest. A negative value or a NaN gives none.
float HostShininess(float glossiness) {
    const float shininess = glossiness / kShininessDivisor;
    return shininess > 0 ? std::min(shininess, 1.0f) : 0.0f;
}

// Gives null when the slot has no source, the host cannot read the file type, or no bitmap is
// made; callers then leave that sub-map unset.
BitmapTex* MakeBitmapTexture(const NifImporter& importer, const BlockRef<NiSourceTexture>& source) {
    if (!source) return nullptr;
    const std::string file = source->GetExternalFileName();
    // Asked of the name as the file gives it: only its type matters here.
    if (!TheManager || !TheManager->CanImport(file.c_str())) return nullptr;
    BitmapTex* bitmap = NewDefaultBitmapTex();
    if (!bitmap) return nullptr;
    bitmap->SetName(source->GetName().c_str());
    // The map gets the resolved path, while the texture's display name stays the block's own.
    bitmap->SetMapName(importer.ResolveTexturePath(file).c_str());
    bitmap->SetFilterMode(1);
    bitmap->SetAlphaMode(0);
    return bitmap;
}

BitmapTex* SlotTexture(const NifImporter& importer, const NiTexturingProperty& textures,
                       TextureSlot slot) {
    // The slot is tested first, so GetTexture is called only for a slot the property holds.
    if (!textures.HasTexture(Slot(slot))) return nullptr;
    return MakeBitmapTexture(importer, textures.GetTexture(Slot(slot)).source);
}

} // namespace

void NifImporter::ImportMaterial(ImpNode* importNode, const BlockRef<NiAVObject>& shape) {
    const auto textures = FindPathProperty<NiTexturingProperty>(*shape);
    const auto material = FindPathProperty<NiMaterialProperty>(*shape);
    const auto wireframe = FindPathProperty<NiWireframeProperty>(*shape);
    if (!material) return;

    StdMat2* m = NewDefaultStdMat();
    if (!m) return;
    m->SetName(material->GetName().c_str());
    if (ShowTextures) m->SetMtlFlag(kShowMapFlags, TRUE);

    m->SetAmbient(ToColor(material->GetAmbientColor()), 0);
    m->SetDiffuse(ToColor(material->GetDiffuseColor()), 0);
    m->SetSpecular(ToColor(material->GetSpecularColor()), 0);
    const ColorRGB emissive = material->GetEmissiveColor();
    if (emissive.r != 0 || emissive.g != 0 || emissive.b != 0) {
        m->SetSelfIllumColorOn(TRUE);
        m->SetSelfIllumColor(ToColor(emissive), 0);
    }
    m->SetSelfIllum(0.0f, 0);
    m->SetShininess(HostShininess(material->GetGlossiness()), 0);
    m->SetOpacity(material->GetAlpha(), 0);

    if (m->GetShadingParams() && wireframe && (wireframe->GetFlags() & 1)) {
        if (ReferenceTarget* extended = m->GetExtendedParams()) {
            int on = 1;
            SetIntProperty(extended->GetReference(0), "wire", on);
        }
    }

    if (textures) {
        if (textures->HasTexture(Slot(TextureSlot::DECAL_0_MAP))) {
            if (BitmapTex* decal = SlotTexture(*this, *textures, TextureSlot::DECAL_0_MAP))
                m->SetSubTexmap(kDiffuseMap, decal);
            if (textures->HasTexture(Slot(TextureSlot::BASE_MAP))) {
                // The base goes beside the decal, into the ambient map, which
                // must then stop following the diffuse map.
                m->SetAmbientDiffuseMapLock(0);
                if (BitmapTex* base = SlotTexture(*this, *textures, TextureSlot::BASE_MAP))
                    m->SetSubTexmap(kAmbientMap, base);
            }
        } else if (BitmapTex* base = SlotTexture(*this, *textures, TextureSlot::BASE_MAP)) {
            m->SetSubTexmap(kDiffuseMap, base);
        }
        if (BitmapTex* bump = SlotTexture(*this, *textures, TextureSlot::BUMP_MAP))
            m->SetSubTexmap(kBumpMap, bump);
        if (BitmapTex* gloss = SlotTexture(*this, *textures, TextureSlot::GLOSS_MAP))
            m->SetSubTexmap(kShininessStrengthMap, gloss);
        if (BitmapTex* glow = SlotTexture(*this, *textures, TextureSlot::GLOW_MAP))
            m->SetSubTexmap(kSelfIllumMap, glow);
    }

    MainInterface->GetSceneMtls().Add(m);
    if (INode* node = importNode->GetINode()) node->SetMtl(m);
}
