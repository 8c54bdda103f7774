// The base of every render-state block that scene objects list.
#pragma once

#include "blocks/scene/NiObjectNET.h"

namespace Vornik {

class NiProperty : public NiObjectNET {
    VORNIK_BLOCK(NiProperty, NiObjectNET)
};

} // namespace Vornik
