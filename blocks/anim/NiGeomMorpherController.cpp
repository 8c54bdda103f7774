/*
 * Sets the field order of the morph controller and implements its accessors. The morph data link
 * is common to all versions, while the interpolators and the trailing ints depend on the version.
 * Each of the two lists travels with a count member that is presented just before it.
 */
#include "blocks/anim/NiGeomMorpherController.h"

#include "blocks/anim/NiInterpolator.h"
#include "blocks/anim/NiMorphData.h"
#include "core/BlockImpl.h"

#include <utility>

namespace Vornik {

// Files of 20.0.0.4 with user version 0 end the block after its
// interpolators; those of user version 11, and the other versions, go on
// with the unknown ints.
static bool HasUnknownInts(FileVersion v, UserVersion u) {
    return v >= V(10, 2, 0, 0) && !(v == V(20, 0, 0, 4) && u == 0);
}

template <class A> void NiGeomMorpherController::Fields(A& a) {
    a.since(V(10, 1, 0, 0), [&] { a.field("Unknown", unknown); });
    a.only(V(10, 1, 0, 106), [&] { a.field("Unknown 2", unknown2); });
    a.link("Data", data);
    a.field("Unknown Byte", unknownByte);
    a.since(V(10, 1, 0, 106), [&] {
        a.count("Num Interpolators", numInterpolators, interpolators);
        a.array("Interpolators", interpolators);
    });
    a.ver(HasUnknownInts, [&] {
        a.count("Num Unknown Ints", numUnknownInts, unknownInts);
        a.array("Unknown Ints", unknownInts);
    });
}

VORNIK_BLOCK_IMPL(NiGeomMorpherController)

NiGeomMorpherController::NiGeomMorpherController() = default;
NiGeomMorpherController::~NiGeomMorpherController() = default;

BlockRef<NiMorphData> NiGeomMorpherController::GetData() const { return data; }
void NiGeomMorpherController::SetData(BlockRef<NiMorphData> d) { data = std::move(d); }

std::vector<BlockRef<NiInterpolator>> NiGeomMorpherController::GetInterpolators() const {
    return interpolators;
}

void NiGeomMorpherController::SetInterpolators(const std::vector<BlockRef<NiInterpolator>>& list) {
    // The count is renewed together with the list so that the two agree: a list of three links
    // sets it to 3, an empty one to 0.
    numInterpolators = static_cast<uint32_t>(list.size());
    interpolators = list;
}

} // namespace Vornik
