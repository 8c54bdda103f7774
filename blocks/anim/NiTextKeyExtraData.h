// The timed labels of an animation (start, stop, sound cues and the like).
#pragma once

#include "blocks/scene/NiExtraData.h"
#include "core/Keys.h"

#include <string>
#include <vector>

namespace Vornik {

class NiTextKeyExtraData : public NiExtraData {
    VORNIK_BLOCK(NiTextKeyExtraData, NiExtraData)
public:
    std::vector<AnimKey<std::string>> GetKeys() const { return CopyKeys(textKeys); }
    void SetKeys(const std::vector<AnimKey<std::string>>& keys) { textKeys = CopyKeys(keys); }

private:
    uint32_t unknownInt1 = 0;
    uint32_t numTextKeys = 0;
    std::vector<AnimKey<std::string>> textKeys;
};

} // namespace Vornik
