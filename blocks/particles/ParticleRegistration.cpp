// The classes of this family, entered into the block registry.
#include "core/Registry.h"

#include "blocks/particles/AParticleModifier.h"
#include "blocks/particles/NiParticleSystemController.h"
#include "blocks/particles/NiParticles.h"
#include "blocks/particles/NiParticlesData.h"

namespace Vornik {

// Add enters a class as a block, Abstract one that serves as a base. A new class of this family
// needs its own line here, since defining it does not enter it.
void RegisterParticleBlocks(BlockRegistrar& r) {
    r.Add<NiParticles>();
    r.Add<NiAutoNormalParticles>();
    r.Add<NiParticleMeshes>();
    r.Add<NiRotatingParticles>();
    r.Add<NiParticleSystem>();
    r.Add<NiMeshParticleSystem>();

    r.Add<NiAutoNormalParticlesData>();
    r.Add<NiParticlesData>();
    r.Add<NiParticleMeshesData>();
    r.Add<NiRotatingParticlesData>();
    // Entered as a base, while the data classes around it are added as blocks.
    r.Abstract<APSysData>();
    r.Add<NiPSysData>();
    r.Add<NiMeshPSysData>();

    r.Add<NiParticleSystemController>();
    r.Add<NiBSPArrayController>();

    // The base of the modifier group, placed ahead of the classes that follow it.
    r.Abstract<AParticleModifier>();
    r.Add<NiGravity>();
    r.Add<NiParticleBomb>();
    r.Add<NiParticleColorModifier>();
    r.Add<NiParticleGrowFade>();
    r.Add<NiParticleMeshModifier>();
    r.Add<NiParticleRotation>();
    r.Add<NiPlanarCollider>();
    r.Add<NiSphericalCollider>();
}

} // namespace Vornik
