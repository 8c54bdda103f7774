/*
 * Lays out the rigid bodies and the simple phantom in file order. A rigid body ends with the
 * constraints it owns, and its destructor releases them. The constraints point back at their
 * bodies without owning them, so the two sides do not keep each other alive.
 */
#include "blocks/collision/bhkRigidBody.h"

#include "blocks/scene/BoundedRelease.h"
#include "core/BlockImpl.h"

namespace Vornik {

namespace {
// Read and written after the constraint links, but no listing line.
constexpr auto kUnlisted = [](FileVersion, UserVersion) { return true; };
} // namespace

template <class A> void bhkRigidBody::Fields(A& a) {
    a.field("Unknown Floats 1", unknownFloats1);
    a.field("Unknown Shorts 1", unknownShorts1);
    // A value of its own: SetLayer in bhkEntity changes that class's layer and leaves this one
    // alone.
    a.field("Layer Copy?", layerCopy);
    a.field("Unknown Shorts 2", unknownShorts2);
    a.field("Translation", translation);
    // The floats numbered 00 to 03 are scattered among the named values, and their places are part
    // of the layout, so they cannot be grouped.
    a.field("Unknown Float 00", unknownFloat00);
    a.field("Rotation", rotation);
    a.field("Linear Velocity", linearVelocity);
    a.field("Unknown Float 01", unknownFloat01);
    a.field("Angular Velocity", angularVelocity);
    a.field("Unknown Float 02", unknownFloat02);
    a.field("Transform?", transform);
    a.field("Center", center);
    a.field("Unknown Float 03", unknownFloat03);
    a.field("Mass", mass);
    a.field("Linear Damping", linearDamping);
    a.field("Angular Damping", angularDamping);
    a.field("Friction", friction);
    a.field("Restitution", restitution);
    a.field("Max Linear Velocity", maxLinearVelocity);
    a.field("Max Angular Velocity", maxAngularVelocity);
    a.field("Pen Depth", penDepth);
    a.field("Motion System?", motionSystem);
    a.field("Unknown Byte 1", unknownByte1);
    a.field("Unknown Byte 2", unknownByte2);
    a.field("Quality Type", qualityType);
    a.field("Unknown Int 6", unknownInt6);
    a.field("Unknown Int 7", unknownInt7);
    a.field("Unknown Int 8", unknownInt8);
    // The count must pass first, since on reading the number of links is not known until then.
    a.count("Num Constraints", numConstraints, constraints);
    a.array("Constraints", constraints);
    // The condition ignores both version arguments and is true for any file. Without this call the
    // integer would be left unread behind the last constraint link.
    a.again(kUnlisted, [&] { a.field("Trailing Int", trailingInt); });
}

// Same layout as a plain rigid body; only the class differs.
template <class A> void bhkRigidBodyT::Fields(A&) {}

template <class A> void bhkSimpleShapePhantom::Fields(A& a) {
    a.field("Unkown Floats", unkownFloats);
    // A table of rows: its element lines stand one level deeper than a list's.
    a.indent([&] { a.field("Unknown Floats 2", unknownFloats2); });
    // Back at the normal level: the deeper indent covers the table alone.
    a.field("Unknown Float", unknownFloat);
}

VORNIK_BLOCK_IMPL(bhkRigidBody)
VORNIK_BLOCK_IMPL(bhkRigidBodyT)
VORNIK_BLOCK_IMPL(bhkSimpleShapePhantom)


// A constraint may own blocks that own further bodies; keep the release flat.
bhkRigidBody::~bhkRigidBody() { ReleaseBounded(constraints); }

} // namespace Vornik
