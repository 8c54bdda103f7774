// Byte fixtures of the triangle-geometry parts that the particle nodes and
// their data are read after.
#pragma once

#include "blocks/scene/EffectTestSupport.h"

#include <string>

namespace ParticleTest {

using namespace EffectTest;

// A geometry node with the given data link, no skin and no shader.
inline Bytes GeomBytes(FileVersion v, const std::string& name, uint32_t data) {
    Bytes b = AVBytes(v, name);
    b.u32(data).u32(kNone);
    if (v >= V(10, 0, 1, 0)) Bool(b, v, false);
    return b;
}
inline size_t GeomLinks(FileVersion v) { return AVLinks(v) + 2; }

// Geometry data with `n` vertices (stored when `withVertices`), no normals,
// colours or texture coordinates; vertex i is (i, i + 1, i + 2).
inline Bytes GeomDataBytes(FileVersion v, uint16_t n, bool withVertices = true) {
    Bytes b;
    if (v >= V(10, 2, 0, 0)) b.str("Sparks");
    b.u16(n);
    if (v >= V(10, 1, 0, 0)) b.u16(7);
    Bool(b, v, withVertices);
    if (withVertices)
        for (uint16_t i = 0; i < n; ++i)
            b.f32(i).f32(i + 1.0f).f32(i + 2.0f);
    if (v >= V(10, 0, 1, 0)) b.u8(0).u8(0);
    Bool(b, v, false);
    b.f32(0.5f).f32(1.5f).f32(2.5f).f32(9.0f);
    Bool(b, v, false);
    if (v <= V(4, 2, 2, 0)) b.u16(0);
    if (v <= V(4, 0, 0, 2)) Bool(b, v, false);
    if (v >= V(10, 0, 1, 0)) b.u16(3);
    if (v >= V(20, 0, 0, 4)) b.u32(kNone);
    return b;
}
inline size_t GeomDataLinks(FileVersion v) { return v >= V(20, 0, 0, 4) ? 1 : 0; }

// Reads `block` from `bytes`, which it must use up, and binds its links.
inline void ReadResolve(Vornik::NiObject& block, const std::string& bytes, FileVersion v,
                        const Vornik::ObjectList& objects = {}) {
    Vornik::InStream in(bytes);
    Vornik::LinkStack links;
    block.Read(in, links, v, 0);
    EXPECT_TRUE(in.AtEnd()) << in.Remaining() << " bytes left unread";
    block.ResolveLinks(objects, links, v, 0);
    EXPECT_TRUE(links.empty());
}

// The listing of `block`'s parent part: a block of class P read from the
// bytes the parent part takes.
template <class P> std::string ParentListing(const std::string& bytes, FileVersion v) {
    P parent;
    Vornik::InStream in(bytes);
    Vornik::LinkStack links;
    parent.Read(in, links, v, 0);
    return parent.AsText(false);
}

inline const char* const kTruncation =
    "<Data Truncated. Use verbose mode to see complete listing.>\n";
inline const char* const kCastError = "Link could not be cast to required type during file read. "
                                      "This NIF file may be invalid or improperly understood.";

} // namespace ParticleTest
