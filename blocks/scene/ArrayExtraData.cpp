/*
 * Describes the file layout of extra data blocks that hold arrays or fixed groups of values, and
 * sets their contents. Most arrays are stored as a count followed by the elements, and the setters
 * here replace both together, so that the count matches the list. The byte array keeps its size
 * inside its own record, and the bound needs no count because its length is fixed.
 */
#include "blocks/scene/ArrayExtraData.h"

#include "core/BlockImpl.h"

#include <limits>
#include <stdexcept>

namespace Vornik {

// Each field list is also built for the weak-link walk, which the registry
// runs from another file.

template <class A> void NiBinaryExtraData::Fields(A& a) { a.record(data); }
VORNIK_BLOCK_IMPL(NiBinaryExtraData)

void NiBinaryExtraData::SetData(const std::vector<uint8_t>& d) {
    data.data = d;
    // The size lives in the record beside the bytes, so it has to be renewed with them.
    data.dataSize = static_cast<uint32_t>(d.size());
}

template <class A> void NiFloatsExtraData::Fields(A& a) {
    a.count("Num Floats", numFloats, data);
    a.array("Data", data);
}
VORNIK_BLOCK_IMPL(NiFloatsExtraData)

void NiFloatsExtraData::SetData(const std::vector<float>& d) {
    data = d;
    // Taken from the stored copy: three floats give a count of 3, an empty list gives 0.
    numFloats = static_cast<uint32_t>(data.size());
}

template <class A> void NiIntegersExtraData::Fields(A& a) {
    a.count("Num Integers", numIntegers, data);
    a.array("Data", data);
}
VORNIK_BLOCK_IMPL(NiIntegersExtraData)

void NiIntegersExtraData::SetData(const std::vector<uint32_t>& d) {
    data = d;
    numIntegers = static_cast<uint32_t>(data.size());
}

template <class A> void NiStringsExtraData::Fields(A& a) {
    a.count("Num Strings", numStrings, data);
    a.array("Data", data);
}
VORNIK_BLOCK_IMPL(NiStringsExtraData)

void NiStringsExtraData::SetData(const std::vector<std::string>& d) {
    data = d;
    numStrings = static_cast<uint32_t>(data.size());
}

template <class A> void NiVertWeightsExtraData::Fields(A& a) {
    a.field("Num Bytes", numBytes);
    // This count is 16 bits wide, unlike the 32-bit counts of the other arrays here.
    a.count("Num Vertices", numVertices, weights);
    a.array("Weight", weights);
}
VORNIK_BLOCK_IMPL(NiVertWeightsExtraData)

// A longer list would be written with a wrapped count, and the weights after
// it would no longer read back.
void NiVertWeightsExtraData::SetWeights(const std::vector<float>& w) {
    // Tested before a member changes, so a refused list leaves the block as it was. 65535 weights
    // pass; 65536 would become a count of 0.
    if (w.size() > std::numeric_limits<uint16_t>::max())
        throw std::runtime_error("NiVertWeightsExtraData::SetWeights: at most 65535 weights fit in "
                                 "\"Num Vertices\", " +
                                 std::to_string(w.size()) + " given.");
    weights = w;
    numVertices = static_cast<uint16_t>(weights.size());
    numBytes = static_cast<uint32_t>(numVertices) + 2;
}

// Six floats by type, walked as one field.
template <class A> void BSBound::Fields(A& a) { a.field("Unknown Floats", unknownFloats); }
VORNIK_BLOCK_IMPL(BSBound)

template <class A> void BSFurnitureMarker::Fields(A& a) {
    a.count("Num Positions", numPositions, positions);
    // Each position goes through its own Fields, which lists the offset, the orientation and the
    // two references.
    a.array("Positions", positions);
}
VORNIK_BLOCK_IMPL(BSFurnitureMarker)

void BSFurnitureMarker::SetPositions(const std::vector<FurniturePosition>& p) {
    positions = p;
    numPositions = static_cast<uint32_t>(positions.size());
}

} // namespace Vornik
