// The classes of this family, entered into the block registry.
#include "core/Registry.h"

namespace Vornik {

void RegisterParticleSystemBlocks(BlockRegistrar& r) {
    (void)r;
}

} // namespace Vornik
