// The classes of this family, entered into the block registry.
#include "blocks/anim/AKeyedData.h"
#include "blocks/anim/KeyedData.h"
#include "blocks/anim/NiInterpolator.h"
#include "blocks/anim/NiInterpolators.h"
#include "blocks/anim/NiKeyframeController.h"
#include "blocks/anim/NiKeyframeData.h"
#include "blocks/anim/NiSingleInterpolatorController.h"
#include "blocks/anim/NiTransformController.h"
#include "core/Registry.h"

namespace Vornik {

// Enters the controllers, then the key data, then the interpolators. Base classes go in through
// Abstract and concrete blocks through Add; a new class of this family needs its own line here.
void RegisterAnimControllerBlocks(BlockRegistrar& r) {
    r.Abstract<NiSingleInterpolatorController>();
    r.Add<NiKeyframeController>();
    r.Add<BSKeyframeController>();
    r.Add<NiTransformController>();
    r.Add<NiMultiTargetTransformController>();

    // AKeyedData is entered as abstract because it carries no fields itself; the blocks below hold
    // the actual keys.
    r.Abstract<AKeyedData>();
    r.Add<NiKeyframeData>();
    r.Add<NiTransformData>();
    r.Add<NiFloatData>();
    r.Add<NiPosData>();
    r.Add<NiColorData>();
    r.Add<NiBoolData>();
    r.Add<NiUVData>();
    r.Add<NiVisData>();

    // NiInterpolator is likewise entered as a base, apart from the interpolators added after it.
    r.Abstract<NiInterpolator>();
    r.Add<NiTransformInterpolator>();
    r.Add<NiFloatInterpolator>();
    r.Add<NiPoint3Interpolator>();
    r.Add<NiBoolInterpolator>();
    r.Add<NiBoolTimelineInterpolator>();
    r.Add<NiLookAtInterpolator>();
}

} // namespace Vornik
