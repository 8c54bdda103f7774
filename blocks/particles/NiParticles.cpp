#include "blocks/particles/NiParticles.h"

#include "core/BlockImpl.h"

namespace Vornik {

// The older particle geometry stores nothing beyond the triangle geometry.
template <class A> void NiParticles::Fields(A&) {}
template <class A> void NiAutoNormalParticles::Fields(A&) {}
template <class A> void NiParticleMeshes::Fields(A&) {}
template <class A> void NiRotatingParticles::Fields(A&) {}

VORNIK_BLOCK_IMPL(NiParticles)
VORNIK_BLOCK_IMPL(NiAutoNormalParticles)
VORNIK_BLOCK_IMPL(NiParticleMeshes)
VORNIK_BLOCK_IMPL(NiRotatingParticles)


} // namespace Vornik
