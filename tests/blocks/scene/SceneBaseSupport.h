// Byte fixtures for named blocks, scene objects and nodes, and the
// read-resolve-write check of one block against a block list.
#pragma once

#include "core/NiObject.h"
#include "core/Stream.h"
#include "support/ByteBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace SceneBaseTest {

using Vornik::FileVersion;
using Vornik::V;
using VornikTest::Bytes;

constexpr uint32_t kNone = 0xFFFFFFFF;
// An index that the next block of a file would have pushed; it must stay.
constexpr uint32_t kNextBlocksLink = 0xABCD;

inline Bytes& Bool(Bytes& b, FileVersion v, bool value) {
    return v <= V(4, 1, 0, 1) ? b.u32(value ? 1 : 0) : b.u8(value ? 1 : 0);
}

struct Net {
    std::string name = "obj";
    uint32_t extra = kNone;     // chain head, files up to 4.2.2.0
    std::vector<uint32_t> list; // files from 10.0.1.0
    uint32_t controller = kNone;
};

inline Bytes& PutNet(Bytes& b, FileVersion v, const Net& n) {
    b.str(n.name);
    if (v <= V(4, 2, 2, 0)) b.u32(n.extra);
    if (v >= V(10, 0, 1, 0)) {
        b.u32(static_cast<uint32_t>(n.list.size()));
        for (uint32_t i : n.list)
            b.u32(i);
    }
    return b.u32(n.controller);
}

inline size_t NetLinks(FileVersion v, const Net& n) {
    return (v <= V(4, 2, 2, 0) ? 1 : 0) + (v >= V(10, 0, 1, 0) ? n.list.size() : 0) + 1;
}

struct Av {
    uint16_t flags = 0x000E;
    std::vector<uint32_t> properties;
    bool hasBox = false;
    uint32_t collisionData = kNone;
    uint32_t collisionObject = kNone;
};

// Distinct values everywhere, so that a field read in the wrong place shows.
inline Bytes& PutAv(Bytes& b, FileVersion v, const Av& a) {
    b.u16(a.flags);
    b.f32(1.5f).f32(-2.0f).f32(3.25f);
    b.f32(0).f32(1).f32(0).f32(-1).f32(0).f32(0).f32(0).f32(0).f32(1);
    b.f32(0.5f);
    if (v <= V(4, 2, 2, 0)) b.f32(4).f32(5).f32(6);
    b.u32(static_cast<uint32_t>(a.properties.size()));
    for (uint32_t i : a.properties)
        b.u32(i);
    if (v <= V(4, 2, 2, 0)) {
        Bool(b, v, a.hasBox);
        if (a.hasBox) {
            b.u32(7).f32(8).f32(9).f32(10);
            b.f32(1).f32(0).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0).f32(1);
            b.f32(11).f32(12).f32(13);
        }
    }
    if (v >= V(10, 0, 1, 0) && v <= V(10, 2, 0, 0)) b.u32(a.collisionData);
    if (v >= V(20, 0, 0, 4)) b.u32(a.collisionObject);
    return b;
}

inline size_t AvLinks(FileVersion v, const Av& a) {
    return a.properties.size() + ((v >= V(10, 0, 1, 0) && v <= V(10, 2, 0, 0)) ? 1 : 0) +
           (v >= V(20, 0, 0, 4) ? 1 : 0);
}

inline Bytes& PutNode(Bytes& b, const std::vector<uint32_t>& children,
                      const std::vector<uint32_t>& effects) {
    b.u32(static_cast<uint32_t>(children.size()));
    for (uint32_t i : children)
        b.u32(i);
    b.u32(static_cast<uint32_t>(effects.size()));
    for (uint32_t i : effects)
        b.u32(i);
    return b;
}

inline Bytes& PutExtra(Bytes& b, FileVersion v, const std::string& name, uint32_t next) {
    if (v >= V(10, 0, 1, 0)) b.str(name);
    if (v <= V(4, 2, 2, 0)) b.u32(next);
    return b;
}

inline Vornik::LinkMap MapOf(const Vornik::ObjectList& objects) {
    Vornik::LinkMap map;
    for (uint32_t i = 0; i < objects.size(); ++i)
        map[objects[i]] = i;
    return map;
}

// Reads `block` from `bytes` (which it must use up), checks the indices it
// pushed, resolves them against `objects` and writes it back.
inline void ReadResolveWrite(Vornik::NiObject& block, const std::string& bytes, FileVersion v,
                             const Vornik::ObjectList& objects, size_t pushed) {
    Vornik::InStream in(bytes);
    Vornik::LinkStack links;
    block.Read(in, links, v, 0);
    EXPECT_TRUE(in.AtEnd()) << in.Remaining() << " bytes left unread";
    EXPECT_EQ(links.size(), pushed);
    links.push_back(kNextBlocksLink);
    block.ResolveLinks(objects, links, v, 0);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links.front(), kNextBlocksLink);
    Vornik::OutStream out;
    block.Write(out, MapOf(objects), v, 0);
    EXPECT_EQ(out.str(), bytes);
}

inline std::string Written(Vornik::NiObject& block, FileVersion v,
                           const Vornik::ObjectList& objects = {}) {
    Vornik::OutStream out;
    block.Write(out, MapOf(objects), v, 0);
    return out.str();
}

inline Vornik::LinkStack ReadFrom(Vornik::NiObject& block, const std::string& bytes,
                                  FileVersion v) {
    Vornik::InStream in(bytes);
    Vornik::LinkStack links;
    block.Read(in, links, v, 0);
    EXPECT_TRUE(in.AtEnd()) << in.Remaining() << " bytes left unread";
    return links;
}

inline std::string Addr(const void* p) {
    std::ostringstream os;
    os << p;
    return os.str();
}

// A block of class T that counts its release, for the release tests.
inline int gBlocksReleased = 0;
template <class T> struct Counted : T {
    ~Counted() override { ++gBlocksReleased; }
};

inline const char* const kCastError = "Link could not be cast to required type during file read. "
                                      "This NIF file may be invalid or improperly understood.";

} // namespace SceneBaseTest
