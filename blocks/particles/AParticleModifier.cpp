/*
 * Lists the fields of the older particle modifiers for the archive type A that visits them, and
 * releases a modifier chain without deep recursion. A Fields template hands over the members its
 * own class adds, in file order, so moving a line changes the layout. The links to the next
 * modifier and to the controller belong to the base class, and the subclasses do not repeat them.
 */
#include "blocks/particles/AParticleModifier.h"

#include "blocks/particles/NiParticleSystemController.h"
#include "blocks/scene/NiAVObject.h"
#include "core/BlockImpl.h"

#include <utility>

namespace Vornik {

template <class A> void AParticleModifier::Fields(A& a) {
    a.link("Next Modifier", nextModifier);
    a.link("Controller", controller);
}

template <class A> void NiGravity::Fields(A& a) {
    a.field("Unknown Float 1", unknownFloat1);
    a.field("Force", force);
    a.field("Type", type);
    a.field("Position", position);
    a.field("Direction", direction);
}

template <class A> void NiParticleBomb::Fields(A& a) {
    a.field("Unknown Float 1", unknownFloat1);
    a.field("Unknown Float 2", unknownFloat2);
    a.field("Unknown Float 3", unknownFloat3);
    a.field("Unknown Float 4", unknownFloat4);
    a.field("Unknown Int 1", unknownInt1);
    a.field("Unknown Int 2", unknownInt2);
    a.field("Unknown Float 5", unknownFloat5);
    a.field("Unknown Float 6", unknownFloat6);
    a.field("Unknown Float 7", unknownFloat7);
    a.field("Unknown Float 8", unknownFloat8);
    a.field("Unknown Float 9", unknownFloat9);
    a.field("Unknown Float 10", unknownFloat10);
}

template <class A> void NiParticleGrowFade::Fields(A& a) {
    a.field("Grow", grow);
    a.field("Fade", fade);
}

template <class A> void NiParticleMeshModifier::Fields(A& a) {
    // The count has to come before the array, because it gives the list its length before the
    // entries are visited.
    a.count("Num Particle Meshes", numParticleMeshes, particleMeshes);
    a.array("Particle Meshes", particleMeshes);
}

template <class A> void NiParticleRotation::Fields(A& a) {
    a.field("Unknown Byte", unknownByte);
    a.field("Unknown Float 1", unknownFloat1);
    a.field("Unknown Float 2", unknownFloat2);
    a.field("Unknown Float 3", unknownFloat3);
    a.field("Unknown Float 4", unknownFloat4);
}

namespace {
// The labels of the fourteen floats after the version-dependent short.
const char* const kPlanarFloatLabels[14] = {
    "Unknown Float 3",  "Unknown Float 4",  "Unknown Float 5",  "Unknown Float 6",
    "Unknown Float 7",  "Unknown Float 8",  "Unknown Float 9",  "Unknown Float 10",
    "Unknown Float 11", "Unknown Float 12", "Unknown Float 13", "Unknown Float 14",
    "Unknown Float 15", "Unknown Float 16"};
} // namespace

template <class A> void NiPlanarCollider::Fields(A& a) {
    a.since(V(10, 0, 1, 0), [&] { a.field("Unknown Short", unknownShort); });
    a.field("Unknown Float 1", unknownFloat1);
    a.field("Unknown Float 2", unknownFloat2);
    a.only(V(4, 2, 2, 0), [&] { a.field("Unknown Short 2", unknownShort2); });
    // Index 0 is labelled "Unknown Float 3" and index 13 "Unknown Float 16". The loop runs to the
    // size of the array, so that size and the label table must change together.
    for (size_t i = 0; i < unknownFloats.size(); ++i)
        a.field(kPlanarFloatLabels[i], unknownFloats[i]);
}

template <class A> void NiSphericalCollider::Fields(A& a) {
    a.field("Unknown Float 1", unknownFloat1);
    a.field("Unknown Short", unknownShort);
    a.field("Unknown Float 2", unknownFloat2);
    a.field("Unknown Float 3", unknownFloat3);
    a.field("Unknown Float 4", unknownFloat4);
    a.field("Unknown Float 5", unknownFloat5);
}

VORNIK_BLOCK_IMPL(AParticleModifier)
VORNIK_BLOCK_IMPL(NiGravity)
VORNIK_BLOCK_IMPL(NiParticleBomb)
VORNIK_BLOCK_IMPL(NiParticleGrowFade)
VORNIK_BLOCK_IMPL(NiParticleMeshModifier)
VORNIK_BLOCK_IMPL(NiParticleRotation)
VORNIK_BLOCK_IMPL(NiPlanarCollider)
VORNIK_BLOCK_IMPL(NiSphericalCollider)


AParticleModifier::AParticleModifier() = default;

// A file may chain thousands of modifiers: the chain is released in a loop,
// not one nested destructor per modifier.
AParticleModifier::~AParticleModifier() {
    // Taking the link out first leaves this object's own member nothing to release, so the loop
    // alone decides what happens to the rest of the chain.
    BlockRef<AParticleModifier> rest = std::move(nextModifier);
    // A count of 1 means that rest is the last holder. With another holder the loop stops, and
    // that modifier and its successors live on.
    while (rest && rest.Counted() && rest->RefCount() == 1) {
        BlockRef<AParticleModifier> after = std::move(rest->nextModifier);
        // This drops the last reference to the old modifier after its link was taken. In a chain
        // A, B, C, destroying A frees B here with an empty link, then C on the next pass, so
        // destructors nest only one level.
        rest = std::move(after);
    }
}

NiParticleMeshModifier::NiParticleMeshModifier() = default;
NiParticleMeshModifier::~NiParticleMeshModifier() = default;

std::vector<BlockRef<NiAVObject>> NiParticleMeshModifier::GetParticleMeshes() const {
    return particleMeshes;
}
void NiParticleMeshModifier::SetParticleMeshes(const std::vector<BlockRef<NiAVObject>>& m) {
    // Only the list is replaced; numParticleMeshes is left for a.count, which is given both.
    particleMeshes = m;
}

} // namespace Vornik
