// A triangle geometry node whose data is triangle strips (NiTriStripsData).
#pragma once

#include "blocks/scene/NiTriBasedGeom.h"

namespace Vornik {

class NiTriStrips : public NiTriBasedGeom {
    VORNIK_BLOCK(NiTriStrips, NiTriBasedGeom)
};

} // namespace Vornik
