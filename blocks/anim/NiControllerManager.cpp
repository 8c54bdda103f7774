/*
 * Presents the manager's flag, its counted sequence links and its object palette, in that order.
 */
#include "blocks/anim/NiControllerManager.h"

#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiControllerManager::Fields(A& a) {
    a.field("Cumulative", cumulative);
    a.count("Num Controller Sequences", numControllerSequences, controllerSequences);
    a.array("Controller Sequences", controllerSequences);
    a.link("Object Palette", objectPalette);
}

// C++ requires this specialisation to be declared before anything uses the traits for this type.
template <> struct ListingTraits<NiControllerManager> {
    static constexpr bool parentVerbose = false;
};
VORNIK_BLOCK_IMPL(NiControllerManager)

} // namespace Vornik
