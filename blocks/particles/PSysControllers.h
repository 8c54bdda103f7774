// The time controllers of the particle-system family: the single-interpolator
// controllers that name the modifier they drive, with the key data older
// files link, the emitter controller with its own key data, and two plain
// controllers.
#pragma once

#include "blocks/anim/KeyedData.h"
#include "blocks/anim/NiSingleInterpolatorController.h"
#include "blocks/anim/NiTimeController.h"
#include "core/Block.h"
#include "core/Keys.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vornik {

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

// Files up to 10.1.0.103, before controllers drive interpolators, link the
// keys of a modifier controller straight after its modifier name: the float
// keys of a controller of a float value, the visibility keys of the active
// controller.
template <class D> class PSysCtlrDataLink {
public:
    BlockRef<D> GetData() const { return data; }
    void SetData(const BlockRef<D>& d) { data = d; }

protected:
    template <class A> void DataLink(A& a);

private:
    BlockRef<D> data;
};

class NiPSysEmitterDeclinationCtlr : public APSysCtlr, public PSysCtlrDataLink<NiFloatData> {
    VORNIK_BLOCK(NiPSysEmitterDeclinationCtlr, APSysCtlr)
};

class NiPSysEmitterDeclinationVarCtlr : public APSysCtlr, public PSysCtlrDataLink<NiFloatData> {
    VORNIK_BLOCK(NiPSysEmitterDeclinationVarCtlr, APSysCtlr)
};

class NiPSysEmitterInitialRadiusCtlr : public APSysCtlr, public PSysCtlrDataLink<NiFloatData> {
    VORNIK_BLOCK(NiPSysEmitterInitialRadiusCtlr, APSysCtlr)
};

class NiPSysEmitterLifeSpanCtlr : public APSysCtlr, public PSysCtlrDataLink<NiFloatData> {
    VORNIK_BLOCK(NiPSysEmitterLifeSpanCtlr, APSysCtlr)
};

class NiPSysEmitterSpeedCtlr : public APSysCtlr, public PSysCtlrDataLink<NiFloatData> {
    VORNIK_BLOCK(NiPSysEmitterSpeedCtlr, APSysCtlr)
};

class NiPSysGravityStrengthCtlr : public APSysCtlr, public PSysCtlrDataLink<NiFloatData> {
    VORNIK_BLOCK(NiPSysGravityStrengthCtlr, APSysCtlr)
};

class NiPSysModifierActiveCtlr : public APSysCtlr, public PSysCtlrDataLink<NiVisData> {
    VORNIK_BLOCK(NiPSysModifierActiveCtlr, APSysCtlr)
};

class NiPSysResetOnLoopCtlr : public NiTimeController {
    VORNIK_BLOCK(NiPSysResetOnLoopCtlr, NiTimeController)
};

class NiPSysUpdateCtlr : public NiTimeController {
    VORNIK_BLOCK(NiPSysUpdateCtlr, NiTimeController)
};

} // namespace Vornik
