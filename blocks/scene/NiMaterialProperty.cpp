/*
 * Reads and writes a surface's colours, glossiness and alpha, which are in every version; the flag
 * word comes first and only in files up to 10.0.1.2.
 */
#include "blocks/scene/NiMaterialProperty.h"

#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiMaterialProperty::Fields(A& a) {
    a.until(V(10, 0, 1, 2), [&] { a.field("Flags", flags); });
    a.field("Ambient Color", ambientColor);
    a.field("Diffuse Color", diffuseColor);
    a.field("Specular Color", specularColor);
    a.field("Emissive Color", emissiveColor);
    a.field("Glossiness", glossiness);
    a.field("Alpha", alpha);
}

VORNIK_BLOCK_IMPL(NiMaterialProperty)

} // namespace Vornik
