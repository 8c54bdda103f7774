/*
 * Turns an image between lists of float colours and the packed pixel bytes of a chain of mipmap
 * levels, and describes the block's file layout. Reset comes first for a new image: it drops the
 * old pixels and sets the size, format and bits per pixel that SetColors checks. SetColors then
 * lays out the levels, sizes the buffer and fills it, and GetColors turns the bytes of the largest
 * level back into floats. ChannelToByte does the packing of each channel here and also serves the
 * palette code.
 */
#include "blocks/scene/NiPixelData.h"

#include "core/BlockImpl.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>
#include <string>

namespace Vornik {

NiPixelData::NiPixelData() = default;
NiPixelData::~NiPixelData() = default;

// The order of these calls is the order of the fields in the file, so moving one changes the
// layout that is read and written.
template <class A> void NiPixelData::Fields(A& a) {
    a.field("Pixel Format", pixelFormat);
    a.until(V(10, 2, 0, 0), [&] {
        a.field("Red Mask", redMask);
        a.field("Green Mask", greenMask);
        a.field("Blue Mask", blueMask);
        a.field("Alpha Mask", alphaMask);
        a.field("Bits Per Pixel", bitsPerPixel);
        a.field("Unknown 8 Bytes", unknown8Bytes);
        // Nested conditions add up: this field exists only in versions that pass both the outer
        // until and this since.
        a.since(V(10, 1, 0, 0), [&] { a.field("Unknown Int", unknownInt); });
    });
    a.since(V(20, 0, 0, 4), [&] { a.field("Unknown 54 Bytes", unknown54Bytes); });
    a.link("Palette", palette);
    // The count is stored ahead of Bytes Per Pixel and the level records after it, which is why
    // the count and the array are separate calls.
    a.count("Num Mipmaps", numMipmaps, mipmaps);
    a.field("Bytes Per Pixel", bytesPerPixel);
    a.array("Mipmaps", mipmaps);
    a.field("Pixel Data", pixelBytes);
    a.since(V(20, 0, 0, 4), [&] { a.field("Unknown Int 2", unknownInt2); });
}

VORNIK_BLOCK_IMPL(NiPixelData)

uint8_t ChannelToByte(float channel) {
    // Truncation, not rounding: 0.5 gives 127.5 and so 127.
    const double scaled = std::trunc(static_cast<double>(channel) * 255.0);
    // Only the low eight bits of the integer are kept; fmod is exact, so this
    // holds for every finite value without an out-of-range conversion.
    if (!std::isfinite(scaled)) return 0;
    double low = std::fmod(scaled, 256.0);
    // fmod keeps the sign of its first argument, so a negative channel is moved up into range:
    // -0.5 scales to -127, and -127 + 256 = 129.
    if (low < 0) low += 256.0;
    return static_cast<uint8_t>(low);
}

namespace {

const char* const kPowerOfTwo = " must be a power of two.  1, 2, 4, 8, 16, 32, 64, 256, 512, etc.";

// Clearing the lowest set bit leaves zero only if at most one bit was set: 8 & 7 is 0, 6 & 5 is 4.
// For 0 the subtraction wraps, and 0 & 0xFFFFFFFF is still 0.
bool IsPowerOfTwoOrZero(uint32_t n) { return (n & (n - 1)) == 0; }

// Callers must have ruled out every format but RGB8 and RGBA8, since anything that is not RGBA8
// counts as 3 bytes.
uint32_t BytesPerTexel(PixelFormat format) { return format == PixelFormat::PX_FMT_RGBA8 ? 4 : 3; }

// Size in bytes; a 4 x 2 level at 24 bits takes 4 * 2 * 24 / 8 = 24.
uint64_t LevelSize(uint64_t width, uint64_t height, uint32_t bitsPerPixel) {
    return width * height * bitsPerPixel / 8;
}

// The next smaller level: each texel the mean of the 2x2 block above it that
// lies inside the larger level.
std::vector<ColorRGBA> Downsample(const std::vector<ColorRGBA>& src, uint32_t srcWidth,
                                  uint32_t srcHeight, uint32_t width, uint32_t height) {
    std::vector<ColorRGBA> out(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            double r = 0, g = 0, b = 0, alpha = 0;
            int n = 0;
            // The bounds on the source matter when a side is not halved evenly. A source 5 wide
            // gives a level 2 wide, which reads columns 0 to 3 and leaves column 4 out.
            for (uint32_t sy = 2 * y; sy < 2 * y + 2 && sy < srcHeight; ++sy) {
                for (uint32_t sx = 2 * x; sx < 2 * x + 2 && sx < srcWidth; ++sx) {
                    const ColorRGBA& c = src[static_cast<size_t>(sy) * srcWidth + sx];
                    r += c.r;
                    g += c.g;
                    b += c.b;
                    alpha += c.a;
                    ++n;
                }
            }
            ColorRGBA& t = out[static_cast<size_t>(y) * width + x];
            if (n > 0) {
                t.r = static_cast<float>(r / n);
                t.g = static_cast<float>(g / n);
                t.b = static_cast<float>(b / n);
                t.a = static_cast<float>(alpha / n);
            }
        }
    }
    return out;
}

} // namespace

