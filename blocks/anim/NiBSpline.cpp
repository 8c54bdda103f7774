/*
 * Each Fields template names the fields its own class declares, in the order a visitor meets them.
 * Every visitor type shares that one list, so moving a line reorders the field for all of them.
 */
#include "blocks/anim/NiBSpline.h"

#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiBSplineData::Fields(A& a) {
    a.field("Unknown Int", unknownInt);
    // The array call below is given no length, so the count comes first; three elements are three
    // byte pairs, 6 bytes.
    a.count("Count", count, unknownData);
    // Its lines stand one level deeper than a plain array's.
    a.indent([&] { a.array("Unknown Data", unknownData); });
}
VORNIK_BLOCK_IMPL(NiBSplineData)

template <class A> void NiBSplineBasisData::Fields(A& a) { a.field("Unknown Int", unknownInt); }
VORNIK_BLOCK_IMPL(NiBSplineBasisData)

template <class A> void NiBSplineInterpolator::Fields(A& a) {
    a.field("Start Time", startTime);
    a.field("Stop Time", stopTime);
}
VORNIK_BLOCK_IMPL(NiBSplineInterpolator)

template <class A> void NiBSplineCompFloatInterpolator::Fields(A& a) {
    a.link("Data", data);
    a.link("Basis Data", basisData);
    a.field("Unknown Floats", unknownFloats);
}
VORNIK_BLOCK_IMPL(NiBSplineCompFloatInterpolator)

template <class A> void NiBSplineCompPoint3Interpolator::Fields(A& a) {
    a.link("Data", data);
    // Held as a plain NiObject, where the float and transform kin have NiBSplineBasisData in this
    // place.
    a.link("Unknown Link", unknownLink);
    a.field("Unknown Floats", unknownFloats);
}
VORNIK_BLOCK_IMPL(NiBSplineCompPoint3Interpolator)

template <class A> void NiBSplineCompTransformInterpolator::Fields(A& a) {
    a.link("Data", data);
    a.link("Basis Data", basisData);
    // Always 17 floats, so no count precedes them.
    a.field("Unknown4", unknown4);
}
VORNIK_BLOCK_IMPL(NiBSplineCompTransformInterpolator)

} // namespace Vornik
