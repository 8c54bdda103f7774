// One named animation sequence: the objects it animates, each with the
// controller or interpolator that drives it, and the sequence's timing, text
// keys and manager. From 10.2.0.0 on the records name their objects through
// offsets into a string palette instead of inline strings.
#pragma once

#include "blocks/anim/NiInterpolator.h"
#include "blocks/anim/NiTextKeyExtraData.h"
#include "blocks/anim/NiTimeController.h"
#include "blocks/anim/Palettes.h"
#include "core/Block.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vornik {

class NiControllerManager;
class NiSingleInterpolatorController;

struct ControlledBlock {
    std::string targetName;
    BlockRef<NiTimeController> controller;
    BlockRef<NiInterpolator> interpolator;
    BlockRef<NiObject> unknownLink1;
    BlockRef<NiObject> unknownLink2;
    uint16_t unknownShort0 = 0;
    uint8_t priority = 0;
    BlockRef<NiStringPalette> stringPalette;
    std::string nodeName;
    uint32_t nodeNameOffset = 0;
    std::string propertyType;
    uint32_t propertyTypeOffset = 0;
    std::string controllerType;
    uint32_t controllerTypeOffset = 0;
    std::string variable1;
    uint32_t variableOffset1 = 0;
    std::string variable2;
    uint32_t variableOffset2 = 0;
    template <class A> void Fields(A& a);
};

class NiControllerSequence : public NiObject {
    VORNIK_BLOCK(NiControllerSequence, NiObject)
public:
    // Takes the name of `keys` as "Text Keys Name"; an empty `keys` is refused.
    void SetTextKey(const BlockRef<NiTextKeyExtraData>& keys);
    BlockRef<NiTextKeyExtraData> GetTextKeys() const { return textKeys; }

    // A record naming the controller's target inline (the older layout).
    void AddController(const BlockRef<NiTimeController>& controller);
    // A record for the controller's interpolator, its names entered in the
    // string palette of the first record (a new palette for the first one).
    void AddInterpolator(const BlockRef<NiSingleInterpolatorController>& controller,
                         uint8_t priority);
    // Kept for callers of the older interface; it always refuses.
    void AddInterpolator(const BlockRef<NiInterpolator>& interpolator,
                         const std::string& targetName, uint8_t priority);

    std::vector<ControlledBlock> GetControllerData() const { return controlledBlocks; }

    float GetFrequency() const { return frequency; }
    void SetFrequency(float f) { frequency = f; }
    float GetStartTime() const { return startTime; }
    void SetStartTime(float t) { startTime = t; }
    float GetStopTime() const { return stopTime; }
    void SetStopTime(float t) { stopTime = t; }

private:
    std::string name;
    std::string textKeysName;
    BlockRef<NiTextKeyExtraData> textKeys;
    uint32_t numControlledBlocks = 0;
    uint32_t unknownInt1 = 0;
    std::vector<ControlledBlock> controlledBlocks;
    float weight = 1.0f;
    uint32_t cycleType = 0;
    uint32_t unknownInt0 = 0;
    float frequency = 0.0f;
    float startTime = 0.0f;
    float stopTime = 0.0f;
    float unknownFloat2 = 0.0f;
    uint8_t unknownByte = 0;
    NiControllerManager* manager = nullptr;
    std::string unknownString;
    BlockRef<NiStringPalette> stringPalette;
};

} // namespace Vornik
