/*
 * Describes what the particle modifiers and the planar collider carry in a file, and how those
 * that own other blocks let go of them. The list of NiPSysModifier gives the shared header, and
 * the derived lists add only their own parameters, in file order. Links held in plain pointers are
 * not released here. Blocks that can be part of a long ownership chain pass their references to
 * ReleaseBounded in the destructor; the others rely on default destructors.
 */
#include "blocks/particles/PSysModifiers.h"

#include "blocks/anim/KeyedData.h"
#include "blocks/particles/NiParticles.h"
#include "blocks/scene/BoundedRelease.h"
#include "blocks/scene/NiNode.h"
#include "core/BlockImpl.h"

#include <utility>
#include <vector>

namespace Vornik {

template <class A> void NiPSysModifier::Fields(A& a) {
    a.field("Name", name);
    a.field("Order", order);
    // A link to a block that is not owned: target is a plain pointer, unlike the BlockRef members
    // linked further down.
    a.link("Target", target);
    a.field("Active", active);
}
VORNIK_BLOCK_IMPL(NiPSysModifier)

// "Num Spawn Generations" counts nothing in the file: a plain number.
template <class A> void NiPSysSpawnModifier::Fields(A& a) {
    // The minimum and maximum below are carried as stored too; nothing here checks that the first
    // is the smaller.
    a.field("Num Spawn Generations", numSpawnGenerations);
    a.field("Percentage Spawned", percentageSpawned);
    a.field("Min Num to Spawn", minNumToSpawn);
    a.field("Max Num to Spawn", maxNumToSpawn);
    a.field("Spawn Speed Chaos", spawnSpeedChaos);
    a.field("Spawn Dir Chaos", spawnDirChaos);
    a.field("Life Span", lifeSpan);
    a.field("Life Span Variation", lifeSpanVariation);
}
VORNIK_BLOCK_IMPL(NiPSysSpawnModifier)

template <class A> void BSParentVelocityModifier::Fields(A& a) {
    a.field("Unknown Float", unknownFloat);
}
VORNIK_BLOCK_IMPL(BSParentVelocityModifier)

NiPSysAgeDeathModifier::NiPSysAgeDeathModifier() = default;
// A plain release is enough: NiPSysSpawnModifier adds no owning link of its own, so no chain grows
// through it.
NiPSysAgeDeathModifier::~NiPSysAgeDeathModifier() = default;
template <class A> void NiPSysAgeDeathModifier::Fields(A& a) {
    a.field("Spawn on Death", spawnOnDeath);
    a.link("Spawn Modifier", spawnModifier);
}
VORNIK_BLOCK_IMPL(NiPSysAgeDeathModifier)

template <class A> void NiPSysBombModifier::Fields(A& a) {
    a.link("Unknown Link", unknownLink);
    // The lengths 2, 3 and 2 are part of the member types, so no count is read or written for
    // these groups.
    a.field("Unknown Ints 1", unknownInts1);
    a.field("Unknown Floats", unknownFloats);
    a.field("Unknown Ints 2", unknownInts2);
}
VORNIK_BLOCK_IMPL(NiPSysBombModifier)

template <class A> void NiPSysBoundUpdateModifier::Fields(A& a) {
    a.field("Update Skip", updateSkip);
}
VORNIK_BLOCK_IMPL(NiPSysBoundUpdateModifier)

NiPSysColliderManager::NiPSysColliderManager() = default;
// Drops a single reference. The collider's destructor hands its own links to ReleaseBounded, so
// the chain behind it is dealt with there.
NiPSysColliderManager::~NiPSysColliderManager() = default;
template <class A> void NiPSysColliderManager::Fields(A& a) { a.link("Collider", collider); }
VORNIK_BLOCK_IMPL(NiPSysColliderManager)

NiPSysColorModifier::NiPSysColorModifier() = default;
// The header only forward-declares NiColorData, which is why the destructor that releases it is
// defined here.
NiPSysColorModifier::~NiPSysColorModifier() = default;
template <class A> void NiPSysColorModifier::Fields(A& a) { a.link("Data", data); }
VORNIK_BLOCK_IMPL(NiPSysColorModifier)

template <class A> void NiPSysDragModifier::Fields(A& a) {
    a.link("Parent", parent);
    a.field("Drag Axis", dragAxis);
    a.field("Percentage", percentage);
    a.field("Range", range);
    a.field("Range Falloff", rangeFalloff);
}
VORNIK_BLOCK_IMPL(NiPSysDragModifier)

template <class A> void NiPSysGravityModifier::Fields(A& a) {
    a.link("Gravity Object", gravityObject);
    a.field("Gravity Axis", gravityAxis);
    a.field("Decay", decay);
    a.field("Strength", strength);
    a.field("Force Type", forceType);
    a.field("Turbulence", turbulence);
    a.field("Turbulence Scale", turbulenceScale);
}
VORNIK_BLOCK_IMPL(NiPSysGravityModifier)

template <class A> void NiPSysGrowFadeModifier::Fields(A& a) {
    // Each time is followed by its own generation, a 32-bit float and then a 16-bit number;
    // grouping the two times together would shift the fields.
    a.field("Grow Time", growTime);
    a.field("Grow Generation", growGeneration);
    a.field("Fade Time", fadeTime);
    a.field("Fade Generation", fadeGeneration);
}
VORNIK_BLOCK_IMPL(NiPSysGrowFadeModifier)

NiPSysMeshUpdateModifier::NiPSysMeshUpdateModifier() = default;
// Nodes own particle systems, which own this modifier: keep the release of
// deep nestings flat.
NiPSysMeshUpdateModifier::~NiPSysMeshUpdateModifier() { ReleaseBounded(meshes); }
template <class A> void NiPSysMeshUpdateModifier::Fields(A& a) {
    // The count has to come before the array, whose length it gives.
    a.count("Num Meshes", numMeshes, meshes);
    a.array("Meshes", meshes);
}
VORNIK_BLOCK_IMPL(NiPSysMeshUpdateModifier)

template <class A> void NiPSysPositionModifier::Fields(A&) {}
// With an empty list, this modifier consists of the shared header alone.
VORNIK_BLOCK_IMPL(NiPSysPositionModifier)

// Files before 20.0.0.4 hold only the speed and the axis.
template <class A> void NiPSysRotationModifier::Fields(A& a) {
    a.field("Initial Rotation Speed", initialRotationSpeed);
    a.since(V(20, 0, 0, 4), [&] {
        a.field("Initial Rotation Speed Variation", initialRotationSpeedVariation);
        a.field("Initial Rotation Angle", initialRotationAngle);
        a.field("Initial Rotation Angle Variation", initialRotationAngleVariation);
        a.field("Random Rot Speed Sign", randomRotSpeedSign);
    });
    a.field("Random Initial Axis", randomInitialAxis);
    a.field("Initial Axis", initialAxis);
}
VORNIK_BLOCK_IMPL(NiPSysRotationModifier)

NiPSysPlanarCollider::NiPSysPlanarCollider() = default;
// "Unknown Link?" may name any block, another collider or a collider
// manager too, so a file can chain colliders as deep as it likes: the
// release must not recurse once per level.
NiPSysPlanarCollider::~NiPSysPlanarCollider() {
    // Gathers the three owning links under one common type so that a single call can release them
    // together. parent is left out, as it is a plain pointer.
    std::vector<BlockRef<NiObject>> owned;
    owned.push_back(AsBlock<NiObject>(spawnModifier));
    // This member already has the common type, so moving it leaves no second reference behind; the
    // other two are converted and need clearing below.
    owned.push_back(std::move(unknownLink));
    owned.push_back(AsBlock<NiObject>(colliderObject));
    // Without these two resets the members would still hold their blocks during the call and
    // release them one by one afterwards, in the nested way the call is there to prevent.
    spawnModifier = nullptr;
    colliderObject = nullptr;
    ReleaseBounded(owned);
}
template <class A> void NiPSysPlanarCollider::Fields(A& a) {
    a.field("Bounce", bounce);
    a.field("Spawn on Collide", spawnOnCollide);
    a.field("Die on Collide", dieOnCollide);
    a.link("Spawn Modifier", spawnModifier);
    // Only this one of the four links is not owned; the order of the links is that of the file.
    a.link("Parent", parent);
    a.link("Unknown Link?", unknownLink);
    a.link("Collider Object", colliderObject);
    a.field("Width", width);
    a.field("Height", height);
    a.field("X Axis", xAxis);
    a.field("Y Axis", yAxis);
}
VORNIK_BLOCK_IMPL(NiPSysPlanarCollider)

} // namespace Vornik
