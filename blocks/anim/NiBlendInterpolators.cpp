/*
 * Sets the field order of the blend interpolators and the path interpolator. The short and int
 * come from NiBlendInterpolator, and the derived classes add a value, links or nothing.
 */
#include "blocks/anim/NiBlendInterpolators.h"

#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiBlendInterpolator::Fields(A& a) {
    a.field("Unknown Short", unknownShort);
    a.field("Unknown Int", unknownInt);
}
VORNIK_BLOCK_IMPL(NiBlendInterpolator)

template <class A> void NiBlendBoolInterpolator::Fields(A& a) { a.field("Bool Value", boolValue); }
VORNIK_BLOCK_IMPL(NiBlendBoolInterpolator)

template <class A> void NiBlendFloatInterpolator::Fields(A& a) {
    a.field("Float Value", floatValue);
}
VORNIK_BLOCK_IMPL(NiBlendFloatInterpolator)

template <class A> void NiBlendPoint3Interpolator::Fields(A& a) {
    a.field("Point Value", pointValue);
}
VORNIK_BLOCK_IMPL(NiBlendPoint3Interpolator)

template <class A> void NiBlendTransformInterpolator::Fields(A&) {}
// This block adds no fields to those of its base.
VORNIK_BLOCK_IMPL(NiBlendTransformInterpolator)

template <class A> void NiPathInterpolator::Fields(A& a) {
    a.field("Unknown Float 1", unknownFloat1);
    a.field("Unknown Float 2", unknownFloat2);
    // A different member from the unknownShort that the base class already presents, so both occur
    // in a path interpolator.
    a.field("Unknown Short 2", unknownShort2);
    a.link("Pos Data", posData);
    a.link("Float Data", floatData);
}
VORNIK_BLOCK_IMPL(NiPathInterpolator)

} // namespace Vornik
