// The base of the keyed-data blocks: blocks that hold key lists and nothing
// that links elsewhere.
#pragma once

#include "core/Block.h"

namespace Vornik {

class AKeyedData : public NiObject {
    VORNIK_BLOCK(AKeyedData, NiObject)
};

} // namespace Vornik
