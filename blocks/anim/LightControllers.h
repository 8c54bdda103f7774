// Controllers of lights, look-at targets, paths and float extra data: plain
// time controllers that hold their own data or interpolator links.
#pragma once

#include "blocks/anim/NiTimeController.h"
#include "core/Block.h"

#include <cstdint>
#include <string>

namespace Vornik {

// These declarations are enough for the links and signatures below. Code that follows a link to
// the block's members must include that block's own header.
class NiFloatData;
class NiInterpolator;
class NiNode;
class NiPoint3Interpolator;
class NiPosData;

class NiFloatExtraDataController : public NiTimeController {
    VORNIK_BLOCK(NiFloatExtraDataController, NiTimeController)
public:
    // Constructor and destructor are only declared here and are defaulted in the source file,
    // where the linked block types are complete. The other controllers below follow the same
    // pattern.
    NiFloatExtraDataController();
    ~NiFloatExtraDataController() override;

private:
    // Typed as the base NiObject, so the link is not narrowed to one kind of block.
    BlockRef<NiObject> unknownLink;
    std::string unknownString;
};

// Its own interpolator link, not NiSingleInterpolatorController's; one
// member stands at two places in the file by version.
class NiLightColorController : public NiTimeController {
    VORNIK_BLOCK(NiLightColorController, NiTimeController)
public:
    NiLightColorController();
    ~NiLightColorController() override;

    BlockRef<NiPosData> GetData() const;
    void SetData(BlockRef<NiPosData> d);
    BlockRef<NiPoint3Interpolator> GetInterpolator() const;
    void SetInterpolator(BlockRef<NiPoint3Interpolator> i);

private:
    uint16_t unknownShort = 0;
    BlockRef<NiPosData> data;
    BlockRef<NiPoint3Interpolator> interpolator;
};

class NiLightDimmerController : public NiTimeController {
    VORNIK_BLOCK(NiLightDimmerController, NiTimeController)
public:
    NiLightDimmerController();
    ~NiLightDimmerController() override;

private:
    // Present in every version, since Fields puts no gate on it.
    BlockRef<NiInterpolator> unknownLink;
};

class NiLookAtController : public NiTimeController {
    VORNIK_BLOCK(NiLookAtController, NiTimeController)
public:
    NiLookAtController();
    ~NiLookAtController() override;

private:
    uint16_t unknown1 = 0;
    BlockRef<NiNode> lookAtNode;
};

class NiPathController : public NiTimeController {
    VORNIK_BLOCK(NiPathController, NiTimeController)
public:
    NiPathController();
    ~NiPathController() override;

    BlockRef<NiFloatData> GetFloatData() const;
    void SetFloatData(BlockRef<NiFloatData> d);
    BlockRef<NiPosData> GetPosData() const;
    void SetPosData(BlockRef<NiPosData> d);

private:
    uint16_t unknownShort2 = 0;
    uint32_t unknownInt1 = 0;
    uint32_t unknownInt2 = 0;
    uint32_t unknownInt3 = 0;
    uint16_t unknownShort = 0;
    BlockRef<NiPosData> posData;
    BlockRef<NiFloatData> floatData;
};

} // namespace Vornik
