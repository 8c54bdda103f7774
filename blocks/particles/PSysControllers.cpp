/*
 * Describes what the particle-system controllers carry in a file, one field list per class, with
 * VORNIK_BLOCK_IMPL after each list. A list names only what its own class adds, so the modifier
 * name appears once, in APSysCtlr. Version gates decide whether a controller links key data, a
 * visibility interpolator or neither; a member behind a closed gate is left untouched. The seven
 * controllers of a single modifier value share one gated link through DataLink.
 */
#include "blocks/particles/PSysControllers.h"

#include "blocks/anim/NiInterpolator.h"
#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void APSysCtlr::Fields(A& a) { a.field("Modifier Name", modifierName); }
VORNIK_BLOCK_IMPL(APSysCtlr)

NiPSysEmitterCtlr::NiPSysEmitterCtlr() = default;
// The header only forward-declares NiInterpolator; the full type is included here, where the
// references are released.
NiPSysEmitterCtlr::~NiPSysEmitterCtlr() = default;

template <class A> void NiPSysEmitterCtlr::Fields(A& a) {
    a.until(V(10, 1, 0, 0), [&] { a.link("Data", data); });
    a.since(V(10, 2, 0, 0), [&] { a.link("Visibility Interpolator", visibilityInterpolator); });
}
VORNIK_BLOCK_IMPL(NiPSysEmitterCtlr)

BlockRef<NiPSysEmitterCtlrData> NiPSysEmitterCtlr::GetData() const { return data; }
void NiPSysEmitterCtlr::SetData(const BlockRef<NiPSysEmitterCtlrData>& d) { data = d; }
BlockRef<NiInterpolator> NiPSysEmitterCtlr::GetVisibilityInterpolator() const {
    return visibilityInterpolator;
}
void NiPSysEmitterCtlr::SetVisibilityInterpolator(const BlockRef<NiInterpolator>& i) {
    visibilityInterpolator = i;
}

// The visibility keys store no key type: they are always linear, a time and
// one byte each.
template <class A> void NiPSysEmitterCtlrData::Fields(A& a) {
    Track(a, floatKeys);
    a.count("Num Visibility Keys?", numVisibilityKeys, visibilityKeys);
    a.keys("Visibility Keys?", visibilityKeys, KeyType::LINEAR_KEY);
}
VORNIK_BLOCK_IMPL(NiPSysEmitterCtlrData)

template <class D> template <class A> void PSysCtlrDataLink<D>::DataLink(A& a) {
    a.until(V(10, 1, 0, 103), [&] { a.link("Data", data); });
}

// PSysCtlrDataLink is not a block, so a class that inherits it has to call DataLink from its own
// list, or its link is skipped.
template <class A> void NiPSysEmitterDeclinationCtlr::Fields(A& a) { DataLink(a); }
VORNIK_BLOCK_IMPL(NiPSysEmitterDeclinationCtlr)
template <class A> void NiPSysEmitterDeclinationVarCtlr::Fields(A& a) { DataLink(a); }
VORNIK_BLOCK_IMPL(NiPSysEmitterDeclinationVarCtlr)
template <class A> void NiPSysEmitterInitialRadiusCtlr::Fields(A& a) { DataLink(a); }
VORNIK_BLOCK_IMPL(NiPSysEmitterInitialRadiusCtlr)
template <class A> void NiPSysEmitterLifeSpanCtlr::Fields(A& a) { DataLink(a); }
VORNIK_BLOCK_IMPL(NiPSysEmitterLifeSpanCtlr)
template <class A> void NiPSysEmitterSpeedCtlr::Fields(A& a) { DataLink(a); }
VORNIK_BLOCK_IMPL(NiPSysEmitterSpeedCtlr)
template <class A> void NiPSysGravityStrengthCtlr::Fields(A& a) { DataLink(a); }
VORNIK_BLOCK_IMPL(NiPSysGravityStrengthCtlr)
template <class A> void NiPSysModifierActiveCtlr::Fields(A& a) { DataLink(a); }
VORNIK_BLOCK_IMPL(NiPSysModifierActiveCtlr)
template <class A> void NiPSysResetOnLoopCtlr::Fields(A&) {}
VORNIK_BLOCK_IMPL(NiPSysResetOnLoopCtlr)
template <class A> void NiPSysUpdateCtlr::Fields(A&) {}
VORNIK_BLOCK_IMPL(NiPSysUpdateCtlr)

} // namespace Vornik
