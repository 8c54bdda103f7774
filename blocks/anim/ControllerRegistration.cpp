// The classes of this family, entered into the block registry.
#include "core/Registry.h"

namespace Vornik {

void RegisterAnimControllerBlocks(BlockRegistrar& r) {
    (void)r;
}

} // namespace Vornik
