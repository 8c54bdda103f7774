/*
 * Sets the order in which five time controllers present their fields, and holds the bodies of
 * their accessors. Every Fields template hands its members one by one to the archive object it is
 * given, so the order of the calls is the order of the fields. The since, until and only gates tie
 * a field to file versions, and a field without a gate belongs to all of them.
 */
#include "blocks/anim/LightControllers.h"

#include "blocks/anim/KeyedData.h"
#include "blocks/anim/NiInterpolator.h"
#include "blocks/anim/NiInterpolators.h"
#include "blocks/scene/NiNode.h"
#include "core/BlockImpl.h"

#include <utility>

namespace Vornik {

// Older files hold only the controller header.
template <class A> void NiFloatExtraDataController::Fields(A& a) {
    a.since(V(20, 0, 0, 4), [&] {
        a.link("Unknown Link", unknownLink);
        a.field("Unknown String", unknownString);
    });
}

// "Unknown Short" comes before the data at 10.1.0.0 and after the
// interpolator from 10.2.0.0; files between hold neither.
template <class A> void NiLightColorController::Fields(A& a) {
    a.only(V(10, 1, 0, 0), [&] { a.field("Unknown Short", unknownShort); });
    a.until(V(10, 1, 0, 0), [&] { a.link("Data", data); });
    a.since(V(10, 2, 0, 0), [&] { a.link("Interpolator", interpolator); });
    // The gates of the two places never overlap, so one version meets unknownShort at most once.
    a.again(Since{V(10, 2, 0, 0)}, [&] { a.field("Unknown Short", unknownShort); });
}

template <class A> void NiLightDimmerController::Fields(A& a) {
    a.link("Unknown Link", unknownLink);
}

template <class A> void NiLookAtController::Fields(A& a) {
    a.since(V(10, 1, 0, 0), [&] { a.field("Unknown1", unknown1); });
    a.link("Look At Node", lookAtNode);
}

template <class A> void NiPathController::Fields(A& a) {
    a.since(V(10, 1, 0, 0), [&] { a.field("Unknown Short 2", unknownShort2); });
    a.field("Unknown Int 1", unknownInt1);
    a.field("Unknown Int 2", unknownInt2);
    a.field("Unknown Int 3", unknownInt3);
    a.field("Unknown Short", unknownShort);
    a.link("Pos Data", posData);
    a.link("Float Data", floatData);
}

VORNIK_BLOCK_IMPL(NiFloatExtraDataController)
VORNIK_BLOCK_IMPL(NiLightColorController)
VORNIK_BLOCK_IMPL(NiLightDimmerController)
VORNIK_BLOCK_IMPL(NiLookAtController)
VORNIK_BLOCK_IMPL(NiPathController)

NiFloatExtraDataController::NiFloatExtraDataController() = default;
NiFloatExtraDataController::~NiFloatExtraDataController() = default;
NiLightColorController::NiLightColorController() = default;
NiLightColorController::~NiLightColorController() = default;
NiLightDimmerController::NiLightDimmerController() = default;
NiLightDimmerController::~NiLightDimmerController() = default;
NiLookAtController::NiLookAtController() = default;
NiLookAtController::~NiLookAtController() = default;
NiPathController::NiPathController() = default;
NiPathController::~NiPathController() = default;

BlockRef<NiPosData> NiLightColorController::GetData() const { return data; }
// Setting the data leaves the interpolator alone; the file version decides in Fields which of the
// two is presented.
void NiLightColorController::SetData(BlockRef<NiPosData> d) { data = std::move(d); }
BlockRef<NiPoint3Interpolator> NiLightColorController::GetInterpolator() const {
    return interpolator;
}
void NiLightColorController::SetInterpolator(BlockRef<NiPoint3Interpolator> i) {
    interpolator = std::move(i);
}

BlockRef<NiFloatData> NiPathController::GetFloatData() const { return floatData; }
void NiPathController::SetFloatData(BlockRef<NiFloatData> d) { floatData = std::move(d); }
BlockRef<NiPosData> NiPathController::GetPosData() const { return posData; }
void NiPathController::SetPosData(BlockRef<NiPosData> d) { posData = std::move(d); }

} // namespace Vornik
