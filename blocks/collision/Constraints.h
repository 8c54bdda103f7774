// The constraints between rigid bodies: each carries its frame values as the
// file stores them. The bodies own their constraints; a constraint only
// points back at its bodies (AbhkConstraint).
#pragma once

#include "blocks/collision/PhysicsBases.h"
#include "core/Values.h"

#include <cstdint>

namespace Vornik {

// A plain record, not a block: it is embedded by value in AbhkRagdollConstraint and
// bhkMalleableConstraint, so a change to its layout alters both.
struct RagdollDescriptor {
    Float4 pivotA, planeA, twistA, pivotB, planeB, twistB;
    float coneMinAngle = 0, planeMinAngle = 0, planeMaxAngle = 0;
    float twistMinAngle = 0, twistMaxAngle = 0, maxFriction = 0;
    // The order of these calls is the layout in the file. The declarations above happen to match
    // it but do not govern it.
    template <class A> void Fields(A& a) {
        a.field("Pivot A", pivotA);
        a.field("Plane A", planeA);
        a.field("Twist A", twistA);
        a.field("Pivot B", pivotB);
        a.field("Plane B", planeB);
        a.field("Twist B", twistB);
        a.field("Cone Min Angle", coneMinAngle);
        a.field("Plane Min Angle", planeMinAngle);
        a.field("Plane Max Angle", planeMaxAngle);
        a.field("Twist Min Angle", twistMinAngle);
        a.field("Twist Max Angle", twistMaxAngle);
        a.field("Max Friction", maxFriction);
    }
};

// Not interchangeable with the ragdoll record: this one has seven vectors and three floats, that
// one six and six. It is shared by bhkLimitedHingeConstraint and bhkMalleableConstraint.
struct LimitedHingeDescriptor {
    Float4 pivotA, axleA, perp2AxleInA1, perp2AxleInA2, pivotB, axleB, unknownVector;
    float minAngle = 0, maxAngle = 0, maxFriction = 0;
    template <class A> void Fields(A& a) {
        a.field("Pivot A", pivotA);
        a.field("Axle A ?", axleA);
        a.field("Perp2AxleInA1", perp2AxleInA1);
        a.field("Perp2AxleInA2", perp2AxleInA2);
        a.field("Pivot B", pivotB);
        a.field("Axle B", axleB);
        a.field("Unknown Vector", unknownVector);
        a.field("Min Angle", minAngle);
        a.field("Max Angle", maxAngle);
        a.field("Max Friction", maxFriction);
    }
};

// Holds the ragdoll record for bhkRagdollConstraint. bhkMalleableConstraint does not derive from
// it, because there the record is in the file only for one type.
class AbhkRagdollConstraint : public AbhkConstraint {
    VORNIK_BLOCK(AbhkRagdollConstraint, AbhkConstraint)
public:
    // Returns a copy, so an edited record takes effect only once it is passed to SetRagdoll.
    RagdollDescriptor GetRagdoll() const { return ragdoll; }
    void SetRagdoll(const RagdollDescriptor& r) { ragdoll = r; }

private:
    RagdollDescriptor ragdoll;
};

// The concrete form of its base, with no field of its own.
class bhkRagdollConstraint : public AbhkRagdollConstraint {
    VORNIK_BLOCK(bhkRagdollConstraint, AbhkRagdollConstraint)
};

class bhkHingeConstraint : public AbhkConstraint {
    VORNIK_BLOCK(bhkHingeConstraint, AbhkConstraint)
private:
    // Five rows of four, 20 floats in all. The size is fixed, so no count precedes them in the
    // file.
    FixedArray<5, FixedArray<4, float>> unknownFloats;
};

// The record is stored unconditionally here; only bhkMalleableConstraint makes it depend on a
// type.
class bhkLimitedHingeConstraint : public AbhkConstraint {
    VORNIK_BLOCK(bhkLimitedHingeConstraint, AbhkConstraint)
public:
    LimitedHingeDescriptor GetLimitedHinge() const { return limitedHinge; }
    void SetLimitedHinge(const LimitedHingeDescriptor& h) { limitedHinge = h; }

private:
    LimitedHingeDescriptor limitedHinge;
};

// Type 7 stores ragdoll values, type 2 limited-hinge values, any other type
// neither; both records are kept whatever the type says.
class bhkMalleableConstraint : public AbhkConstraint {
    VORNIK_BLOCK(bhkMalleableConstraint, AbhkConstraint)
public:
    bhkMalleableConstraint() = default;
    ~bhkMalleableConstraint() override;

    uint32_t GetType() const { return type; }
    // Changes the tag only and neither clears nor converts a record. Going from 7 to 2 makes the
    // limited hinge the stored record, with its three floats still 0 unless they were set or read
    // before.
    void SetType(uint32_t t) { type = t; }
    BlockRef<NiObject> GetUnknownLink1() const { return unknownLink1; }
    void SetUnknownLink1(const BlockRef<NiObject>& l) { unknownLink1 = l; }
    BlockRef<NiObject> GetUnknownLink2() const { return unknownLink2; }
    void SetUnknownLink2(const BlockRef<NiObject>& l) { unknownLink2 = l; }
    RagdollDescriptor GetRagdoll() const { return ragdoll; }
    void SetRagdoll(const RagdollDescriptor& r) { ragdoll = r; }
    LimitedHingeDescriptor GetLimitedHinge() const { return limitedHinge; }
    void SetLimitedHinge(const LimitedHingeDescriptor& h) { limitedHinge = h; }

private:
    uint32_t type = 0;
    uint32_t unknownInt2 = 0;
    // Owning references, unlike the plain body pointers in AbhkConstraint, which is why this class
    // needs a destructor of its own.
    BlockRef<NiObject> unknownLink1;
    BlockRef<NiObject> unknownLink2;
    uint32_t unknownInt3 = 0;
    RagdollDescriptor ragdoll;
    LimitedHingeDescriptor limitedHinge;
    float tau = 0;
    float damping = 0;
};

class bhkPrismaticConstraint : public AbhkConstraint {
    VORNIK_BLOCK(bhkPrismaticConstraint, AbhkConstraint)
private:
    // Eight vectors and then three floats, both of fixed size, so a block of this class has the
    // same length whatever it holds, apart from its inherited body list.
    FixedArray<8, Float4> unknownVectors;
    FixedArray<3, float> unknownFloats2;
};

class bhkStiffSpringConstraint : public AbhkConstraint {
    VORNIK_BLOCK(bhkStiffSpringConstraint, AbhkConstraint)
private:
    // Two rows of four, 8 floats, with the single float after them making 9.
    FixedArray<2, FixedArray<4, float>> unknownFloats;
    float unknownFloat = 0;
};

} // namespace Vornik
