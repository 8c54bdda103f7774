// One texture image: an external file named by its path, or pixel data
// stored in the model file, with how it is to be laid out and filtered.
#pragma once

#include "blocks/scene/NiObjectNET.h"
#include "blocks/scene/NiPixelData.h"
#include "core/Block.h"
#include "core/Enums.h"

#include <cstdint>
#include <string>

namespace Vornik {

class NiSourceTexture : public NiObjectNET {
    VORNIK_BLOCK(NiSourceTexture, NiObjectNET)
public:
    NiSourceTexture();
    ~NiSourceTexture() override;

    // Any value but 0 counts as external, though only 1 stores a file name.
    bool IsExternal() const { return useExternal != 0; }
    void SetExternalFile(const std::string& fileName, const BlockRef<NiObject>& unknownLink);
    void SetInternalData(uint8_t unknownByte, const std::string& internalFileName,
                         const BlockRef<NiPixelData>& pixelData);

    std::string GetExternalFileName() const { return fileName; }
    BlockRef<NiObject> GetUnknownLink() const { return unknownLink; }
    uint8_t GetUnknownByte() const { return unknownByte; }
    std::string GetInternalFileName() const { return internalFileName; }
    BlockRef<NiPixelData> GetPixelData() const { return pixelData; }

    PixelLayout GetPixelLayout() const { return pixelLayout; }
    void SetPixelLayout(PixelLayout layout) { pixelLayout = layout; }
    MipMapFormat GetMipMapFormat() const { return useMipmaps; }
    void SetMipMapFormat(MipMapFormat format) { useMipmaps = format; }
    AlphaFormat GetAlphaFormat() const { return alphaFormat; }
    void SetAlphaFormat(AlphaFormat format) { alphaFormat = format; }

private:
    uint8_t useExternal = 1;
    std::string fileName;
    BlockRef<NiObject> unknownLink;
    // Files store it at two places; the later one read wins and both are
    // written from it.
    uint8_t unknownByte = 0;
    std::string internalFileName;
    BlockRef<NiPixelData> pixelData;
    PixelLayout pixelLayout = PixelLayout::PIX_LAY_DEFAULT;
    MipMapFormat useMipmaps = MipMapFormat::MIP_FMT_DEFAULT;
    AlphaFormat alphaFormat = AlphaFormat::ALPHA_DEFAULT;
    uint8_t unknownByte2 = 1;
};

} // namespace Vornik
