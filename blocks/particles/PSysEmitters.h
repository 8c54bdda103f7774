// The modifiers that emit particles: the emission parameters they share,
// the volume emitters (box, cylinder, sphere, array) and the mesh emitter.
#pragma once

#include "blocks/particles/PSysModifiers.h"
#include "core/Block.h"
#include "core/Values.h"

#include <cstdint>
#include <vector>

namespace Vornik {

// Names are enough for the pointer and the references below; the mesh emitter's constructor and
// destructor are defined in the .cpp, which includes both full types.
class NiNode;
class NiTriBasedGeom;

// The values common to the volume and mesh emitters. They have no accessors and are carried as
// stored, with no range check.
class NiPSysEmitter : public NiPSysModifier {
    VORNIK_BLOCK(NiPSysEmitter, NiPSysModifier)
private:
    float speed = 0.0f;
    float speedVariation = 0.0f;
    float declination = 0.0f;
    float declinationVariation = 0.0f;
    float planarAngle = 0.0f;
    float planarAngleVariation = 0.0f;
    ColorRGBA initialColor;
    float initialRadius = 0.0f;
    float radiusVariation = 0.0f;
    float lifeSpan = 0.0f;
    float lifeSpanVariation = 0.0f;
};

// The node that carries the volume is in files from 20.0.0.4 only.
class NiPSysVolumeEmitter : public NiPSysEmitter {
    VORNIK_BLOCK(NiPSysVolumeEmitter, NiPSysEmitter)
private:
    // A plain pointer: the emitter refers to the node but does not keep it alive. Null in files
    // without the link.
    NiNode* emitterObject = nullptr;
};

class NiPSysBoxEmitter : public NiPSysVolumeEmitter {
    VORNIK_BLOCK(NiPSysBoxEmitter, NiPSysVolumeEmitter)
private:
    float width = 0.0f;
    float height = 0.0f;
    float depth = 0.0f;
};

class NiPSysCylinderEmitter : public NiPSysVolumeEmitter {
    VORNIK_BLOCK(NiPSysCylinderEmitter, NiPSysVolumeEmitter)
private:
    float radius = 0.0f;
    float height = 0.0f;
};

class NiPSysSphereEmitter : public NiPSysVolumeEmitter {
    VORNIK_BLOCK(NiPSysSphereEmitter, NiPSysVolumeEmitter)
private:
    float radius = 0.0f;
};

// Adds no value, only a block type of its own to tell it from the other volume emitters.
class BSPSysArrayEmitter : public NiPSysVolumeEmitter {
    VORNIK_BLOCK(BSPSysArrayEmitter, NiPSysVolumeEmitter)
};

// Derives from NiPSysEmitter directly, so it has no emitter object; its sources are the meshes it
// lists.
class NiPSysMeshEmitter : public NiPSysEmitter {
    VORNIK_BLOCK(NiPSysMeshEmitter, NiPSysEmitter)
public:
    NiPSysMeshEmitter();
    ~NiPSysMeshEmitter() override;

private:
    uint32_t numEmitterMeshes = 0;
    // Owning references, handed to ReleaseBounded by the destructor before the vector itself is
    // destroyed.
    std::vector<BlockRef<NiTriBasedGeom>> emitterMeshes;
    uint32_t initialVelocityType = 0;
    uint32_t emissionType = 0;
    Float3 emissionAxis;
};

} // namespace Vornik
