/*
 * Lists the fields of the older particle controller in file order: emitter settings, then the
 * particle records, then the closing links and a trailing byte. It also defines the accessors for
 * the head of the modifier chain, whose type the header only declares. The fields carry no version
 * conditions, so the same list serves whichever version is visited.
 */
#include "blocks/particles/NiParticleSystemController.h"

#include "blocks/particles/AParticleModifier.h"
#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiParticleSystemController::Fields(A& a) {
    a.field("Speed", speed);
    a.field("Speed Random", speedRandom);
    a.field("Vertical Direction", verticalDirection);
    a.field("Vertical Angle", verticalAngle);
    a.field("Horizontal Direction", horizontalDirection);
    a.field("Horizontal Angle", horizontalAngle);
    a.field("Unknown Float 5", unknownFloat5);
    a.field("Unknown Float 6", unknownFloat6);
    a.field("Unknown Float 7", unknownFloat7);
    a.field("Unknown Float 8", unknownFloat8);
    a.field("Unknown Float 9", unknownFloat9);
    a.field("Unknown Float 10", unknownFloat10);
    a.field("Unknown Float 11", unknownFloat11);
    a.field("Size", size);
    a.field("Emit Start Time", emitStartTime);
    a.field("Emit Stop Time", emitStopTime);
    a.field("Unknown Byte", unknownByte);
    a.field("Emit Rate", emitRate);
    a.field("Lifetime", lifetime);
    a.field("Lifetime Random", lifetimeRandom);
    a.field("Emit Flags", emitFlags);
    a.field("Start Random", startRandom);
    a.link("Emitter", emitter);
    // The question marks are part of the label passed to the archive, as in the lines below.
    a.field("Unknown Short 2?", unknownShort2);
    a.field("Unknown Float 13?", unknownFloat13);
    a.field("Unknown Int 1?", unknownInt1);
    a.field("Unknown Int 2?", unknownInt2);
    a.field("Unknown Short 3?", unknownShort3);
    // The count sizes the records, which follow the valid count.
    a.count("Num Particles", numParticles, particles);
    // Does not size the list. With 100 particles and 30 valid, 100 records still follow, and
    // leaving out the other 70 would shift the links after them.
    a.field("Num Valid", numValid);
    a.array("Particles", particles);
    a.link("Unknown Link", unknownLink);
    a.link("Particle Extra", particleExtra);
    a.link("Unknown Link 2", unknownLink2);
    a.field("Trailer", trailer);
}

// Adds nothing, so its layout is that of the controller it derives from.
template <class A> void NiBSPArrayController::Fields(A&) {}

VORNIK_BLOCK_IMPL(NiParticleSystemController)
VORNIK_BLOCK_IMPL(NiBSPArrayController)


NiParticleSystemController::NiParticleSystemController() = default;
// Releases the head of the chain with the other members. If this was its last holder, the
// modifier's own destructor walks the remaining chain in a loop, so the controller needs no loop
// here.
NiParticleSystemController::~NiParticleSystemController() = default;

BlockRef<AParticleModifier> NiParticleSystemController::GetParticleExtra() const {
    return particleExtra;
}
void NiParticleSystemController::SetParticleExtra(const BlockRef<AParticleModifier>& m) {
    particleExtra = m;
}

} // namespace Vornik
