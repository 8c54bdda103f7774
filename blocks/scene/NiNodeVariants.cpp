/*
 * Lists the stored fields of the plain node variants for an archive, one templated Fields per
 * class. The calls run in stored order, so moving one changes the layout that is read and written.
 */
#include "blocks/scene/NiNodeVariants.h"

#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void AvoidNode::Fields(A&) {}
template <class A> void NiBSAnimationNode::Fields(A&) {}
template <class A> void NiBSParticleNode::Fields(A&) {}
template <class A> void FxButton::Fields(A&) {}

template <class A> void NiBillboardNode::Fields(A& a) {
    a.since(V(10, 1, 0, 0), [&] { a.field("Billboard Mode", billboardMode); });
}

template <class A> void FxWidget::Fields(A& a) {
    a.field("Unknown1", unknown1);
    a.field("Unknown 292 Bytes", unknown292Bytes);
}

template <class A> void FxRadioButton::Fields(A& a) {
    a.field("Unknown Int 1", unknownInt1);
    a.field("Unknown Int  2", unknownInt2);
    a.field("Unknown Int 3", unknownInt3);
    // The count must precede the links it measures.
    a.count("Num Unknown Links", numUnknownLinks, unknownLinks);
    a.array("Unknown Links", unknownLinks);
}

VORNIK_BLOCK_IMPL(AvoidNode)
VORNIK_BLOCK_IMPL(NiBSAnimationNode)
VORNIK_BLOCK_IMPL(NiBSParticleNode)
VORNIK_BLOCK_IMPL(NiBillboardNode)
VORNIK_BLOCK_IMPL(FxWidget)
VORNIK_BLOCK_IMPL(FxButton)
VORNIK_BLOCK_IMPL(FxRadioButton)

} // namespace Vornik
