// The classes of this family, entered into the block registry.
#include "blocks/scene/NiPalette.h"
#include "blocks/scene/NiPixelData.h"
#include "blocks/scene/NiSourceTexture.h"
#include "blocks/scene/NiTexturingProperty.h"
#include "core/Registry.h"

namespace Vornik {

void RegisterTextureBlocks(BlockRegistrar& r) {
    r.Add<NiSourceTexture>();
    r.Add<NiPixelData>();
    r.Add<NiPalette>();
    r.Add<NiTexturingProperty>();
}

} // namespace Vornik
