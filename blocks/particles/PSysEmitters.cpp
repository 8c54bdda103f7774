#include "blocks/particles/PSysEmitters.h"

#include "blocks/scene/BoundedRelease.h"
#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiTriBasedGeom.h"
#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiPSysEmitter::Fields(A& a) {
    a.field("Speed", speed);
    a.field("Speed Variation", speedVariation);
    a.field("Declination", declination);
    a.field("Declination Variation", declinationVariation);
    a.field("Planar Angle", planarAngle);
    a.field("Planar Angle Variation", planarAngleVariation);
    a.field("Initial Color", initialColor);
    a.field("Initial Radius", initialRadius);
    // Files up to 10.1.0.0 store no radius variation: there the next four
    // bytes after the life spans are the volume emitter's node.
    a.after(V(10, 1, 0, 0), [&] { a.field("Radius Variation", radiusVariation); });
    a.field("Life Span", lifeSpan);
    a.field("Life Span Variation", lifeSpanVariation);
}
VORNIK_BLOCK_IMPL(NiPSysEmitter)

template <class A> void NiPSysVolumeEmitter::Fields(A& a) {
    a.since(V(10, 1, 0, 0), [&] { a.link("Emitter Object", emitterObject); });
}
VORNIK_BLOCK_IMPL(NiPSysVolumeEmitter)

template <class A> void NiPSysBoxEmitter::Fields(A& a) {
    a.field("Width", width);
    a.field("Height", height);
    a.field("Depth", depth);
}
VORNIK_BLOCK_IMPL(NiPSysBoxEmitter)

template <class A> void NiPSysCylinderEmitter::Fields(A& a) {
    a.field("Radius", radius);
    a.field("Height", height);
}
VORNIK_BLOCK_IMPL(NiPSysCylinderEmitter)

template <class A> void NiPSysSphereEmitter::Fields(A& a) { a.field("Radius", radius); }
VORNIK_BLOCK_IMPL(NiPSysSphereEmitter)

template <class A> void BSPSysArrayEmitter::Fields(A&) {}
// The empty list still leaves the block the emission parameters and the emitter object of its
// bases.
VORNIK_BLOCK_IMPL(BSPSysArrayEmitter)

NiPSysMeshEmitter::NiPSysMeshEmitter() = default;
// A particle system owns its emitters and a mesh emitter may own a particle
// system: a file can nest them as deep as it likes, so the release must not
// recurse once per level.
NiPSysMeshEmitter::~NiPSysMeshEmitter() { ReleaseBounded(emitterMeshes); }
template <class A> void NiPSysMeshEmitter::Fields(A& a) {
    // The count comes ahead of the list it sizes; the three fields after the list are found only
    // if it is right.
    a.count("Num Emitter Meshes", numEmitterMeshes, emitterMeshes);
    a.array("Emitter Meshes", emitterMeshes);
    a.field("Initial Velocity Type", initialVelocityType);
    a.field("Emission Type", emissionType);
    a.field("Emission Axis", emissionAxis);
}
VORNIK_BLOCK_IMPL(NiPSysMeshEmitter)

} // namespace Vornik
