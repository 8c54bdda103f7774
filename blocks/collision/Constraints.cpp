/*
 * Lays out the constraint blocks field by field: the order of calls in a Fields body is the order
 * in the file, and one body serves each archive type. The body list and priority belong to
 * AbhkConstraint and are not repeated here.
 */
#include "blocks/collision/Constraints.h"

#include "blocks/scene/BoundedRelease.h"
#include "core/BlockImpl.h"

#include <utility>
#include <vector>

namespace Vornik {

template <class A> void AbhkRagdollConstraint::Fields(A& a) { a.field("Ragdoll", ragdoll); }

template <class A> void bhkRagdollConstraint::Fields(A&) {}

// The float tables list one level deeper than a plain list.
template <class A> void bhkHingeConstraint::Fields(A& a) {
    a.indent([&] { a.field("Unknown Floats", unknownFloats); });
}

template <class A> void bhkLimitedHingeConstraint::Fields(A& a) {
    a.field("Limited Hinge", limitedHinge);
}

template <class A> void bhkMalleableConstraint::Fields(A& a) {
    a.field("Type", type);
    a.field("Unknown Int 2", unknownInt2);
    a.link("Unknown Link 1", unknownLink1);
    a.link("Unknown Link 2", unknownLink2);
    a.field("Unknown Int 3", unknownInt3);
    // The type has already passed through the archive, so on reading these tests see the file's
    // value. At most one record is present: type 7 puts the ragdoll between Unknown Int 3 and Tau,
    // while type 0 goes straight on to Tau.
    a.when(type == 7, [&] { a.field("Ragdoll", ragdoll); });
    a.when(type == 2, [&] { a.field("Limited Hinge", limitedHinge); });
    a.field("Tau", tau);
    a.field("Damping", damping);
}

template <class A> void bhkPrismaticConstraint::Fields(A& a) {
    a.field("Unknown Vectors", unknownVectors);
    a.field("Unknown Floats 2", unknownFloats2);
}

template <class A> void bhkStiffSpringConstraint::Fields(A& a) {
    a.indent([&] { a.field("Unknown Floats", unknownFloats); });
    a.field("Unknown Float", unknownFloat);
}

VORNIK_BLOCK_IMPL(AbhkRagdollConstraint)
VORNIK_BLOCK_IMPL(bhkRagdollConstraint)
VORNIK_BLOCK_IMPL(bhkHingeConstraint)
VORNIK_BLOCK_IMPL(bhkLimitedHingeConstraint)
VORNIK_BLOCK_IMPL(bhkMalleableConstraint)
VORNIK_BLOCK_IMPL(bhkPrismaticConstraint)
VORNIK_BLOCK_IMPL(bhkStiffSpringConstraint)


// The two links may name any block, bodies included; keep the release flat.
bhkMalleableConstraint::~bhkMalleableConstraint() {
    std::vector<BlockRef<NiObject>> owned;
    // Moved, not copied: a copy would leave the member holding its own reference, released only
    // after this body ends and outside ReleaseBounded.
    owned.push_back(std::move(unknownLink1));
    owned.push_back(std::move(unknownLink2));
    ReleaseBounded(owned);
}

} // namespace Vornik
