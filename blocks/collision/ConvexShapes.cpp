/*
 * Gives the file order of the primitive and convex shapes. The material is listed once, in
 * bhkSphereRepShape, and the shapes under it list only what they add. The transform shapes come
 * from bhkEntity instead, so they have a shape link and a layer but no material.
 */
#include "blocks/collision/ConvexShapes.h"

#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void bhkSphereRepShape::Fields(A& a) { a.field("Material", material); }

template <class A> void bhkConvexShape::Fields(A&) {}

template <class A> void bhkBoxShape::Fields(A& a) {
    a.field("Unknown Float 1", unknownFloat1);
    a.field("Unknown Short 1", unknownShort1);
    a.field("Unknown Short 2", unknownShort2);
    a.field("Unknown Short 3", unknownShort3);
    a.field("Unknown Short 4", unknownShort4);
    a.field("Dimensions", dimensions);
    // Stays behind the dimensions, apart from Unknown Float 1; bringing the two floats together
    // would shift the values between them.
    a.field("Unknown Float 2", unknownFloat2);
}

template <class A> void bhkCapsuleShape::Fields(A& a) {
    a.field("Radius", radius);
    a.field("Unknown Short 1", unknownShort1);
    a.field("Unknown Short 2", unknownShort2);
    a.field("Unknown Short 3", unknownShort3);
    a.field("Unknown Short 4", unknownShort4);
    // From here on the layout is point, radius, point, radius. The radius at the top is a separate
    // value.
    a.field("First Point", firstPoint);
    a.field("Radius 1", radius1);
    a.field("Second Point", secondPoint);
    a.field("Radius 2", radius2);
}

template <class A> void bhkSphereShape::Fields(A& a) { a.field("Radius", radius); }

template <class A> void bhkMultiSphereShape::Fields(A& a) {
    a.field("Unknown Float 1", unknownFloat1);
    a.field("Unknown Float 2", unknownFloat2);
    a.field("Unknown Float 3", unknownFloat3);
    a.field("Unknown Int 2", unknownInt2);
    a.field("Unknown Floats", unknownFloats);
}

template <class A> void bhkConvexVerticesShape::Fields(A& a) {
    a.field("Unknown Floats 1", unknownFloats1);
    // Each count stands directly before its own list, so the place of the second depends on the
    // first: with Num 1 at 3, three vectors pass before Num 2. The two lists may differ in length.
    a.count("Num 1", num1, unknownVectors1);
    a.array("Unknown Vectors 1", unknownVectors1);
    a.count("Num 2", num2, unknownVectors2);
    a.array("Unknown Vectors 2", unknownVectors2);
}

template <class A> void bhkTransformShape::Fields(A& a) {
    a.field("Unknown Float 1", unknownFloat1);
    a.field("Unknown Float 2", unknownFloat2);
    a.field("Unknown Float 3", unknownFloat3);
    a.field("Transform", transform);
}

// Same layout as bhkTransformShape, whose fields it inherits.
template <class A> void bhkConvexTransformShape::Fields(A&) {}

VORNIK_BLOCK_IMPL(bhkSphereRepShape)
VORNIK_BLOCK_IMPL(bhkConvexShape)
VORNIK_BLOCK_IMPL(bhkBoxShape)
VORNIK_BLOCK_IMPL(bhkCapsuleShape)
VORNIK_BLOCK_IMPL(bhkSphereShape)
VORNIK_BLOCK_IMPL(bhkMultiSphereShape)
VORNIK_BLOCK_IMPL(bhkConvexVerticesShape)
VORNIK_BLOCK_IMPL(bhkTransformShape)
VORNIK_BLOCK_IMPL(bhkConvexTransformShape)


} // namespace Vornik
