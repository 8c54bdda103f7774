// The controller that morphs a geometry: it links the morph data and, in
// newer files, one interpolator per morph.
#pragma once

#include "blocks/anim/NiTimeController.h"
#include "core/Block.h"

#include <cstdint>
#include <vector>

namespace Vornik {

class NiInterpolator;
class NiMorphData;

class NiGeomMorpherController : public NiTimeController {
    VORNIK_BLOCK(NiGeomMorpherController, NiTimeController)
public:
    NiGeomMorpherController();
    ~NiGeomMorpherController() override;

    BlockRef<NiMorphData> GetData() const;
    void SetData(BlockRef<NiMorphData> d);
    std::vector<BlockRef<NiInterpolator>> GetInterpolators() const;
    void SetInterpolators(const std::vector<BlockRef<NiInterpolator>>& list);

private:
    uint16_t unknown = 0;
    uint8_t unknown2 = 0;
    BlockRef<NiMorphData> data;
    uint8_t unknownByte = 0;
    uint32_t numInterpolators = 0;
    std::vector<BlockRef<NiInterpolator>> interpolators;
    uint32_t numUnknownInts = 0;
    std::vector<uint32_t> unknownInts;
};

} // namespace Vornik
