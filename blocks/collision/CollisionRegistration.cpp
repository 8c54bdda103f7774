// The classes of this family, entered into the block registry.
#include "blocks/collision/NiCollisionData.h"
#include "blocks/collision/NiCollisionObject.h"
#include "core/Registry.h"

namespace Vornik {

void RegisterCollisionBlocks(BlockRegistrar& r) {
    r.Add<NiCollisionData>();
    r.Abstract<NiCollisionObject>();
}

} // namespace Vornik
