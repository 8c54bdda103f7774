// The 256 colours of a palettised image, four bytes each.
#pragma once

#include "core/Block.h"
#include "core/Values.h"

#include <cstdint>
#include <vector>

namespace Vornik {

class NiPalette : public NiObject {
    VORNIK_BLOCK(NiPalette, NiObject)
public:
    static constexpr uint32_t kEntries = 256;
    static constexpr uint32_t kChannels = 4;

    NiPalette();
    ~NiPalette() override;

    // Entry i as (r, g, b, a), each byte / 255.
    std::vector<ColorRGBA> GetPalette() const;
    // Needs exactly 256 colours; the "Num Entries?" field is left as it is.
    void SetPalette(const std::vector<ColorRGBA>& colors);

private:
    uint8_t unknownByte = 0;
    // Stored as read: it does not say how many entries follow.
    uint32_t numEntries = 0;
    std::vector<std::vector<uint8_t>> palette; // kEntries rows of r, g, b, a
};

} // namespace Vornik
