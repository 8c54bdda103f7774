// Blending and testing state: six fields packed into one word, and a
// threshold. Bits 14 and 15 are carried untouched by every field setter.
#pragma once

#include "blocks/scene/NiProperty.h"

namespace Vornik {

class NiAlphaProperty : public NiProperty {
    VORNIK_BLOCK(NiAlphaProperty, NiProperty)
public:
    uint16_t GetFlags() const { return flags; }
    void SetFlags(uint16_t f) { flags = f; }
    uint8_t GetThreshold() const { return threshold; }
    void SetThreshold(uint8_t t) { threshold = t; }

    bool GetFlagBit0() const { return Bits(0, 1) != 0; }
    void SetFlagBit0(bool b) { SetBits(0, 1, b ? 1 : 0); }
    int GetFlagBits1To4() const { return Bits(1, 4); }
    void SetFlagBits1To4(int32_t v) { SetBits(1, 4, v); }
    int GetFlagBits5To8() const { return Bits(5, 4); }
    void SetFlagBits5To8(int32_t v) { SetBits(5, 4, v); }
    bool GetFlagBit9() const { return Bits(9, 1) != 0; }
    void SetFlagBit9(bool b) { SetBits(9, 1, b ? 1 : 0); }
    int GetFlagBits10To12() const { return Bits(10, 3); }
    void SetFlagBits10To12(int32_t v) { SetBits(10, 3, v); }
    // The sense is inverted: true means the bit is 0, and the setter stores 0 for true.
    bool IsFlagBit13Clear() const { return Bits(13, 1) == 0; }
    void SetFlagBit13Clear(bool clear) { SetBits(13, 1, clear ? 0 : 1); }

private:
    int Bits(int first, int width) const { return (flags >> first) & ((1 << width) - 1); }
    // Clears the field's own bits, then puts in the low bits of value, so neighbouring fields
    // survive. A value too wide is cut, not refused: SetFlagBits1To4(17) keeps 17 & 15 = 1.
    void SetBits(int first, int width, int32_t value) {
        const int mask = ((1 << width) - 1) << first;
        flags = static_cast<uint16_t>((flags & ~mask) | ((value & ((1 << width) - 1)) << first));
    }

    // 237 is binary 11101101: bit 0 is set, bits 1 to 4 hold 6, bits 5 to 8 hold 7, and the bits
    // from 9 up are 0, so IsFlagBit13Clear() starts out true.
    uint16_t flags = 237;
    uint8_t threshold = 0;
};

} // namespace Vornik
