#include "blocks/scene/NiPalette.h"

#include "blocks/scene/NiPixelData.h"
#include "core/BlockImpl.h"

#include <stdexcept>

namespace Vornik {

NiPalette::NiPalette() : palette(kEntries, std::vector<uint8_t>(kChannels, 0)) {}
NiPalette::~NiPalette() = default;

template <class A> void NiPalette::Fields(A& a) {
    a.field("Unknown Byte", unknownByte);
    a.field("Num Entries?", numEntries);
    // The entries list one level deeper than a plain array would; four
    // channels per entry never reach the truncation index, so all 1024 lines
    // print even without the verbose flag.
    a.indent([&] { a.grid("Palette", palette, kEntries, kChannels); });
}

VORNIK_BLOCK_IMPL(NiPalette)

std::vector<ColorRGBA> NiPalette::GetPalette() const {
    std::vector<ColorRGBA> colors(palette.size());
    for (size_t i = 0; i < palette.size(); ++i) {
        const std::vector<uint8_t>& e = palette[i];
        colors[i] = ColorRGBA{static_cast<float>(e[0] / 255.0), static_cast<float>(e[1] / 255.0),
                              static_cast<float>(e[2] / 255.0), static_cast<float>(e[3] / 255.0)};
    }
    return colors;
}

void NiPalette::SetPalette(const std::vector<ColorRGBA>& colors) {
    if (colors.size() != kEntries) throw std::runtime_error("Palette size must be 256");
    for (size_t i = 0; i < kEntries; ++i) {
        palette[i] = {ChannelToByte(colors[i].r), ChannelToByte(colors[i].g),
                      ChannelToByte(colors[i].b), ChannelToByte(colors[i].a)};
    }
}

} // namespace Vornik
