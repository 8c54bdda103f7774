// The block list the collision cases link into, and byte helpers for the
// long runs of numbers the physics blocks hold.
#pragma once

#include "blocks/scene/EffectTestSupport.h"
#include "core/Registry.h"

#include <string>
#include <vector>

namespace CollisionTest {

using Vornik::BlockRef;
using Vornik::NiObject;
using Vornik::ObjectList;
using VornikTest::Bytes;

// Entry 0 stands for the block under test and is never linked to.
enum : uint32_t {
    kBody = 1,   // bhkRigidBody
    kBox,        // bhkBoxShape
    kRagdoll,    // bhkRagdollConstraint
    kNode,       // NiNode
    kStrips,     // NiTriStripsData
    kPacked,     // hkPackedNiTriStripsData
    kTransform,  // bhkTransformShape
    kSpring,     // bhkStiffSpringConstraint
    kController, // bhkBlendController
    kBodyT,      // bhkRigidBodyT
    kCount
};

inline ObjectList Objects() {
    const char* names[kCount] = {"NiNode",
                                 "bhkRigidBody",
                                 "bhkBoxShape",
                                 "bhkRagdollConstraint",
                                 "NiNode",
                                 "NiTriStripsData",
                                 "hkPackedNiTriStripsData",
                                 "bhkTransformShape",
                                 "bhkStiffSpringConstraint",
                                 "bhkBlendController",
                                 "bhkRigidBodyT"};
    ObjectList objects;
    for (const char* name : names) {
        objects.push_back(Vornik::CreateBlock(name));
        EXPECT_TRUE(objects.back()) << name << " is not registered";
    }
    return objects;
}

// n floats start, start + 1, ...: distinct values show a field read in the
// wrong place.
inline Bytes& Floats(Bytes& b, int n, float start) {
    for (int i = 0; i < n; ++i)
        b.f32(start + static_cast<float>(i));
    return b;
}

inline Bytes& Links(Bytes& b, const std::vector<uint32_t>& links) {
    b.u32(static_cast<uint32_t>(links.size()));
    for (uint32_t l : links)
        b.u32(l);
    return b;
}

struct RigidBodyBytes {
    uint32_t shape = kTransform;
    std::vector<uint32_t> constraints{kRagdoll, EffectTest::kNone, kSpring};
    uint32_t unknownInt6 = 6;
    uint32_t trailing = 0xDEADBEEF;
};

// The floats run 1, 2, 3, ... through the block, the shorts 100, 101, ...,
// the bytes 200 to 203.
inline Bytes RigidBody(const RigidBodyBytes& r) {
    Bytes b;
    b.u32(r.shape).u32(7);
    Floats(b, 5, 1);
    for (uint16_t s = 100; s < 104; ++s)
        b.u16(s);
    b.u32(8);
    for (uint16_t s = 104; s < 110; ++s)
        b.u16(s);
    Floats(b, 3 + 1 + 4 + 3 + 1 + 3 + 1 + 12 + 3 + 1 + 8, 6);
    b.u8(200).u8(201).u8(202).u8(203);
    b.u32(r.unknownInt6).u32(9).u32(10);
    Links(b, r.constraints);
    return b.u32(r.trailing);
}

inline std::vector<NiObject*> Owned(NiObject& block) {
    std::vector<NiObject*> out;
    for (const auto& r : block.OwnedLinks())
        out.push_back(r.Get());
    return out;
}

} // namespace CollisionTest
