// The primitive and convex collision shapes, and the transform shapes that
// place another shape under a matrix.
#pragma once

#include "blocks/collision/PhysicsBases.h"
#include "core/Values.h"

#include <cstdint>
#include <vector>

namespace Vornik {

// Carries the material for the shapes below it, and also for bhkNiTriStripsShape. bhkListShape and
// bhkMoppBvTreeShape do not derive from it and keep a material of their own.
class bhkSphereRepShape : public bhkShape {
    VORNIK_BLOCK(bhkSphereRepShape, bhkShape)
public:
    uint32_t GetMaterial() const { return material; }
    void SetMaterial(uint32_t m) { material = m; }

private:
    uint32_t material = 0;
};

// Groups the box, capsule and sphere. bhkMultiSphereShape and bhkConvexVerticesShape derive from
// bhkSphereRepShape directly, so a reference typed to this class does not accept them.
class bhkConvexShape : public bhkSphereRepShape {
    VORNIK_BLOCK(bhkConvexShape, bhkSphereRepShape)
};

class bhkBoxShape : public bhkConvexShape {
    VORNIK_BLOCK(bhkBoxShape, bhkConvexShape)
public:
    Float3 GetDimensions() const { return dimensions; }
    void SetDimensions(const Float3& d) { dimensions = d; }

private:
    float unknownFloat1 = 0;
    uint16_t unknownShort1 = 0;
    uint16_t unknownShort2 = 0;
    uint16_t unknownShort3 = 0;
    uint16_t unknownShort4 = 0;
    Float3 dimensions;
    float unknownFloat2 = 0;
};

// The three radii are independent values, kept as the file gives them; no code here derives one
// from another.
class bhkCapsuleShape : public bhkConvexShape {
    VORNIK_BLOCK(bhkCapsuleShape, bhkConvexShape)
private:
    float radius = 0;
    uint16_t unknownShort1 = 0;
    uint16_t unknownShort2 = 0;
    uint16_t unknownShort3 = 0;
    uint16_t unknownShort4 = 0;
    Float3 firstPoint;
    float radius1 = 0;
    Float3 secondPoint;
    float radius2 = 0;
};

class bhkSphereShape : public bhkConvexShape {
    VORNIK_BLOCK(bhkSphereShape, bhkConvexShape)
public:
    float GetRadius() const { return radius; }
    void SetRadius(float r) { radius = r; }

private:
    float radius = 0;
};

class bhkMultiSphereShape : public bhkSphereRepShape {
    VORNIK_BLOCK(bhkMultiSphereShape, bhkSphereRepShape)
private:
    float unknownFloat1 = 0;
    float unknownFloat2 = 0;
    float unknownFloat3 = 0;
    uint32_t unknownInt2 = 0; // a plain number: the eight floats are always there
    FixedArray<8, float> unknownFloats;
};

class bhkConvexVerticesShape : public bhkSphereRepShape {
    VORNIK_BLOCK(bhkConvexVerticesShape, bhkSphereRepShape)
public:
    std::vector<Float4> GetUnknownVectors1() const { return unknownVectors1; }
    // Replaces the list alone. num1 is brought together with it where Fields passes both to the
    // archive's count call.
    void SetUnknownVectors1(const std::vector<Float4>& v) { unknownVectors1 = v; }
    std::vector<Float4> GetUnknownVectors2() const { return unknownVectors2; }
    void SetUnknownVectors2(const std::vector<Float4>& v) { unknownVectors2 = v; }

private:
    FixedArray<7, float> unknownFloats1;
    uint32_t num1 = 0;
    std::vector<Float4> unknownVectors1;
    uint32_t num2 = 0;
    std::vector<Float4> unknownVectors2;
};

// The wrapped shape is not a member here: it is the link inherited from bhkEntity, reached through
// GetShape and SetShape. The destructor there also covers a transform around a transform, however
// deep. Being an entity makes this class a bhkShape too, so it fits wherever a shape is asked for.
class bhkTransformShape : public bhkEntity {
    VORNIK_BLOCK(bhkTransformShape, bhkEntity)
public:
    Mat44 GetTransform() const { return transform; }
    void SetTransform(const Mat44& m) { transform = m; }

private:
    float unknownFloat1 = 0;
    float unknownFloat2 = 0;
    float unknownFloat3 = 0;
    Mat44 transform; // identity when built
};

// Differs from its base in type only.
class bhkConvexTransformShape : public bhkTransformShape {
    VORNIK_BLOCK(bhkConvexTransformShape, bhkTransformShape)
};

} // namespace Vornik
