// The classes of this family, entered into the block registry.
#include "blocks/scene/ArrayExtraData.h"
#include "blocks/scene/NiCamera.h"
#include "blocks/scene/NiLODData.h"
#include "blocks/scene/NiLODNode.h"
#include "blocks/scene/NiLight.h"
#include "blocks/scene/NiTextureEffect.h"
#include "blocks/scene/OtherProperties.h"
#include "core/Registry.h"

namespace Vornik {

// Each class is entered by an explicit call, so a new class of this family needs its own line here
// as well as its header above.
void RegisterSceneEffectBlocks(BlockRegistrar& r) {
    // The shared light base is entered with Abstract, the light classes themselves with Add.
    r.Abstract<NiLight>();
    r.Add<NiPointLight>();
    r.Add<NiSpotLight>();
    r.Add<NiAmbientLight>();
    r.Add<NiDirectionalLight>();
    r.Add<NiTextureEffect>();

    r.Add<NiCamera>();

    r.Add<NiLODNode>();
    r.Add<NiRangeLODData>();
    r.Add<NiScreenLODData>();

    // The base of these seven, NiProperty, is entered by RegisterSceneBaseBlocks and is not
    // repeated here.
    r.Add<NiStencilProperty>();
    r.Add<NiFogProperty>();
    r.Add<NiVertexColorProperty>();
    r.Add<NiZBufferProperty>();
    r.Add<NiDitherProperty>();
    r.Add<NiShadeProperty>();
    r.Add<NiSpecularProperty>();

    r.Add<NiBinaryExtraData>();
    r.Add<NiFloatsExtraData>();
    r.Add<NiIntegersExtraData>();
    r.Add<NiStringsExtraData>();
    r.Add<NiVertWeightsExtraData>();
    r.Add<BSBound>();
    r.Add<BSFurnitureMarker>();
}

} // namespace Vornik
