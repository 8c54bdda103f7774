// Links that files of different versions keep in different places. Before a
// write the writer has them moved, for that write only, to the places files
// of the version it writes keep them, so that no link is left out.
#pragma once

#include "core/NiObject.h"

#include <functional>
#include <vector>

namespace Vornik {

// Extra data in a chain (up to 4.2.2.0) or a list (from 10.0.1.0); a skin
// partition under the skin data (up to 10.1.0.0) or the skin instance (from
// 10.2.0.0); collision data in the "Collision Data" link (10.0.1.0 to
// 10.2.0.0) or the collision-object link (20.0.0.4, user version 0). Adds to
// `undo` the steps that put every link back; raises when the version has no
// place for what the blocks hold.
void StoreForVersion(const std::vector<NiObject*>& blocks, FileVersion version, UserVersion user,
                     std::vector<std::function<void()>>& undo);

} // namespace Vornik
