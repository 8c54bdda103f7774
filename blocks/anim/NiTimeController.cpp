/*
 * Walks the common controller fields in stored order, takes controller chains apart on destruction
 * and makes a counted reference from the raw target pointer on request.
 */
#include "blocks/anim/NiTimeController.h"

#include "blocks/scene/NiObjectNET.h"
#include "core/BlockImpl.h"

#include <utility>

namespace Vornik {

template <class A> void NiTimeController::Fields(A& a) {
    a.link("Next Controller", nextController);
    a.field("Flags", flags);
    a.field("Frequency", frequency);
    a.field("Phase", phase);
    a.field("Start Time", startTime);
    a.field("Stop Time", stopTime);
    a.link("Target", target);
}

VORNIK_BLOCK_IMPL(NiTimeController)

// Long chains are released in a loop, not one nested destructor per entry.
NiTimeController::~NiTimeController() {
    BlockRef<NiTimeController> rest = std::move(nextController);
    // A count of 1 means this loop is the sole holder; at 2 someone else still uses the
    // controller, so its chain stays linked.
    while (rest && rest.Counted() && rest->RefCount() == 1) {
        // The successor is moved out first, so the controller released on the next line has no
        // chain left to destroy.
        BlockRef<NiTimeController> after = std::move(rest->nextController);
        rest = std::move(after);
    }
}

BlockRef<NiObjectNET> NiTimeController::GetTarget() const { return BlockRef<NiObjectNET>(target); }

} // namespace Vornik
