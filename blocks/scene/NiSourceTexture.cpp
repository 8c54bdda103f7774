/*
 * Keeps a texture in one of two forms chosen by useExternal: a file name with a link, or pixel
 * data with the name it came from. One field list describes both forms, and the layout, mipmap and
 * alpha settings follow whichever was stored. The two setters switch the form, and each empties
 * the other form's name.
 */
#include "blocks/scene/NiSourceTexture.h"

#include "core/BlockImpl.h"

namespace Vornik {

NiSourceTexture::NiSourceTexture() = default;
NiSourceTexture::~NiSourceTexture() = default;

template <class A> void NiSourceTexture::Fields(A& a) {
    // A plain byte, tested for exactly 1 and 0: any other value stores
    // neither form.
    a.field("Use External", useExternal);
    a.when(useExternal == 1, [&] {
        a.field("File Name", fileName);
        a.since(V(10, 1, 0, 0), [&] { a.link("Unknown Link", unknownLink); });
    });
    a.when(useExternal == 0, [&] {
        a.until(V(10, 0, 1, 0), [&] { a.field("Unknown Byte", unknownByte); });
        a.since(V(10, 1, 0, 0), [&] { a.field("Original File Name?", internalFileName); });
        a.link("Pixel Data", pixelData);
    });
    a.field("Pixel Layout", pixelLayout);
    a.field("Use Mipmaps", useMipmaps);
    a.field("Alpha Format", alphaFormat);
    // The second place of the unknown byte has no line of its own.
    a.again([](FileVersion, UserVersion) { return true; },
            [&] { a.field("Unknown Byte", unknownByte); });
    a.since(V(10, 1, 0, 106), [&] { a.field("Unknown Byte 2", unknownByte2); });
}

VORNIK_BLOCK_IMPL(NiSourceTexture)

void NiSourceTexture::SetExternalFile(const std::string& name, const BlockRef<NiObject>& link) {
    useExternal = 1;
    pixelData = nullptr;
    internalFileName.clear();
    fileName = name;
    unknownLink = link;
}

void NiSourceTexture::SetInternalData(uint8_t byte, const std::string& name,
                                      const BlockRef<NiPixelData>& data) {
    useExternal = 0;
    fileName.clear();
    // The external setter leaves this byte alone, though it is stored in that form too, after the
    // alpha format.
    unknownByte = byte;
    internalFileName = name;
    pixelData = data;
}

} // namespace Vornik
