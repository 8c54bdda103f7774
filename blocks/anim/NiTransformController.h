// Transform controllers of newer files: one driven by an interpolator, and
// one that also names further nodes it moves.
#pragma once

#include "blocks/anim/NiSingleInterpolatorController.h"

#include <cstdint>
#include <vector>

namespace Vornik {

class NiAVObject;

class NiTransformController : public NiSingleInterpolatorController {
    VORNIK_BLOCK(NiTransformController, NiSingleInterpolatorController)
};

class NiMultiTargetTransformController : public NiTimeController {
    VORNIK_BLOCK(NiMultiTargetTransformController, NiTimeController)
private:
    uint16_t numExtraTargets = 0;
    // Any scene object: real files name shapes and lights here beside nodes.
    std::vector<NiAVObject*> extraTargets;
};

} // namespace Vornik
