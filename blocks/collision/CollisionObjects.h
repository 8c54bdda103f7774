// The collision objects a scene object names from 20.0.0.4 on, the scene
// node that holds collision geometry, and the physics blend controller.
#pragma once

#include "blocks/anim/NiTimeController.h"
#include "blocks/collision/NiCollisionObject.h"
#include "blocks/scene/NiNode.h"

#include <cstdint>

namespace Vornik {

class bhkCollisionObject : public NiCollisionObject {
    VORNIK_BLOCK(bhkCollisionObject, NiCollisionObject)
};

class bhkSPCollisionObject : public NiCollisionObject {
    VORNIK_BLOCK(bhkSPCollisionObject, NiCollisionObject)
};

class bhkBlendCollisionObject : public NiCollisionObject {
    VORNIK_BLOCK(bhkBlendCollisionObject, NiCollisionObject)
private:
    float unknownFloat1 = 0;
    float unknownFloat2 = 0;
};

// A node in every respect but its class name.
class RootCollisionNode : public NiNode {
    VORNIK_BLOCK(RootCollisionNode, NiNode)
};

class bhkBlendController : public NiTimeController {
    VORNIK_BLOCK(bhkBlendController, NiTimeController)
public:
    uint32_t GetUnknownInt() const { return unknownInt; }
    void SetUnknownInt(uint32_t v) { unknownInt = v; }

private:
    uint32_t unknownInt = 0;
};

} // namespace Vornik
