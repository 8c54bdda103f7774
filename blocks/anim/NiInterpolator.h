// The base of every interpolator: the block a controller or a sequence links
// in newer files, standing between it and the keyed data.
#pragma once

#include "core/Block.h"

namespace Vornik {

class NiInterpolator : public NiObject {
    VORNIK_BLOCK(NiInterpolator, NiObject)
};

} // namespace Vornik
