/*
 * Lists the fields of the newer particle systems, which keep their modifiers in one counted list
 * instead of a chain. The mesh variant adds no fields of its own.
 */
#include "blocks/particles/NiParticles.h"

#include "blocks/particles/PSysModifiers.h"
#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiParticleSystem::Fields(A& a) {
    a.since(V(10, 1, 0, 0), [&] {
        a.field("Unknown Bool", unknownBool);
        a.count("Num Modifiers", numModifiers, modifiers);
        a.array("Modifiers", modifiers);
    });
}

template <class A> void NiMeshParticleSystem::Fields(A&) {}

VORNIK_BLOCK_IMPL(NiParticleSystem)
VORNIK_BLOCK_IMPL(NiMeshParticleSystem)


NiParticleSystem::NiParticleSystem() = default;
NiParticleSystem::~NiParticleSystem() = default;

std::vector<BlockRef<NiPSysModifier>> NiParticleSystem::GetModifiers() const { return modifiers; }
void NiParticleSystem::SetModifiers(const std::vector<BlockRef<NiPSysModifier>>& m) {
    modifiers = m;
}

} // namespace Vornik
