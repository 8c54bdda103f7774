#include "blocks/scene/NiTextureEffect.h"

#include "core/BlockImpl.h"

namespace Vornik {

// Each field list is also built for the weak-link walk, which the registry
// runs from another file.

template <class A> void NiTextureEffect::Fields(A& a) {
    a.field("Model Projection Matrix", modelProjectionMatrix);
    a.field("Model Projection Transform", modelProjectionTransform);
    a.field("Texture Filtering", textureFiltering);
    a.field("Texture Clamping", textureClamping);
    a.field("Texture Type", textureType);
    a.field("Coordinate Generation Type", coordinateGenerationType);
    a.link("Source Texture", sourceTexture);
    a.field("Clipping Plane", clippingPlane);
    a.field("Unknown Vector", unknownVector);
    a.field("Unknown Float", unknownFloat);
    a.until(V(10, 2, 0, 0), [&] {
        a.field("PS2 L", ps2L);
        a.field("PS2 K", ps2K);
    });
    a.until(V(4, 1, 0, 12), [&] { a.field("Unknown Short", unknownShort); });
}
VORNIK_BLOCK_IMPL(NiTextureEffect)

} // namespace Vornik
