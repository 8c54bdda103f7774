// Images stored inside a model file: the pixel bytes of every mipmap level,
// their sizes and offsets, and the format that says how to read them.
#pragma once

#include "blocks/scene/NiPalette.h"
#include "core/Block.h"
#include "core/Enums.h"
#include "core/Values.h"

#include <cstdint>
#include <vector>

namespace Vornik {

// One mipmap level: its size in texels and where its first texel starts
// within the pixel bytes.
struct MipMap {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t offset = 0;
    template <class A> void Fields(A& a) {
        a.field("Width", width);
        a.field("Height", height);
        a.field("Offset", offset);
    }
};

// A counted byte buffer; the size follows the bytes whenever the block that
// holds it is written or listed.
struct ByteArray {
    uint32_t dataSize = 0;
    std::vector<uint8_t> data;
    template <class A> void Fields(A& a) {
        a.count("Data Size", dataSize, data);
        a.array("Data", data);
    }
};

class NiPixelData : public NiObject {
    VORNIK_BLOCK(NiPixelData, NiObject)
public:
    NiPixelData();
    ~NiPixelData() override;

    uint32_t GetWidth() const { return mipmaps.empty() ? 0 : mipmaps[0].width; }
    uint32_t GetHeight() const { return mipmaps.empty() ? 0 : mipmaps[0].height; }
    PixelFormat GetPixelFormat() const { return pixelFormat; }

    // An empty single-level image of that size and format; both sizes must be
    // powers of two (0 passes).
    void Reset(uint32_t width, uint32_t height, PixelFormat format);
    // Level 0 as colours, row by row.
    std::vector<ColorRGBA> GetColors() const;
    // Stores the colours as level 0 and, when asked, the box-filtered chain
    // of smaller levels; prints one line per level to standard output.
    void SetColors(const std::vector<ColorRGBA>& colors, bool generateMipmaps);

    static constexpr uint32_t kUnknown8Size = 8;
    static constexpr uint32_t kUnknown54Size = 54;

private:
    PixelFormat pixelFormat = PixelFormat::PX_FMT_RGB8;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0;
    uint32_t bitsPerPixel = 0;
    // The format's description before 20.0.0.4 (beside the masks) and from
    // it on: values of one version's form, fixed in size as the masks are.
    FixedArray<kUnknown8Size, uint8_t> unknown8Bytes;
    uint32_t unknownInt = 0;
    FixedArray<kUnknown54Size, uint8_t> unknown54Bytes;
    BlockRef<NiPalette> palette;
    uint32_t numMipmaps = 0;
    uint32_t bytesPerPixel = 0;
    std::vector<MipMap> mipmaps;
    ByteArray pixelBytes;
    uint32_t unknownInt2 = 0;
};

// A colour channel as a pixel byte: × 255, truncated toward zero, low eight
// bits kept (no clamping, so 1.2 gives 50).
uint8_t ChannelToByte(float channel);

} // namespace Vornik
