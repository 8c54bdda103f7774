// The modifiers a particle system owns through its modifier list, each the
// parameters of one particle behaviour behind a shared header, and the
// planar collider that a collider manager owns.
#pragma once

#include "core/Block.h"
#include "core/Values.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vornik {

// Forward declarations suffice for the links in this header. Classes that own one of these types
// declare their constructor and destructor here and define them in the .cpp, where the type is
// complete.
class NiColorData;
class NiNode;
class NiParticleSystem;
class NiPSysPlanarCollider;

// The header of every modifier and emitter. The particle system owns its
// modifiers, so the way back to it is a plain pointer.
class NiPSysModifier : public NiObject {
    VORNIK_BLOCK(NiPSysModifier, NiObject)
private:
    std::string name;
    // Carried as stored; the modifiers are not sorted by it here.
    uint32_t order = 0;
    NiParticleSystem* target = nullptr;
    VBool active = false;
};

// Besides being a modifier in its own right, it can be owned by an age-death modifier or a planar
// collider, which link it to spawn particles.
class NiPSysSpawnModifier : public NiPSysModifier {
    VORNIK_BLOCK(NiPSysSpawnModifier, NiPSysModifier)
private:
    // These counts are 16 bits wide in the file, so widening a member would change the layout.
    uint16_t numSpawnGenerations = 0;
    float percentageSpawned = 0.0f;
    uint16_t minNumToSpawn = 0;
    uint16_t maxNumToSpawn = 0;
    float spawnSpeedChaos = 0.0f;
    float spawnDirChaos = 0.0f;
    float lifeSpan = 0.0f;
    float lifeSpanVariation = 0.0f;
};

class BSParentVelocityModifier : public NiPSysModifier {
    VORNIK_BLOCK(BSParentVelocityModifier, NiPSysModifier)
private:
    float unknownFloat = 0.0f;
};

class NiPSysAgeDeathModifier : public NiPSysModifier {
    VORNIK_BLOCK(NiPSysAgeDeathModifier, NiPSysModifier)
public:
    NiPSysAgeDeathModifier();
    ~NiPSysAgeDeathModifier() override;

private:
    VBool spawnOnDeath = false;
    // Linked whatever spawnOnDeath says: the flag does not gate the field.
    BlockRef<NiPSysSpawnModifier> spawnModifier;
};

class NiPSysBombModifier : public NiPSysModifier {
    VORNIK_BLOCK(NiPSysBombModifier, NiPSysModifier)
private:
    // Refers to a node without owning it.
    NiNode* unknownLink = nullptr;
    FixedArray<2, uint32_t> unknownInts1;
    FixedArray<3, float> unknownFloats;
    FixedArray<2, uint32_t> unknownInts2;
};

class NiPSysBoundUpdateModifier : public NiPSysModifier {
    VORNIK_BLOCK(NiPSysBoundUpdateModifier, NiPSysModifier)
private:
    uint16_t updateSkip = 0;
};

class NiPSysColliderManager : public NiPSysModifier {
    VORNIK_BLOCK(NiPSysColliderManager, NiPSysModifier)
public:
    NiPSysColliderManager();
    ~NiPSysColliderManager() override;

private:
    // The owning end of the link. The collider can lead on to further managers through its
    // unknownLink, so chains of any depth are possible.
    BlockRef<NiPSysPlanarCollider> collider;
};

class NiPSysColorModifier : public NiPSysModifier {
    VORNIK_BLOCK(NiPSysColorModifier, NiPSysModifier)
public:
    NiPSysColorModifier();
    ~NiPSysColorModifier() override;

private:
    // The color keys are a block of their own, owned through this reference.
    BlockRef<NiColorData> data;
};

class NiPSysDragModifier : public NiPSysModifier {
    VORNIK_BLOCK(NiPSysDragModifier, NiPSysModifier)
private:
    // Typed as NiObject, so it accepts a block of any class; the drag modifier does not own it.
    NiObject* parent = nullptr;
    Float3 dragAxis;
    float percentage = 0.0f;
    float range = 0.0f;
    float rangeFalloff = 0.0f;
};

class NiPSysGravityModifier : public NiPSysModifier {
    VORNIK_BLOCK(NiPSysGravityModifier, NiPSysModifier)
private:
    // Not owned, so the modifier does not keep the node alive.
    NiNode* gravityObject = nullptr;
    Float3 gravityAxis;
    float decay = 0.0f;
    float strength = 0.0f;
    uint32_t forceType = 0;
    float turbulence = 0.0f;
    // Starts at one, where the other numbers here start at zero.
    float turbulenceScale = 1.0f;
};

class NiPSysGrowFadeModifier : public NiPSysModifier {
    VORNIK_BLOCK(NiPSysGrowFadeModifier, NiPSysModifier)
private:
    float growTime = 0.0f;
    uint16_t growGeneration = 0;
    float fadeTime = 0.0f;
    uint16_t fadeGeneration = 0;
};

class NiPSysMeshUpdateModifier : public NiPSysModifier {
    VORNIK_BLOCK(NiPSysMeshUpdateModifier, NiPSysModifier)
public:
    NiPSysMeshUpdateModifier();
    ~NiPSysMeshUpdateModifier() override;

private:
    // Stored next to the list and passed along with it in Fields; the two belong together.
    uint32_t numMeshes = 0;
    // Owning, unlike the plain node pointers of the bomb and gravity modifiers, hence the
    // destructor that releases them through ReleaseBounded.
    std::vector<BlockRef<NiNode>> meshes;
};

class NiPSysPositionModifier : public NiPSysModifier {
    VORNIK_BLOCK(NiPSysPositionModifier, NiPSysModifier)
};

class NiPSysRotationModifier : public NiPSysModifier {
    VORNIK_BLOCK(NiPSysRotationModifier, NiPSysModifier)
private:
    float initialRotationSpeed = 0.0f;
    float initialRotationSpeedVariation = 0.0f;
    float initialRotationAngle = 0.0f;
    float initialRotationAngleVariation = 0.0f;
    VBool randomRotSpeedSign = false;
    VBool randomInitialAxis = false;
    Float3 initialAxis;
};

// Not a modifier: it has no modifier header and only a collider manager
// holds it.
class NiPSysPlanarCollider : public NiObject {
    VORNIK_BLOCK(NiPSysPlanarCollider, NiObject)
public:
    NiPSysPlanarCollider();
    ~NiPSysPlanarCollider() override;

private:
    float bounce = 0.0f;
    VBool spawnOnCollide = false;
    VBool dieOnCollide = false;
    // This reference, unknownLink and colliderObject are the owning links; a further one added
    // here has to be handed over in the destructor as well.
    BlockRef<NiPSysSpawnModifier> spawnModifier;
    // A plain pointer, so the destructor leaves it alone.
    NiObject* parent = nullptr;
    BlockRef<NiObject> unknownLink;
    // An owned node, which may in turn own particle systems and so extend the chain.
    BlockRef<NiNode> colliderObject;
    float width = 0.0f;
    float height = 0.0f;
    Float3 xAxis;
    Float3 yAxis;
};

} // namespace Vornik
