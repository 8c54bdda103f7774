// The scene-graph nodes that carry particles: the older particle geometry
// (whose controller and modifiers hang off the controller chain) and the
// particle systems, which own their modifiers and emitters directly.
#pragma once

#include "blocks/scene/NiTriBasedGeom.h"
#include "core/Block.h"

#include <cstdint>
#include <vector>

namespace Vornik {

class NiPSysModifier;

class NiParticles : public NiTriBasedGeom {
    VORNIK_BLOCK(NiParticles, NiTriBasedGeom)
};

class NiAutoNormalParticles : public NiParticles {
    VORNIK_BLOCK(NiAutoNormalParticles, NiParticles)
};

class NiParticleMeshes : public NiParticles {
    VORNIK_BLOCK(NiParticleMeshes, NiParticles)
};

class NiRotatingParticles : public NiParticles {
    VORNIK_BLOCK(NiRotatingParticles, NiParticles)
};

class NiParticleSystem : public NiParticles {
    VORNIK_BLOCK(NiParticleSystem, NiParticles)
public:
    NiParticleSystem();
    ~NiParticleSystem() override;

    bool GetUnknownBool() const { return unknownBool; }
    void SetUnknownBool(bool b) { unknownBool = b; }
    std::vector<BlockRef<NiPSysModifier>> GetModifiers() const;
    void SetModifiers(const std::vector<BlockRef<NiPSysModifier>>& m);

private:
    VBool unknownBool = false;
    uint32_t numModifiers = 0;
    std::vector<BlockRef<NiPSysModifier>> modifiers;
};

class NiMeshParticleSystem : public NiParticleSystem {
    VORNIK_BLOCK(NiMeshParticleSystem, NiParticleSystem)
};

} // namespace Vornik
