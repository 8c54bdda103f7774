// The bodies that carry a collision shape: the rigid body with its motion
// and mass values and the constraints acting on it, and the shape phantom.
#pragma once

#include "blocks/collision/PhysicsBases.h"
#include "core/Values.h"

#include <cstdint>
#include <vector>

namespace Vornik {

// The rigid body's rotation, stored x, y, z, w (unlike Quaternion's w first).
struct XYZWQuaternion {
    float x = 0, y = 0, z = 0, w = 0;
    template <class A> void Fields(A& a) {
        a.field("x", x);
        a.field("y", y);
        a.field("z", z);
        a.field("w", w);
    }
};

class bhkRigidBody : public bhkEntity {
    VORNIK_BLOCK(bhkRigidBody, bhkEntity)
public:
    bhkRigidBody() = default;
    ~bhkRigidBody() override;

    Float3 GetTranslation() const { return translation; }
    XYZWQuaternion GetRotation() const { return rotation; }
    void SetRotation(const XYZWQuaternion& r) { rotation = r; }
    uint32_t GetLayerCopy() const { return layerCopy; }
    void SetLayerCopy(uint32_t l) { layerCopy = l; }
    std::vector<BlockRef<AbhkConstraint>> GetConstraints() const { return constraints; }
    void SetConstraints(const std::vector<BlockRef<AbhkConstraint>>& c) { constraints = c; }

private:
    FixedArray<5, float> unknownFloats1;
    FixedArray<4, uint16_t> unknownShorts1;
    uint32_t layerCopy = 0;
    FixedArray<6, uint16_t> unknownShorts2;
    Float3 translation;
    float unknownFloat00 = 0;
    XYZWQuaternion rotation;
    Float3 linearVelocity;
    float unknownFloat01 = 0;
    Float3 angularVelocity;
    float unknownFloat02 = 0;
    FixedArray<12, float> transform;
    Float3 center;
    float unknownFloat03 = 0;
    float mass = 0;
    float linearDamping = 0;
    float angularDamping = 0;
    float friction = 0;
    float restitution = 0;
    float maxLinearVelocity = 0;
    float maxAngularVelocity = 31.415926f;
    float penDepth = 0;
    uint8_t motionSystem = 0;
    uint8_t unknownByte1 = 0;
    uint8_t unknownByte2 = 0;
    uint8_t qualityType = 0;
    uint32_t unknownInt6 = 0;
    uint32_t unknownInt7 = 0;
    uint32_t unknownInt8 = 0;
    uint32_t numConstraints = 0;
    std::vector<BlockRef<AbhkConstraint>> constraints;
    // The block's last four bytes; kept apart from Unknown Int 6, never listed.
    uint32_t trailingInt = 0;
};

class bhkRigidBodyT : public bhkRigidBody {
    VORNIK_BLOCK(bhkRigidBodyT, bhkRigidBody)
};

class bhkSimpleShapePhantom : public bhkEntity {
    VORNIK_BLOCK(bhkSimpleShapePhantom, bhkEntity)
private:
    FixedArray<7, float> unkownFloats;
    FixedArray<3, FixedArray<5, float>> unknownFloats2;
    float unknownFloat = 0;
};

} // namespace Vornik
