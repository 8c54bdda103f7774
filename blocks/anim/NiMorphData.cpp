#include "blocks/anim/NiMorphData.h"

#include "core/BlockImpl.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace Vornik {

// Files of 20.0.0.4 with user version 0 store the unknown int of 10.1.0.106
// files too, between the frame name and the vectors; those of user version
// 11 do not.
static bool HasUnknownInt(FileVersion v, UserVersion u) {
    return v == V(10, 1, 0, 106) || (v == V(20, 0, 0, 4) && u == 0);
}

template <class A> void Morph::Fields(A& a, const uint32_t& numVertices) {
    a.since(V(10, 1, 0, 106), [&] { a.field("Frame Name", frameName); });
    // Unlike a key track, the key type is stored even when there are no keys.
    a.until(V(10, 0, 1, 2), [&] {
        a.count("Num Morph Keys", numMorphKeys, morphKeys);
        a.field("Morph Interpolation", morphInterpolation);
        a.keys("Morph Keys", morphKeys, morphInterpolation);
    });
    a.ver(HasUnknownInt, [&] { a.field("Unknown Int", unknownInt); });
    a.array("Vectors", vectors, numVertices);
}

namespace {

// The fewest bytes one morph takes at this version; a morph with no vertices
// may take none at all.
uint64_t MinMorphSize(FileVersion v, uint32_t numVertices) {
    uint64_t size = 12ull * numVertices;
    if (v >= V(10, 1, 0, 106)) size += 4;
    if (v <= V(10, 0, 1, 2)) size += 8;
    if (v == V(10, 1, 0, 106)) size += 4;
    return size;
}

// The morph list is sized only once the vertex count is known, so that the
// morphs a file announces are checked against what they would take; morphs
// that take no bytes at all are bounded as every such entry is.
template <class A>
void SizeMorphs(A& a, std::vector<Morph>& morphs, uint32_t numMorphs, uint32_t numVertices) {
    if constexpr (std::is_same_v<A, ReadArchive>) {
        a.in.CheckElements(numMorphs, MinMorphSize(a.version, numVertices), sizeof(Morph),
                           "Morphs");
        morphs.clear();
        morphs.resize(numMorphs);
    } else {
        (void)a, (void)morphs, (void)numMorphs, (void)numVertices;
    }
}

} // namespace

template <class A> void NiMorphData::Fields(A& a) {
    a.field("Num Morphs", numMorphs);
    a.field("Num Vertices", numVertices);
    a.field("Unknown Byte", unknownByte);
    SizeMorphs(a, morphs, numMorphs, numVertices);
    a.indent([&] {
        for (auto& m : morphs)
            m.Fields(a, numVertices);
    });
}

VORNIK_BLOCK_TYPE(NiMorphData)
VORNIK_BLOCK_READ(NiMorphData)
VORNIK_BLOCK_RESOLVE(NiMorphData)
VORNIK_BLOCK_OWNED(NiMorphData)

// "Num Morphs" is no count(): the morphs are sized after the vertex count.
void NiMorphData::Write(OutStream& out, const LinkMap& links, FileVersion version,
                        UserVersion user) {
    numMorphs = static_cast<uint32_t>(morphs.size());
    BlockAccess::Write(*this, out, links, version, user);
}

std::string NiMorphData::AsText(bool verbose) {
    numMorphs = static_cast<uint32_t>(morphs.size());
    return BlockAccess::AsText(*this, verbose);
}

NiMorphData::NiMorphData() = default;
NiMorphData::~NiMorphData() = default;

void NiMorphData::SetVertexCount(uint32_t n) {
    numVertices = n;
    for (auto& m : morphs)
        m.vectors.resize(n);
}

void NiMorphData::SetMorphCount(uint32_t n) {
    const size_t old = morphs.size();
    morphs.resize(n);
    for (size_t i = old; i < morphs.size(); ++i)
        morphs[i].vectors.resize(numVertices);
}

const Morph& NiMorphData::At(uint32_t morph) const {
    if (morph >= morphs.size())
        throw std::runtime_error("Morph index " + std::to_string(morph) +
                                 " is out of range: this NiMorphData holds " +
                                 std::to_string(morphs.size()) + " morphs.");
    return morphs[morph];
}

Morph& NiMorphData::At(uint32_t morph) {
    return const_cast<Morph&>(static_cast<const NiMorphData&>(*this).At(morph));
}

KeyType NiMorphData::GetMorphKeyType(uint32_t morph) const { return At(morph).morphInterpolation; }

void NiMorphData::SetMorphKeyType(uint32_t morph, KeyType type) {
    At(morph).morphInterpolation = type;
}

std::vector<AnimKey<float>> NiMorphData::GetMorphKeys(uint32_t morph) const {
    return At(morph).morphKeys;
}

void NiMorphData::SetMorphKeys(uint32_t morph, const std::vector<AnimKey<float>>& keys) {
    At(morph).morphKeys = keys;
}

std::vector<Float3> NiMorphData::GetMorphVerts(uint32_t morph) const { return At(morph).vectors; }

void NiMorphData::SetMorphVerts(uint32_t morph, const std::vector<Float3>& vectors) {
    Morph& m = At(morph);
    if (vectors.size() != numVertices)
        throw std::runtime_error(
            "Input array size must equal Vertex Count.  Call SetVertexCount() to resize.");
    m.vectors = vectors;
}

} // namespace Vornik
