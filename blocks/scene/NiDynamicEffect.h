// The base of lights and projected textures: the nodes an effect acts on.
#pragma once

#include "blocks/scene/NiAVObject.h"

#include <vector>

namespace Vornik {

// Keeps the old and the new form of the affected nodes side by side. Nothing here converts one
// into the other, so setting the list leaves the flag and number of old files unchanged, and the
// reverse.
class NiDynamicEffect : public NiAVObject {
    VORNIK_BLOCK(NiDynamicEffect, NiAVObject)
public:
    NiDynamicEffect() = default;
    ~NiDynamicEffect() override;

    bool GetHasAffectedNodeList() const { return hasAffectedNodeList; }
    void SetHasAffectedNodeList(bool b) { hasAffectedNodeList = b; }
    uint32_t GetAffectedNodeListValue() const { return affectedNodeListValue; }
    void SetAffectedNodeListValue(uint32_t v) { affectedNodeListValue = v; }
    bool GetSwitchState() const { return switchState; }
    void SetSwitchState(bool b) { switchState = b; }
    // Returns a copy of the list, so changing it has no effect until it is handed to
    // SetAffectedNodes, which replaces the whole list.
    std::vector<BlockRef<NiAVObject>> GetAffectedNodes() const { return affectedNodes; }
    void SetAffectedNodes(const std::vector<BlockRef<NiAVObject>>& nodes) { affectedNodes = nodes; }

private:
    VBool hasAffectedNodeList = false;
    uint32_t affectedNodeListValue = 0;
    VBool switchState = false;
    uint32_t numAffectedNodes = 0;
    std::vector<BlockRef<NiAVObject>> affectedNodes;
};

} // namespace Vornik
