// The roots of the physics blocks: every shape, body and constraint descends
// from bhkSerializable. bhkWorldObject sits under bhkShape, so every body is
// also a shape and passes wherever a link asks for a bhkShape.
#pragma once

#include "core/Block.h"

#include <cstdint>
#include <vector>

namespace Vornik {

class bhkRefObject : public NiObject {
    VORNIK_BLOCK(bhkRefObject, NiObject)
};

class bhkSerializable : public bhkRefObject {
    VORNIK_BLOCK(bhkSerializable, bhkRefObject)
};

class bhkShape : public bhkSerializable {
    VORNIK_BLOCK(bhkShape, bhkSerializable)
};

class bhkWorldObject : public bhkShape {
    VORNIK_BLOCK(bhkWorldObject, bhkShape)
};

// A body and the collision shape it carries.
class bhkEntity : public bhkWorldObject {
    VORNIK_BLOCK(bhkEntity, bhkWorldObject)
public:
    bhkEntity() = default;
    ~bhkEntity() override;

    BlockRef<bhkShape> GetShape() const { return shape; }
    void SetShape(const BlockRef<bhkShape>& s) { shape = s; }
    uint32_t GetLayer() const { return layer; }
    void SetLayer(uint32_t l) { layer = l; }

private:
    BlockRef<bhkShape> shape;
    uint32_t layer = 0;
};

// The bodies a constraint binds are held by the rigid bodies that own the
// constraint; the constraint only points back at them.
class AbhkConstraint : public bhkSerializable {
    VORNIK_BLOCK(AbhkConstraint, bhkSerializable)
public:
    std::vector<bhkShape*> GetBodies() const { return bodies; }
    void SetBodies(const std::vector<bhkShape*>& b) { bodies = b; }
    uint32_t GetPriority() const { return priority; }
    void SetPriority(uint32_t p) { priority = p; }

private:
    uint32_t numBodies = 0;
    std::vector<bhkShape*> bodies;
    uint32_t priority = 1;
};

} // namespace Vornik
