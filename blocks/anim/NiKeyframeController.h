// The controllers that drive a node's transform from keyframe data directly,
// without an interpolator.
#pragma once

#include "blocks/anim/NiKeyframeData.h"
#include "blocks/anim/NiTimeController.h"

namespace Vornik {

class NiKeyframeController : public NiTimeController {
    VORNIK_BLOCK(NiKeyframeController, NiTimeController)
public:
    BlockRef<NiKeyframeData> GetData() const { return data; }
    void SetData(const BlockRef<NiKeyframeData>& d) { data = d; }

private:
    BlockRef<NiKeyframeData> data;
};

class BSKeyframeController : public NiKeyframeController {
    VORNIK_BLOCK(BSKeyframeController, NiKeyframeController)
private:
    BlockRef<NiKeyframeData> data2;
};

} // namespace Vornik
