// The header every controller block opens with: its place in the target's
// controller chain, its timing values and the (uncounted) target.
#pragma once

#include "core/Block.h"

namespace Vornik {

class NiObjectNET;

class NiTimeController : public NiObject {
    VORNIK_BLOCK(NiTimeController, NiObject)
public:
    NiTimeController() = default;
    ~NiTimeController() override;

    BlockRef<NiTimeController> GetNextController() const { return nextController; }
    void SetNextController(const BlockRef<NiTimeController>& c) { nextController = c; }
    // A counted reference built from the back-pointer, empty when there is none.
    BlockRef<NiObjectNET> GetTarget() const;
    void SetTarget(NiObjectNET* t) { target = t; }

    uint16_t GetFlags() const { return flags; }
    void SetFlags(uint16_t f) { flags = f; }
    float GetFrequency() const { return frequency; }
    void SetFrequency(float f) { frequency = f; }
    float GetPhase() const { return phase; }
    void SetPhase(float p) { phase = p; }
    float GetStartTime() const { return startTime; }
    void SetStartTime(float t) { startTime = t; }
    float GetStopTime() const { return stopTime; }
    void SetStopTime(float t) { stopTime = t; }

private:
    BlockRef<NiTimeController> nextController;
    uint16_t flags = 0;
    float frequency = 0.0f;
    float phase = 0.0f;
    float startTime = 0.0f;
    float stopTime = 0.0f;
    NiObjectNET* target = nullptr;
};

} // namespace Vornik
