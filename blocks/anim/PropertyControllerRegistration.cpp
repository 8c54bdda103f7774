// The classes of this family, entered into the block registry.
#include "blocks/anim/BoneLODControllers.h"
#include "blocks/anim/LightControllers.h"
#include "blocks/anim/NiGeomMorpherController.h"
#include "blocks/anim/NiMorphData.h"
#include "blocks/anim/PropertyControllers.h"
#include "core/Registry.h"

namespace Vornik {

// Enters the property, texture, light, path, morph and bone LOD blocks into the registrar it is
// given, and keeps no state of its own. A class added to this family needs its own line here and
// its header among the includes.
void RegisterAnimPropertyBlocks(BlockRegistrar& r) {
    r.Add<NiAlphaController>();
    r.Add<NiFlipController>();
    r.Add<NiMaterialColorController>();
    r.Add<NiTextureTransformController>();
    r.Add<NiVisController>();
    r.Add<NiUVController>();
    r.Add<NiFloatExtraDataController>();
    r.Add<NiLightColorController>();
    r.Add<NiLightDimmerController>();
    r.Add<NiLookAtController>();
    r.Add<NiPathController>();

    r.Add<NiGeomMorpherController>();
    r.Add<NiMorphData>();

    // Entered through Abstract, unlike the two LOD controllers after it, which go through Add.
    r.Abstract<ABoneLODController>();
    r.Add<NiBoneLODController>();
    r.Add<NiBSBoneLODController>();
}

} // namespace Vornik
