// Node classes that keep all of NiNode's behaviour and add at most a few
// stored fields.
#pragma once

#include "blocks/scene/NiNode.h"
#include "core/Values.h"

#include <vector>

namespace Vornik {

class AvoidNode : public NiNode {
    VORNIK_BLOCK(AvoidNode, NiNode)
};

class NiBSAnimationNode : public NiNode {
    VORNIK_BLOCK(NiBSAnimationNode, NiNode)
};

class NiBSParticleNode : public NiNode {
    VORNIK_BLOCK(NiBSParticleNode, NiNode)
};

class NiBillboardNode : public NiNode {
    VORNIK_BLOCK(NiBillboardNode, NiNode)
public:
    uint16_t GetBillboardMode() const { return billboardMode; }
    void SetBillboardMode(uint16_t m) { billboardMode = m; }

private:
    uint16_t billboardMode = 0;
};

class FxWidget : public NiNode {
    VORNIK_BLOCK(FxWidget, NiNode)
private:
    uint8_t unknown1 = 0;
    // Fixed in length, so no count is stored with it.
    FixedArray<292, uint8_t> unknown292Bytes;
};

// Inherits the 1 + 292 bytes of FxWidget fields and adds none.
class FxButton : public FxWidget {
    VORNIK_BLOCK(FxButton, FxWidget)
};

class FxRadioButton : public FxWidget {
    VORNIK_BLOCK(FxRadioButton, FxWidget)
private:
    uint32_t unknownInt1 = 0;
    uint32_t unknownInt2 = 0;
    uint32_t unknownInt3 = 0;
    uint32_t numUnknownLinks = 0;
    // Counted references: each linked block stays alive at least as long as this node holds it.
    std::vector<BlockRef<NiObject>> unknownLinks;
};

} // namespace Vornik
