/*
 * Lists the one link that the colour modifier adds to the chain links of its base class, and
 * defines the members that need the complete colour data type.
 */
#include "blocks/particles/AParticleModifier.h"

#include "blocks/anim/KeyedData.h"
#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiParticleColorModifier::Fields(A& a) { a.link("Color Data", colorData); }

VORNIK_BLOCK_IMPL(NiParticleColorModifier)

NiParticleColorModifier::NiParticleColorModifier() = default;
NiParticleColorModifier::~NiParticleColorModifier() = default;

BlockRef<NiColorData> NiParticleColorModifier::GetColorData() const { return colorData; }
void NiParticleColorModifier::SetColorData(const BlockRef<NiColorData>& d) { colorData = d; }

} // namespace Vornik
