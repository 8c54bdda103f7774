// The controller that holds an object's animation sequences and the table of
// the scene objects they animate.
#pragma once

#include "blocks/anim/NiControllerSequence.h"
#include "blocks/anim/NiTimeController.h"
#include "blocks/anim/Palettes.h"

#include <vector>

namespace Vornik {

class NiControllerManager : public NiTimeController {
    VORNIK_BLOCK(NiControllerManager, NiTimeController)
private:
    VBool cumulative = false;
    uint32_t numControllerSequences = 0;
    std::vector<BlockRef<NiControllerSequence>> controllerSequences;
    BlockRef<NiDefaultAVObjectPalette> objectPalette;
};

} // namespace Vornik