void NiPixelData::Reset(uint32_t width, uint32_t height, PixelFormat format) {
    // Both sizes are checked before anything is assigned, so a refused size leaves the image as it
    // was.
    if (!IsPowerOfTwoOrZero(height)) throw std::runtime_error(std::string("Texture height") + kPowerOfTwo);
    if (!IsPowerOfTwoOrZero(width)) throw std::runtime_error(std::string("Texture width") + kPowerOfTwo);
    pixelBytes.data.clear();
    mipmaps.assign(1, MipMap{width, height, 0});
    pixelFormat = format;
    static const uint8_t rgb8[kUnknown8Size] = {0x60, 0x08, 0x82, 0x00, 0x00, 0x41, 0x00, 0x00};
    static const uint8_t rgba8[kUnknown8Size] = {0x81, 0x08, 0x82, 0x20, 0x00, 0x41, 0x0C, 0x00};
    static const uint8_t pal8[kUnknown8Size] = {0x22, 0x00, 0x00, 0x20, 0x00, 0x41, 0x0C, 0x00};
    const uint8_t* bytes = nullptr;
    switch (format) {
    case PixelFormat::PX_FMT_RGB8:
        // Red sits in the lowest byte, which agrees with the r, g, b, a byte order of SetColors
        // when a texel is read as a little-endian integer.
        redMask = 0x000000FF, greenMask = 0x0000FF00, blueMask = 0x00FF0000, alphaMask = 0;
        bitsPerPixel = 24;
        bytes = rgb8;
        break;
    case PixelFormat::PX_FMT_RGBA8:
        redMask = 0x000000FF, greenMask = 0x0000FF00, blueMask = 0x00FF0000, alphaMask = 0xFF000000;
        bitsPerPixel = 32;
        bytes = rgba8;
        break;
    case PixelFormat::PX_FMT_PAL8:
        redMask = greenMask = blueMask = alphaMask = 0;
        bitsPerPixel = 8;
        bytes = pal8;
        break;
    default:
        throw std::runtime_error("The pixel type you have requested is not currently supported.");
    }
    // The pointer is set here, because the default case has already thrown.
    std::copy(bytes, bytes + kUnknown8Size, unknown8Bytes.begin());
}

std::vector<ColorRGBA> NiPixelData::GetColors() const {
    // Tested before the format, so an image without levels gives an empty list whatever its
    // format.
    if (mipmaps.empty()) return {};
    if (pixelFormat != PixelFormat::PX_FMT_RGB8 && pixelFormat != PixelFormat::PX_FMT_RGBA8)
        throw std::runtime_error(
            "The GetColors function only supports the PX_FMT_RGB8 and PX_FMT_RGBA8 pixel formats.");
    // Widened to 64 bits before multiplying. The check below divides the byte count instead of
    // multiplying the texels, so it cannot overflow: 10 bytes of RGB8 hold 3 texels, and a 2 x 2
    // level is refused.
    const uint64_t texels = static_cast<uint64_t>(mipmaps[0].width) * mipmaps[0].height;
    const uint32_t step = BytesPerTexel(pixelFormat);
    const std::vector<uint8_t>& b = pixelBytes.data;
    // Pixel data from a file can hold any number of bytes.
    if (texels > b.size() / step)
        throw std::runtime_error("The pixel data holds " + std::to_string(b.size()) +
                                 " bytes, fewer than the " + std::to_string(mipmaps[0].width) + " x " +
                                 std::to_string(mipmaps[0].height) + " texels of its first level need.");
    std::vector<ColorRGBA> colors(static_cast<size_t>(texels));
    for (size_t i = 0; i < colors.size(); ++i) {
        const uint8_t* p = &b[i * step];
        colors[i].r = static_cast<float>(p[0] / 255.0);
        colors[i].g = static_cast<float>(p[1] / 255.0);
        colors[i].b = static_cast<float>(p[2] / 255.0);
        // RGB8 stores no alpha, so its texels come back opaque.
        colors[i].a = step == 4 ? static_cast<float>(p[3] / 255.0) : 1.0f;
    }
    return colors;
}

