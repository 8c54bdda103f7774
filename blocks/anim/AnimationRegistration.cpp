// The classes of this family, entered into the block registry.
#include "blocks/anim/NiTimeController.h"
#include "core/Registry.h"

namespace Vornik {

void RegisterAnimationBlocks(BlockRegistrar& r) { r.Abstract<NiTimeController>(); }

} // namespace Vornik
