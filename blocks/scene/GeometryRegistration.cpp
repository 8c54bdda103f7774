// The classes of this family, entered into the block registry.
#include "blocks/scene/NiSkinData.h"
#include "blocks/scene/NiSkinInstance.h"
#include "blocks/scene/NiSkinPartition.h"
#include "blocks/scene/NiTriBasedGeom.h"
#include "blocks/scene/NiTriBasedGeomData.h"
#include "blocks/scene/NiTriShape.h"
#include "blocks/scene/NiTriShapeData.h"
#include "blocks/scene/NiTriStrips.h"
#include "blocks/scene/NiTriStripsData.h"
#include "core/Registry.h"

namespace Vornik {

// Each call names its class as a template argument alone, so a new block class of this family
// needs both an include above and a line here. The two NiTriBased classes go through Abstract
// instead of Add.
void RegisterGeometryBlocks(BlockRegistrar& r) {
    r.Abstract<NiTriBasedGeomData>();
    r.Add<NiTriShapeData>();
    r.Add<NiTriStripsData>();
    r.Add<NiSkinPartition>();
    r.Abstract<NiTriBasedGeom>();
    r.Add<NiTriShape>();
    r.Add<NiTriStrips>();
    r.Add<NiSkinInstance>();
    r.Add<NiSkinData>();
}

} // namespace Vornik
