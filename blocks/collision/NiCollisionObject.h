// The base of the collision objects a scene object names from 20.0.0.4 on:
// an uncounted pointer back to the node, and the physics body it owns.
#pragma once

#include "core/Block.h"

namespace Vornik {

class NiAVObject;

class NiCollisionObject : public NiObject {
    VORNIK_BLOCK(NiCollisionObject, NiObject)
public:
    NiCollisionObject() = default;
    ~NiCollisionObject() override;

    void SetParent(NiAVObject* p) { parent = p; }
    void SetBody(const BlockRef<NiObject>& b) { body = b; }
    int ReturnsZero() const { return 0; }

private:
    NiAVObject* parent = nullptr;
    uint16_t unknownShort = 0;
    BlockRef<NiObject> body;
};

} // namespace Vornik
