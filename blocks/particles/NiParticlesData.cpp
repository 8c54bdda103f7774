#include "blocks/particles/NiParticlesData.h"

#include "blocks/scene/NiAVObject.h"
#include "core/BlockImpl.h"

#include <algorithm>

namespace Vornik {

// Every per-particle list holds one entry per vertex of the data part. A
// write refuses a list whose length differs from the vertex count it writes:
// such a file would not read back.

template <class A> void NiAutoNormalParticlesData::Fields(A& a) {
    a.until(V(4, 0, 0, 2), [&] { a.field("Num Particles", numParticles); });
    a.until(V(10, 0, 1, 0), [&] { a.field("Size", size); });
    a.until(V(4, 0, 0, 2), [&] { a.field("Num Active", numActive); });
    a.between(V(4, 1, 0, 12), V(10, 0, 1, 0), [&] { a.field("Unknown Short", unknownShort); });
    a.has("Has Sizes", hasSizes, sizes);
    a.when(hasSizes, [&] { a.array("Sizes", sizes, VertexCountField()); });
}

template <class A> void NiParticlesData::Fields(A& a) {
    a.since(V(10, 1, 0, 0), [&] {
        a.field("Num Active", numActive);
        a.has("Has Unknown Floats", hasUnknownFloats, unknownFloats);
        a.when(hasUnknownFloats,
               [&] { a.array("Unknown Floats", unknownFloats, VertexCountField()); });
    });
    // Files of 4.0.0.2 store the rotations only for rotating particles: plain
    // particle data ends before them there.
    const bool plain = TypeObject().SameAs(NiParticlesData::TYPE);
    a.ver([plain](FileVersion v, UserVersion) { return !(plain && v == V(4, 0, 0, 2)); },
          [&] {
              a.has("Has Rotations", hasRotations, rotations);
              a.when(hasRotations, [&] { a.array("Rotations", rotations, VertexCountField()); });
          });
    // Files of 20.0.0.4 with user version 0 end plain particle data with two
    // more bytes after the rotations. Every such file stores 0 in both; what
    // they mean is not known, so they are only carried. No file shows them
    // on the derived classes, which neither store nor list them.
    if (plain)
        a.ver([](FileVersion v, UserVersion u) { return v == V(20, 0, 0, 4) && u == 0; },
              [&] {
                  a.field("Trailing Byte 1", trailingByte1);
                  a.field("Trailing Byte 2", trailingByte2);
              });
}

template <class A> void NiParticleMeshesData::Fields(A& a) {
    a.link("Unknown Link 2", unknownLink2);
}

template <class A> void NiRotatingParticlesData::Fields(A&) {}

template <class A> void APSysData::Fields(A& a) {
    a.has("Has Unknown Floats 1", hasUnknownFloats1, unknownFloats1);
    a.when(hasUnknownFloats1,
           [&] { a.array("Unknown Floats 1", unknownFloats1, VertexCountField()); });
    a.field("Unknown Short 3", unknownShort3);
    a.has("Has Unknown Floats 2", hasUnknownFloats2, unknownFloats2);
    a.when(hasUnknownFloats2,
           [&] { a.array("Unknown Floats 2", unknownFloats2, VertexCountField()); });
    a.field("Unknown Byte 1", unknownByte1);
}

// A list of rows is an array of arrays: its lines sit two levels below the
// fields around it.
template <class A> void NiPSysData::Fields(A& a) {
    a.until(V(10, 2, 0, 0), [&] {
        a.indent([&] { a.padded("Unknown Floats 4", unknownFloats4, VertexCountField()); });
    });
    a.since(V(20, 0, 0, 4), [&] {
        // It chooses which rows follow: a block that holds the wider rows says so.
        a.has("Unknown Bool 1", unknownBool1, unknownBytes);
        a.when(unknownBool1, [&] {
            a.indent([&] { a.padded("Unknown Bytes", unknownBytes, VertexCountField()); });
        });
        a.when(!unknownBool1, [&] {
            a.indent([&] { a.padded("Unknown Bytes Alt", unknownBytesAlt, VertexCountField()); });
        });
        a.field("Unknown Byte 3", unknownByte3);
        a.has("Unknown Bool 2", unknownBool2, unknownBytes2);
        a.when(unknownBool2, [&] {
            a.indent([&] { a.array("Unknown Bytes 2", unknownBytes2, VertexCountField()); });
        });
    });
    a.field("Unknown Int 1", unknownInt1);
}

VORNIK_BLOCK_TYPE(NiAutoNormalParticlesData)
VORNIK_BLOCK_READ(NiAutoNormalParticlesData)
VORNIK_BLOCK_RESOLVE(NiAutoNormalParticlesData)
VORNIK_BLOCK_ASTEXT(NiAutoNormalParticlesData)
VORNIK_BLOCK_OWNED(NiAutoNormalParticlesData)

// Real files count at least the particles the data holds (some more, up to
// what the system may emit); a block read from a version without the count
// holds none, and is written with its vertex count.
void NiAutoNormalParticlesData::Write(OutStream& out, const LinkMap& links, FileVersion version,
                                      UserVersion user) {
    if (version <= V(4, 0, 0, 2)) numParticles = std::max(numParticles, VertexCountField());
    BlockAccess::Write(*this, out, links, version, user);
}
VORNIK_BLOCK_IMPL(NiParticlesData)
VORNIK_BLOCK_IMPL(NiParticleMeshesData)
VORNIK_BLOCK_IMPL(NiRotatingParticlesData)
VORNIK_BLOCK_IMPL(APSysData)
VORNIK_BLOCK_IMPL(NiPSysData)


NiAutoNormalParticlesData::NiAutoNormalParticlesData() = default;
NiAutoNormalParticlesData::~NiAutoNormalParticlesData() = default;
NiParticlesData::NiParticlesData() = default;
NiParticlesData::~NiParticlesData() = default;
NiParticleMeshesData::NiParticleMeshesData() = default;
NiParticleMeshesData::~NiParticleMeshesData() = default;
APSysData::APSysData() = default;
APSysData::~APSysData() = default;
NiPSysData::NiPSysData() = default;
NiPSysData::~NiPSysData() = default;

BlockRef<NiAVObject> NiParticleMeshesData::GetUnknownLink2() const { return unknownLink2; }
void NiParticleMeshesData::SetUnknownLink2(const BlockRef<NiAVObject>& l) { unknownLink2 = l; }

} // namespace Vornik
