// Whether surfaces draw as wires (bit 0 of the flags).
#pragma once

#include "blocks/scene/NiProperty.h"

namespace Vornik {

class NiWireframeProperty : public NiProperty {
    VORNIK_BLOCK(NiWireframeProperty, NiProperty)
public:
    uint16_t GetFlags() const { return flags; }
    void SetFlags(uint16_t f) { flags = f; }

private:
    uint16_t flags = 0;
};

} // namespace Vornik
