// Collision volume of files 10.0.1.0 to 10.2.0.0, named by a node's
// collision data link, and of some 20.0.0.4 files, named by its collision
// object link; "Collision Type" picks which of the volume fields the file
// holds.
#pragma once

#include "core/Block.h"
#include "core/Values.h"

namespace Vornik {

class NiNode;

class NiCollisionData : public NiObject {
    VORNIK_BLOCK(NiCollisionData, NiObject)
private:
    NiNode* targetNode = nullptr;
    uint32_t unknown2 = 0;
    uint8_t unknown3 = 0;
    uint32_t collisionType = 0;
    uint32_t unknown5 = 0;
    Float3 unknown7;
    FixedArray<8, float> unknown6;
    FixedArray<15, float> unknown8;
};

} // namespace Vornik
