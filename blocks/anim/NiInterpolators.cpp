#include "blocks/anim/NiInterpolators.h"

#include "blocks/scene/NiNode.h"
#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiTransformInterpolator::Fields(A& a) {
    a.field("Translation", translation);
    a.field("Rotation", rotation);
    a.field("Scale", scale);
    a.only(V(10, 1, 0, 106), [&] { a.field("Unknown Bytes", unknownBytes); });
    a.link("Data", data);
}
VORNIK_BLOCK_IMPL(NiTransformInterpolator)

template <class A> void NiFloatInterpolator::Fields(A& a) {
    a.field("Float Value", floatValue);
    a.link("Data", data);
}
VORNIK_BLOCK_IMPL(NiFloatInterpolator)

template <class A> void NiPoint3Interpolator::Fields(A& a) {
    a.field("Point 3 Value", point3Value);
    a.link("Data", data);
}
VORNIK_BLOCK_IMPL(NiPoint3Interpolator)

template <class A> void NiBoolInterpolator::Fields(A& a) {
    a.field("Bool Value", boolValue);
    a.link("Data", data);
}
VORNIK_BLOCK_IMPL(NiBoolInterpolator)

template <class A> void NiBoolTimelineInterpolator::Fields(A& a) {
    a.field("Bool Value", boolValue);
    a.link("Data", data);
}
VORNIK_BLOCK_IMPL(NiBoolTimelineInterpolator)

NiLookAtInterpolator::NiLookAtInterpolator() = default;
NiLookAtInterpolator::~NiLookAtInterpolator() = default;

BlockRef<NiNode> NiLookAtInterpolator::GetLookAt() const { return lookAt; }
void NiLookAtInterpolator::SetLookAt(const BlockRef<NiNode>& n) { lookAt = n; }

// Files of 10.2.0.0 and 20.0.0.4 store a name after the link where the
// layout of the other versions stores a float: the name of the node looked
// at (such as "Camera04 SWOOP.Target"), given when the link is empty and
// empty when the link names the node. The files that hold it all have user
// version 0.
static bool NamesLookAt(FileVersion v, UserVersion u) {
    return v >= V(10, 2, 0, 0) && v <= V(20, 0, 0, 4) && u == 0;
}

template <class A> void NiLookAtInterpolator::Fields(A& a) {
    a.field("Unknown Short", unknownShort);
    a.link("Look At", lookAt);
    a.ver(NamesLookAt, [&] { a.field("Look At Name", lookAtName); });
    a.ver([](FileVersion v, UserVersion u) { return !NamesLookAt(v, u); },
          [&] { a.field("Unknown Float", unknownFloat); });
    a.field("Translation", translation);
    a.field("Rotation", rotation);
    a.field("Scale", scale);
    a.link("Unknown Link 1", unknownLink1);
    a.link("Unknown Link 2", unknownLink2);
    a.link("Unknown Link 3", unknownLink3);
}
VORNIK_BLOCK_IMPL(NiLookAtInterpolator)

} // namespace Vornik
