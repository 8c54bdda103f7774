// The classes of this family, entered into the block registry.
#include "blocks/anim/NiBSpline.h"
#include "blocks/anim/NiBlendInterpolators.h"
#include "blocks/anim/NiControllerManager.h"
#include "blocks/anim/NiControllerSequence.h"
#include "blocks/anim/NiSequenceStreamHelper.h"
#include "blocks/anim/NiTextKeyExtraData.h"
#include "blocks/anim/Palettes.h"
#include "core/Registry.h"

namespace Vornik {

// Classes are entered by type alone, as template arguments, so a new class of this family needs
// both its header included above and a line here. The two bases go in through Abstract, the rest
// through Add.
void RegisterAnimSequenceBlocks(BlockRegistrar& r) {
    r.Abstract<NiBlendInterpolator>();
    r.Add<NiBlendBoolInterpolator>();
    r.Add<NiBlendFloatInterpolator>();
    r.Add<NiBlendPoint3Interpolator>();
    r.Add<NiBlendTransformInterpolator>();
    r.Add<NiPathInterpolator>();

    // As with NiBlendInterpolator, the abstract entry stands ahead of the concrete interpolators
    // of its group.
    r.Abstract<NiBSplineInterpolator>();
    r.Add<NiBSplineCompFloatInterpolator>();
    r.Add<NiBSplineCompPoint3Interpolator>();
    r.Add<NiBSplineCompTransformInterpolator>();
    r.Add<NiBSplineData>();
    r.Add<NiBSplineBasisData>();

    r.Add<NiControllerSequence>();
    r.Add<NiControllerManager>();
    r.Add<NiStringPalette>();
    r.Add<NiDefaultAVObjectPalette>();
    r.Add<NiTextKeyExtraData>();
    r.Add<NiSequenceStreamHelper>();
}

} // namespace Vornik
