// Byte fixtures of the parent parts that lights, cameras, LOD blocks,
// properties and array extra data are read after, and a round-trip check.
#pragma once

#include "core/NiObject.h"
#include "core/Registry.h"
#include "core/Stream.h"
#include "support/ByteBuilder.h"

#include <gtest/gtest.h>

#include <string>

namespace EffectTest {

using Vornik::FileVersion;
using Vornik::V;
using VornikTest::Bytes;

constexpr uint32_t kNone = 0xFFFFFFFF;
// An index a later block of the file would have pushed; it must stay.
constexpr uint32_t kNextBlocksLink = 0xABCD;

// The versioned boolean as files up to 4.1.0.1 and after it read it.
inline Bytes& Bool(Bytes& b, FileVersion v, bool value) {
    return v <= V(4, 1, 0, 1) ? b.u32(value ? 1 : 0) : b.u8(value ? 1 : 0);
}

// A named block with no extra data and no controller.
inline Bytes NETBytes(FileVersion v, const std::string& name) {
    Bytes b;
    b.str(name);
    if (v <= V(4, 2, 2, 0)) b.u32(kNone);
    if (v >= V(10, 0, 1, 0)) b.u32(0);
    b.u32(kNone);
    return b;
}
inline size_t NETLinks(FileVersion v) { return v <= V(4, 2, 2, 0) ? 2 : 1; }

// A scene object at the identity transform, flags 4, no properties, no
// bounding box and no collision links.
inline Bytes AVBytes(FileVersion v, const std::string& name) {
    Bytes b = NETBytes(v, name);
    b.u16(4);
    b.f32(0).f32(0).f32(0);
    b.f32(1).f32(0).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0).f32(1);
    b.f32(1);
    if (v <= V(4, 2, 2, 0)) b.f32(0).f32(0).f32(0);
    b.u32(0);
    if (v <= V(4, 2, 2, 0)) Bool(b, v, false);
    if (v >= V(10, 0, 1, 0) && v <= V(10, 2, 0, 0)) b.u32(kNone);
    if (v >= V(20, 0, 0, 4)) b.u32(kNone);
    return b;
}
inline size_t AVLinks(FileVersion v) {
    return NETLinks(v) + ((v >= V(10, 0, 1, 0) && v <= V(10, 2, 0, 0)) ? 1 : 0) +
           (v >= V(20, 0, 0, 4) ? 1 : 0);
}

// A node without children and effects.
inline Bytes NodeBytes(FileVersion v, const std::string& name) {
    Bytes b = AVBytes(v, name);
    b.u32(0).u32(0);
    return b;
}

// The extra-data header: a name in newer files, an empty next link in older.
inline Bytes ExtraBytes(FileVersion v, const std::string& name) {
    Bytes b;
    if (v >= V(10, 0, 1, 0)) b.str(name);
    if (v <= V(4, 2, 2, 0)) b.u32(kNone);
    return b;
}
inline size_t ExtraLinks(FileVersion v) { return v <= V(4, 2, 2, 0) ? 1 : 0; }

inline Vornik::LinkMap MapOf(const Vornik::ObjectList& objects) {
    Vornik::LinkMap map;
    for (uint32_t i = 0; i < objects.size(); ++i)
        map[objects[i]] = i;
    return map;
}

// Creates the block by its class name, reads it from `bytes` (which it must
// use up) at version `v` and user version `user`, checks that it pushed
// `pushed` link indices and that resolving takes exactly those, and writes it
// back expecting the same bytes.
inline Vornik::BlockRef<Vornik::NiObject> RoundTrip(const std::string& className,
                                                    const std::string& bytes, FileVersion v,
                                                    const Vornik::ObjectList& objects,
                                                    size_t pushed, Vornik::UserVersion user = 0) {
    Vornik::BlockRef<Vornik::NiObject> block = Vornik::CreateBlock(className);
    if (!block) {
        ADD_FAILURE() << className << " is not registered";
        return block;
    }
    EXPECT_EQ(block->TypeObject().Name(), className);
    Vornik::InStream in(bytes);
    Vornik::LinkStack links;
    block->Read(in, links, v, user);
    EXPECT_TRUE(in.AtEnd()) << in.Remaining() << " bytes left unread";
    EXPECT_EQ(links.size(), pushed);
    links.push_back(kNextBlocksLink);
    block->ResolveLinks(objects, links, v, user);
    EXPECT_EQ(links.size(), 1u);
    if (!links.empty()) {
        EXPECT_EQ(links.front(), kNextBlocksLink);
    }
    Vornik::OutStream out;
    block->Write(out, MapOf(objects), v, user);
    EXPECT_EQ(out.str(), bytes);
    return block;
}

inline std::string Written(Vornik::NiObject& block, FileVersion v,
                           const Vornik::ObjectList& objects = {}) {
    Vornik::OutStream out;
    block.Write(out, MapOf(objects), v, 0);
    return out.str();
}

// Whether the block takes exactly `bytes` when read strictly, as other
// readers read it: every flag that announces data gating it.
inline bool ReadsStrictly(Vornik::NiObject& block, const std::string& bytes, FileVersion v) {
    Vornik::InStream in(bytes);
    in.SetStrict(true);
    Vornik::LinkStack links;
    try {
        block.Read(in, links, v, 0);
    } catch (const std::runtime_error&) {
        return false;
    }
    return in.AtEnd();
}

inline std::string Addr(const void* p) {
    std::ostringstream os;
    os << p;
    return os.str();
}

} // namespace EffectTest
