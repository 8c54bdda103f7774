// Every block class the library has, entered into the registry on its first use.
#include "core/Registry.h"

namespace Vornik {

void RegisterBlockClasses(BlockRegistrar&) {}

} // namespace Vornik
