// The time controllers of the particle-system family: the single-interpolator
// controllers that name the modifier they drive, the emitter controller with
// its key data, and two plain controllers.
#pragma once

#include "blocks/anim/NiSingleInterpolatorController.h"
#include "blocks/anim/NiTimeController.h"
#include "core/Block.h"
#include "core/Keys.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vornik {

class NiFloatData;
class NiInterpolator;
class NiPSysEmitterCtlrData;

// The modifier is named by text only; nothing looks it up.
class APSysCtlr : public NiSingleInterpolatorController {
    VORNIK_BLOCK(APSysCtlr, NiSingleInterpolatorController)
public:
    std::string GetModifierName() const { return modifierName; }
    void SetModifierName(const std::string& n) { modifierName = n; }

private:
    std::string modifierName;
};

// Older files link key data, newer ones a visibility interpolator; files
// between 10.1.0.0 and 10.2.0.0 hold neither.
class NiPSysEmitterCtlr : public APSysCtlr {
    VORNIK_BLOCK(NiPSysEmitterCtlr, APSysCtlr)
public:
    NiPSysEmitterCtlr();
    ~NiPSysEmitterCtlr() override;

    BlockRef<NiPSysEmitterCtlrData> GetData() const;
    void SetData(const BlockRef<NiPSysEmitterCtlrData>& d);
    BlockRef<NiInterpolator> GetVisibilityInterpolator() const;
    void SetVisibilityInterpolator(const BlockRef<NiInterpolator>& i);

private:
    BlockRef<NiPSysEmitterCtlrData> data;
    BlockRef<NiInterpolator> visibilityInterpolator;
};

class NiPSysEmitterCtlrData : public NiObject {
    VORNIK_BLOCK(NiPSysEmitterCtlrData, NiObject)
public:
    KeyTrack<float> GetFloatKeys() const { return floatKeys; }
    void SetFloatKeys(const KeyTrack<float>& t) { floatKeys = t; }
    std::vector<AnimKey<uint8_t>> GetVisibilityKeys() const { return visibilityKeys; }
    void SetVisibilityKeys(const std::vector<AnimKey<uint8_t>>& k) { visibilityKeys = k; }

private:
    KeyTrack<float> floatKeys;
    uint32_t numVisibilityKeys = 0;
    std::vector<AnimKey<uint8_t>> visibilityKeys;
};

// Files of 10.1.0.0, which have no interpolators, link the float keys of
// these two controllers directly, after the modifier name.
class NiPSysEmitterDeclinationCtlr : public APSysCtlr {
    VORNIK_BLOCK(NiPSysEmitterDeclinationCtlr, APSysCtlr)
public:
    NiPSysEmitterDeclinationCtlr();
    ~NiPSysEmitterDeclinationCtlr() override;

private:
    BlockRef<NiFloatData> data;
};

class NiPSysEmitterDeclinationVarCtlr : public APSysCtlr {
    VORNIK_BLOCK(NiPSysEmitterDeclinationVarCtlr, APSysCtlr)
};

class NiPSysEmitterInitialRadiusCtlr : public APSysCtlr {
    VORNIK_BLOCK(NiPSysEmitterInitialRadiusCtlr, APSysCtlr)
public:
    NiPSysEmitterInitialRadiusCtlr();
    ~NiPSysEmitterInitialRadiusCtlr() override;

private:
    BlockRef<NiFloatData> data;
};

class NiPSysEmitterLifeSpanCtlr : public APSysCtlr {
    VORNIK_BLOCK(NiPSysEmitterLifeSpanCtlr, APSysCtlr)
};

class NiPSysEmitterSpeedCtlr : public APSysCtlr {
    VORNIK_BLOCK(NiPSysEmitterSpeedCtlr, APSysCtlr)
};

class NiPSysGravityStrengthCtlr : public APSysCtlr {
    VORNIK_BLOCK(NiPSysGravityStrengthCtlr, APSysCtlr)
};

class NiPSysModifierActiveCtlr : public APSysCtlr {
    VORNIK_BLOCK(NiPSysModifierActiveCtlr, APSysCtlr)
};

class NiPSysResetOnLoopCtlr : public NiTimeController {
    VORNIK_BLOCK(NiPSysResetOnLoopCtlr, NiTimeController)
};

class NiPSysUpdateCtlr : public NiTimeController {
    VORNIK_BLOCK(NiPSysUpdateCtlr, NiTimeController)
};

} // namespace Vornik