// Every argument and state check stands before the first change, so a call refused by one of them
// leaves levels and pixels intact.
void NiPixelData::SetColors(const std::vector<ColorRGBA>& colors, bool generateMipmaps) {
    if (pixelFormat != PixelFormat::PX_FMT_RGB8 && pixelFormat != PixelFormat::PX_FMT_RGBA8)
        throw std::runtime_error(
            "The SetColors function only supports the PX_FMT_RGB8 and PX_FMT_RGBA8 pixel formats.");
    if (mipmaps.empty())
        throw std::runtime_error(
            "The size informatoin has not been set.  Call the IPixelData::Reset() function first.");
    // A copy, because push_back below may move the vector's storage and leave a reference
    // dangling.
    const MipMap base = mipmaps[0];
    if (colors.size() != static_cast<uint64_t>(base.width) * base.height)
        throw std::runtime_error("You must pass one color for every pixel in the image.  There "
                                 "should be height * width colors.");
    // Level sizes come from the bits per pixel but texels are written as 3 or
    // 4 bytes from each offset: the two must agree, and level 0 must start at
    // byte 0, or the writes would leave the buffer (data read from a file,
    // for instance from 20.0.0.4 on, where no bits per pixel are stored).
    const uint32_t step = BytesPerTexel(pixelFormat);
    if (bitsPerPixel != step * 8)
        throw std::runtime_error("SetColors needs " + std::to_string(step * 8) +
                                 " bits per pixel for this pixel format, the image has " +
                                 std::to_string(bitsPerPixel) + ". Call Reset first.");
    if (base.offset != 0)
        throw std::runtime_error("SetColors needs the first mipmap level at offset 0, it is at " +
                                 std::to_string(base.offset) + ". Call Reset first.");

    // Levels from an earlier call are dropped, and level 0 keeps its size and offset.
    mipmaps.resize(1);
    uint64_t total = LevelSize(base.width, base.height, bitsPerPixel);
    if (generateMipmaps) {
        // The chain stops at the first dimension of 1 (or 0, which would
        // otherwise halve forever).
        uint32_t w = base.width, h = base.height;
        // Each offset is the total size of the levels before it. An 8 x 4 RGB8 image has level 0
        // at 0 (96 bytes), 4 x 2 at 96 (24 bytes) and 2 x 1 at 120 (6 bytes), 126 bytes in all.
        while (w > 1 && h > 1) {
            w /= 2;
            h /= 2;
            mipmaps.push_back(MipMap{w, h, static_cast<uint32_t>(total)});
            total += LevelSize(w, h, bitsPerPixel);
        }
    }
    pixelBytes.data.resize(static_cast<size_t>(total));

    // Holds the current level as floats. Each smaller level is averaged from these and not from
    // the stored bytes, so truncation does not build up along the chain.
    std::vector<ColorRGBA> image = colors;
    for (size_t level = 0; level < mipmaps.size(); ++level) {
        const MipMap& m = mipmaps[level];
        // One insertion, so that the line stays whole beside other threads' output.
        std::cout << "Width:  " + std::to_string(m.width) +
                         "  Height:  " + std::to_string(m.height) +
                         "  Offset:  " + std::to_string(m.offset) + "\n"
                  << std::flush;
        if (level > 0) {
            const MipMap& prev = mipmaps[level - 1];
            image = Downsample(image, prev.width, prev.height, m.width, m.height);
        }
        uint8_t* out = pixelBytes.data.data() + m.offset;
        for (const ColorRGBA& c : image) {
            *out++ = ChannelToByte(c.r);
            *out++ = ChannelToByte(c.g);
            *out++ = ChannelToByte(c.b);
            if (step == 4) *out++ = ChannelToByte(c.a);
        }
    }
}

} // namespace Vornik
