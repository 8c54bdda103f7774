// The classes of this family, entered into the block registry.
#include "blocks/scene/NiAVObject.h"
#include "blocks/scene/NiAlphaProperty.h"
#include "blocks/scene/NiDynamicEffect.h"
#include "blocks/scene/NiExtraData.h"
#include "blocks/scene/NiMaterialProperty.h"
#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiNodeVariants.h"
#include "blocks/scene/NiObjectNET.h"
#include "blocks/scene/NiProperty.h"
#include "blocks/scene/NiValueExtraData.h"
#include "blocks/scene/NiWireframeProperty.h"
#include "blocks/scene/VersionForms.h"
#include "core/Registry.h"

namespace Vornik {

namespace {
// The cast checks nothing, so the object must already be known to derive from NiAVObject. That is
// why this function is handed to the registry together with NiAVObject::TYPE.
NiObject* ParentOf(NiObject* object) {
    return static_cast<NiAVObject*>(object)->GetParentPointer();
}
} // namespace

void RegisterSceneBaseBlocks(BlockRegistrar& r) {
    // Passes the scene-graph type, the parent lookup and the version step as values, so that the
    // core can use them without including the scene headers.
    r.SetSceneGraph({&NiAVObject::TYPE, &ParentOf, &StoreForVersion});
    r.Abstract<NiObjectNET>();
    r.Abstract<NiAVObject>();
    // NiExtraData is the base of the seven value classes that follow; it is entered with Abstract,
    // they with Add.
    r.Abstract<NiExtraData>();
    r.Add<NiStringExtraData>();
    r.Add<NiBooleanExtraData>();
    r.Add<NiIntegerExtraData>();
    r.Add<NiFloatExtraData>();
    r.Add<NiColorExtraData>();
    r.Add<NiVectorExtraData>();
    r.Add<BSXFlags>();
    // Entered once, here, though properties registered elsewhere derive from it too, such as those
    // in RegisterSceneEffectBlocks.
    r.Abstract<NiProperty>();
    r.Add<NiMaterialProperty>();
    r.Add<NiAlphaProperty>();
    r.Add<NiWireframeProperty>();
    r.Abstract<NiDynamicEffect>();
    r.Add<NiNode>();
    r.Add<AvoidNode>();
    r.Add<NiBSAnimationNode>();
    r.Add<NiBSParticleNode>();
    r.Add<NiBillboardNode>();
    r.Add<FxWidget>();
    r.Add<FxButton>();
    r.Add<FxRadioButton>();
}

} // namespace Vornik
