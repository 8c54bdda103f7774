/*
 * Lays out the mesh particle data block and gives access to its links. One Fields template names
 * the fields in file order, with version gates choosing which a file holds. The accessors below
 * work on the same members, so a link set for a version whose gate excludes it is not listed by
 * Fields.
 */
#include "blocks/particles/NiParticlesData.h"

#include "blocks/particles/PSysModifiers.h"
#include "blocks/scene/NiNode.h"
#include "core/BlockImpl.h"

namespace Vornik {

// The rows are arrays of arrays: their lines sit two levels below the fields
// around them.
template <class A> void NiMeshPSysData::Fields(A& a) {
    a.since(V(20, 0, 0, 5), [&] { a.field("Unknown Byte 11", unknownByte11); });
    a.until(V(20, 0, 0, 4), [&] {
        a.indent([&] { a.padded("Unknown Floats 3", unknownFloats3, VertexCountField()); });
        a.indent([&] { a.padded("Unknown Floats 4", unknownFloats4, VertexCountField()); });
    });
    a.since(V(20, 0, 0, 5), [&] {
        a.indent([&] { a.padded("Unknown Floats 5", unknownFloats5, VertexCountField()); });
    });
    a.field("Unknown Int 1", unknownInt1);
    a.until(V(20, 0, 0, 4), [&] { a.link("Modifier", modifier); });
    a.between(V(10, 2, 0, 0), V(20, 0, 0, 4), [&] {
        a.field("Unknown Byte 2", unknownByte2);
        a.count("Num Unknown Links", numUnknownLinks, unknownLinks);
        a.array("Unknown Links", unknownLinks);
    });
    a.since(V(20, 0, 0, 5), [&] {
        a.field("Unknown Short 4", unknownShort4);
        a.field("Unknown Int 2", unknownInt2);
        a.field("Unknown Byte 12", unknownByte12);
        a.field("Unknown Int 3", unknownInt3);
        a.field("Unknown Int 4", unknownInt4);
    });
    a.since(V(10, 2, 0, 0), [&] { a.link("Unknown Link 2", unknownLink2); });
}

VORNIK_BLOCK_IMPL(NiMeshPSysData)

NiMeshPSysData::NiMeshPSysData() = default;
NiMeshPSysData::~NiMeshPSysData() = default;

BlockRef<NiPSysModifier> NiMeshPSysData::GetModifier() const { return modifier; }
void NiMeshPSysData::SetModifier(const BlockRef<NiPSysModifier>& m) { modifier = m; }
// Returns a copy of the list; changes to it reach the block only through SetUnknownLinks.
std::vector<BlockRef<NiPSysModifier>> NiMeshPSysData::GetUnknownLinks() const {
    return unknownLinks;
}
// Leaves numUnknownLinks untouched; Fields pairs it with the list.
void NiMeshPSysData::SetUnknownLinks(const std::vector<BlockRef<NiPSysModifier>>& l) {
    unknownLinks = l;
}
BlockRef<NiNode> NiMeshPSysData::GetUnknownLink2() const { return unknownLink2; }
void NiMeshPSysData::SetUnknownLink2(const BlockRef<NiNode>& n) { unknownLink2 = n; }

} // namespace Vornik
