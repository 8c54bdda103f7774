/*
 * Lays out the shapes built from other shapes or from triangle data, each variable list as a count
 * followed by its entries. Shapes that hold other shapes hand those references to ReleaseBounded
 * when destroyed. The strips shape is filled from code in two steps, first the number of entries
 * and then each entry by index.
 */
#include "blocks/collision/ShapeCollections.h"

#include "blocks/scene/BoundedRelease.h"
#include "blocks/scene/NiTriStripsData.h"
#include "core/BlockImpl.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace Vornik {

template <class A> void AbhkShapeCollection::Fields(A&) {}

template <class A> void bhkListShape::Fields(A& a) {
    a.count("Num Sub Shapes", numSubShapes, subShapes);
    a.array("Sub Shapes", subShapes);
    a.field("Material", material);
    a.field("Unknown Floats", unknownFloats);
    // This second counted list follows the fixed floats, so its position in the file moves with
    // the number of sub-shapes.
    a.count("Num Unknown Ints", numUnknownInts, unknownInts);
    a.array("Unknown Ints", unknownInts);
}

template <class A> void bhkMoppBvTreeShape::Fields(A& a) {
    a.link("Shape", shape);
    a.field("Material", material);
    a.field("Unknown Bytes 1", unknownBytes1);
    a.field("Unknown Float", unknownFloat);
    a.count("Num Unknown Bytes 2", numUnknownBytes2, unknownBytes2);
    a.array("Unknown Bytes 2", unknownBytes2);
    a.field("Unknown Vector", unknownVector);
    a.field("Unknown Float 2", unknownFloat2);
}

template <class A> void bhkNiTriStripsShape::Fields(A& a) {
    a.field("Unknown Float 1", unknownFloat1);
    a.field("Unknown Int 1", unknownInt1);
    a.field("Unknown Ints 1", unknownInts1);
    a.field("Unknown Int 2", unknownInt2);
    a.field("Scale", scale);
    a.field("Unknown Int 3", unknownInt3);
    a.count("Num Strips Data", numStripsData, stripsData);
    a.array("Strips Data", stripsData);
    a.count("Num Unknown Ints 2", numUnknownInts2, unknownInts2);
    a.array("Unknown Ints 2", unknownInts2);
}

template <class A> void bhkPackedNiTriStripsShape::Fields(A& a) {
    // The count stays outside the indent below; only the rows go a level deeper.
    a.count("Num Subparts", numSubparts, subparts);
    // Rows of three values: their lines stand one level deeper than a list's.
    a.indent([&] { a.array("Subparts", subparts); });
    a.field("Unknown Floats", unknownFloats);
    a.field("Scale", scale);
    a.field("Unknown Floats 2", unknownFloats2);
    a.link("Data", data);
}

template <class A> void hkPackedNiTriStripsData::Fields(A& a) {
    a.count("Num Triangles", numTriangles, triangles);
    a.array("Triangles", triangles);
    a.count("Num Vertices", numVertices, vertices);
    a.array("Vertices", vertices);
}

VORNIK_BLOCK_IMPL(AbhkShapeCollection)
VORNIK_BLOCK_IMPL(bhkListShape)
VORNIK_BLOCK_IMPL(bhkMoppBvTreeShape)
VORNIK_BLOCK_IMPL(bhkNiTriStripsShape)
VORNIK_BLOCK_IMPL(bhkPackedNiTriStripsShape)
VORNIK_BLOCK_IMPL(hkPackedNiTriStripsData)


// Shapes nest as deep as a file likes; their release stays flat.
bhkListShape::~bhkListShape() { ReleaseBounded(subShapes); }

bhkMoppBvTreeShape::~bhkMoppBvTreeShape() {
    std::vector<BlockRef<bhkShape>> owned;
    // ReleaseBounded takes a list, so the single child is moved into one. A copy would leave the
    // member with a reference that is dropped outside the bounded release.
    owned.push_back(std::move(shape));
    ReleaseBounded(owned);
}

// Starts at a scale of one on each axis; the other defaults stand at the members in the header.
bhkNiTriStripsShape::bhkNiTriStripsShape() : scale(1.0f, 1.0f, 1.0f) {}
bhkNiTriStripsShape::~bhkNiTriStripsShape() = default;

// Sets count and list length together, so they agree afterwards. Call it before SetStripsData,
// which fills existing slots and does not grow the list. Going from 3 to 1 keeps entry 0 and drops
// entries 1 and 2.
void bhkNiTriStripsShape::SetStripsDataCount(uint32_t count) {
    numStripsData = count;
    stripsData.resize(count);
}

void bhkNiTriStripsShape::SetStripsData(uint32_t index, const BlockRef<NiTriStripsData>& d) {
    // With a count of 2, indices 0 and 1 pass and 2 throws; an empty list refuses index 0 as well.
    // The check comes before the write, so a refused call changes nothing.
    if (index >= stripsData.size())
        throw std::runtime_error("Strips data index " + std::to_string(index) +
                                 " is out of range: the shape holds " +
                                 std::to_string(stripsData.size()) + " entries.");
    stripsData[index] = d;
}

// No bounded release here: the one link is typed to hkPackedNiTriStripsData, which declares no
// links of its own, so shapes cannot nest through it.
bhkPackedNiTriStripsShape::~bhkPackedNiTriStripsShape() = default;

} // namespace Vornik
