#include "blocks/scene/NiLight.h"

#include "core/BlockImpl.h"

namespace Vornik {

// Each field list is also built for the weak-link walk, which the registry
// runs from another file.

template <class A> void NiLight::Fields(A& a) {
    a.field("Dimmer", dimmer);
    a.field("Ambient Color", ambientColor);
    a.field("Diffuse Color", diffuseColor);
    a.field("Specular Color", specularColor);
}
VORNIK_BLOCK_IMPL(NiLight)

template <class A> void NiPointLight::Fields(A& a) {
    a.field("Constant Attenuation", constantAttenuation);
    a.field("Linear Attenuation", linearAttenuation);
    a.field("Quadratic Attenuation", quadraticAttenuation);
}
VORNIK_BLOCK_IMPL(NiPointLight)

template <class A> void NiSpotLight::Fields(A& a) {
    a.field("Cutoff Angle", cutoffAngle);
    a.field("Exponent", exponent);
}
VORNIK_BLOCK_IMPL(NiSpotLight)

template <class A> void NiAmbientLight::Fields(A&) {}
VORNIK_BLOCK_IMPL(NiAmbientLight)

template <class A> void NiDirectionalLight::Fields(A&) {}
VORNIK_BLOCK_IMPL(NiDirectionalLight)

} // namespace Vornik
