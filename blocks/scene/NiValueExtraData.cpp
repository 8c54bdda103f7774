/*
 * Gives each single-value extra-data class its field list, which the archives walk to read, write,
 * list and measure the block. The string class adds a step after reading and a write of its own,
 * which together decide what its byte count holds.
 */
#include "blocks/scene/NiValueExtraData.h"

#include "core/BlockImpl.h"

namespace Vornik {

template <class A> void NiStringExtraData::Fields(A& a) {
    a.until(V(4, 2, 2, 0), [&] { a.field("Bytes Remaining", bytesRemaining); });
    a.field("String Data", stringData);
}

template <class A> void NiBooleanExtraData::Fields(A& a) { a.field("Boolean Data", booleanData); }

template <class A> void NiIntegerExtraData::Fields(A& a) { a.field("Integer Data", integerData); }

template <class A> void NiFloatExtraData::Fields(A& a) { a.field("Float Data", floatData); }

template <class A> void NiColorExtraData::Fields(A& a) { a.field("Data", data); }

template <class A> void NiVectorExtraData::Fields(A& a) {
    a.field("Vector Data", vectorData);
    a.field("Unknown Float", unknownFloat);
}

template <class A> void BSXFlags::Fields(A& a) { a.field("Flags", flags); }

// The bound matches the gate in Fields: a block read from a later version keeps false, so writing
// it at an old version computes the count.
void NiStringExtraData::PostRead(FileVersion version, UserVersion) {
    if (version <= V(4, 2, 2, 0)) bytesRemainingRead = true;
}

// Listed piece by piece because Write is defined by hand below.
VORNIK_BLOCK_TYPE(NiStringExtraData)
VORNIK_BLOCK_READ(NiStringExtraData)
VORNIK_BLOCK_RESOLVE(NiStringExtraData)
VORNIK_BLOCK_ASTEXT(NiStringExtraData)
VORNIK_BLOCK_OWNED(NiStringExtraData)

void NiStringExtraData::Write(OutStream& out, const LinkMap& links, FileVersion version,
                              UserVersion user) {
    // Without a count from a file, a string of 3 characters gives 7.
    if (!bytesRemainingRead) bytesRemaining = static_cast<uint32_t>(stringData.size() + 4);
    BlockAccess::Write(*this, out, links, version, user);
}
VORNIK_BLOCK_IMPL(NiBooleanExtraData)
VORNIK_BLOCK_IMPL(NiIntegerExtraData)
VORNIK_BLOCK_IMPL(NiFloatExtraData)
VORNIK_BLOCK_IMPL(NiColorExtraData)
VORNIK_BLOCK_IMPL(NiVectorExtraData)
VORNIK_BLOCK_IMPL(BSXFlags)

} // namespace Vornik
