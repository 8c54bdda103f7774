// The root block of a keyframe file: its name, extra data (the text keys)
// and controller chain are all it carries.
#pragma once

#include "blocks/scene/NiObjectNET.h"

namespace Vornik {

class NiSequenceStreamHelper : public NiObjectNET {
    VORNIK_BLOCK(NiSequenceStreamHelper, NiObjectNET)
};

} // namespace Vornik
