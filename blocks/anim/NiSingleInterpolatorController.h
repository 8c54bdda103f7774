// The base of the controllers that one interpolator drives. Files before
// 10.2.0.0 have no interpolator link; the link then stays empty.
#pragma once

#include "blocks/anim/NiInterpolator.h"
#include "blocks/anim/NiTimeController.h"

namespace Vornik {

class NiSingleInterpolatorController : public NiTimeController {
    VORNIK_BLOCK(NiSingleInterpolatorController, NiTimeController)
public:
    BlockRef<NiInterpolator> GetInterpolator() const { return interpolator; }
    void SetInterpolator(BlockRef<NiInterpolator> i) { interpolator = std::move(i); }

private:
    BlockRef<NiInterpolator> interpolator;
};

} // namespace Vornik
