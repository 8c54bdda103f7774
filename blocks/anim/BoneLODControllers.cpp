/*
 * Lays out the bone level-of-detail controllers' fields in stream order, each Fields naming just
 * its own class's members, so reordering calls changes the file layout.
 */
#include "blocks/anim/BoneLODControllers.h"

#include "core/BlockImpl.h"

namespace Vornik {

// The group count stands before "Unknown Int 2" although the groups follow it.
template <class A> void ABoneLODController::Fields(A& a) {
    a.field("Unknown Int 1", unknownInt1);
    a.count("Num Node Groups", numNodeGroups, nodeGroups);
    a.field("Unknown Int 2", unknownInt2);
    a.array("Node Groups", nodeGroups);
}

template <class A> void NiBoneLODController::Fields(A& a) {
    a.count("Num Shape Groups", numShapeGroups, shapeGroups);
    a.array("Shape Groups", shapeGroups);
    // The second list has its own count and holds plain shape links, without the skin instances
    // paired in the first.
    a.count("Num Shape Groups 2", numShapeGroups2, shapeGroups2);
    a.array("Shape Groups 2", shapeGroups2);
}

// Declares no fields beyond those of ABoneLODController.
template <class A> void NiBSBoneLODController::Fields(A&) {}

VORNIK_BLOCK_IMPL(ABoneLODController)
VORNIK_BLOCK_IMPL(NiBoneLODController)
VORNIK_BLOCK_IMPL(NiBSBoneLODController)

ABoneLODController::ABoneLODController() = default;
ABoneLODController::~ABoneLODController() = default;
NiBoneLODController::NiBoneLODController() = default;
NiBoneLODController::~NiBoneLODController() = default;

} // namespace Vornik
