// The classes of this family, entered into the block registry.
#include "core/Registry.h"

#include "blocks/particles/PSysControllers.h"
#include "blocks/particles/PSysEmitters.h"
#include "blocks/particles/PSysModifiers.h"

namespace Vornik {

// Covers the blocks of the three headers included above. Each abstract base stands ahead of the
// classes that derive from it, and NiPSysEmitter, itself a modifier, follows NiPSysModifier.
void RegisterParticleSystemBlocks(BlockRegistrar& r) {
    r.Abstract<NiPSysModifier>();
    r.Add<NiPSysSpawnModifier>();
    r.Add<BSParentVelocityModifier>();
    r.Add<NiPSysAgeDeathModifier>();
    r.Add<NiPSysBombModifier>();
    r.Add<NiPSysBoundUpdateModifier>();
    r.Add<NiPSysColliderManager>();
    r.Add<NiPSysColorModifier>();
    r.Add<NiPSysDragModifier>();
    r.Add<NiPSysGravityModifier>();
    r.Add<NiPSysGrowFadeModifier>();
    r.Add<NiPSysMeshUpdateModifier>();
    r.Add<NiPSysPositionModifier>();
    r.Add<NiPSysRotationModifier>();
    // Listed with the modifiers that use it, though it derives from NiObject directly.
    r.Add<NiPSysPlanarCollider>();

    r.Abstract<NiPSysEmitter>();
    r.Abstract<NiPSysVolumeEmitter>();
    r.Add<NiPSysBoxEmitter>();
    r.Add<NiPSysCylinderEmitter>();
    r.Add<NiPSysSphereEmitter>();
    r.Add<BSPSysArrayEmitter>();
    r.Add<NiPSysMeshEmitter>();

    // PSysCtlrDataLink has no line in this group: it is a mixin of the controllers, not a block.
    r.Abstract<APSysCtlr>();
    r.Add<NiPSysEmitterCtlr>();
    r.Add<NiPSysEmitterCtlrData>();
    r.Add<NiPSysEmitterDeclinationCtlr>();
    r.Add<NiPSysEmitterDeclinationVarCtlr>();
    r.Add<NiPSysEmitterInitialRadiusCtlr>();
    r.Add<NiPSysEmitterLifeSpanCtlr>();
    r.Add<NiPSysEmitterSpeedCtlr>();
    r.Add<NiPSysGravityStrengthCtlr>();
    r.Add<NiPSysModifierActiveCtlr>();
    // This class and the next derive from NiTimeController, not from APSysCtlr, and so carry no
    // modifier name.
    r.Add<NiPSysResetOnLoopCtlr>();
    r.Add<NiPSysUpdateCtlr>();
}

} // namespace Vornik
