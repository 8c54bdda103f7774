// Every collision class: bytes -> Read -> ResolveLinks -> Write gives the
// same bytes at any file version, taking exactly the link indices it pushed
// and owning exactly the blocks its owning links name.
#include "CollisionTestSupport.h"

#include "blocks/collision/CollisionObjects.h"
#include "blocks/collision/Constraints.h"
#include "blocks/collision/ConvexShapes.h"
#include "blocks/collision/ShapeCollections.h"
#include "blocks/collision/bhkRigidBody.h"

#include <gtest/gtest.h>

using namespace Vornik;
using namespace CollisionTest;
using EffectTest::kNone;

namespace {

// Pairs the bytes of each collision block with what reading them must yield, then runs every pair
// at three file versions. Cases() builds the table afresh, and the first test hands each entry to
// EffectTest::RoundTrip together with the shared object list, then compares the owned blocks.
// Indices in the bytes and in the owned list both refer to Objects(), so the two must be changed
// together. Values differ within a block where possible, so that swapped fields do not write back
// the same bytes. The second test does the same for RootCollisionNode and compares it with its
// base class.
struct Case {
    std::string name;
    Bytes bytes;
    // Counts every link index in the bytes, with empty and weak links included. It can therefore
    // exceed the owned count: a default rigid body pushes 4, one for its shape and three for its
    // constraints, but owns 3 blocks because one constraint is empty.
    size_t pushed;
    std::vector<uint32_t> owned; // indices into Objects(), in OwnedLinks order
    size_t size = 0;             // the block's size in bytes where it is fixed, else 0
};

// Adds up to 32 bytes: two 4-byte values, four shorts and four floats.
Bytes Box() {
    Bytes b;
    b.u32(3).f32(0.5f).u16(1).u16(2).u16(3).u16(4).f32(1).f32(2).f32(3).f32(-4);
    return b;
}

// The start shared by the constraint cases: the body count, the body indices and the priority.
// With two bodies that makes 16 bytes.
Bytes ConstraintHead(const std::vector<uint32_t>& bodies, uint32_t priority = 1) {
    Bytes b;
    Links(b, bodies);
    return b.u32(priority);
}

// Owned lists follow the order in which the blocks' links are reported, the shape before the
// constraints for instance, because they are later compared as ordered vectors.
std::vector<Case> Cases() {
    std::vector<Case> cases;
    {
        RigidBodyBytes r;
        cases.push_back({"bhkRigidBody", RigidBody(r), 4, {kTransform, kRagdoll, kSpring}});
        cases.push_back({"bhkRigidBodyT", RigidBody(r), 4, {kTransform, kRagdoll, kSpring}});
        // A body as the shape of a body; no constraints: the last four bytes
        // follow the count at once.
        r.shape = kBodyT;
        r.constraints.clear();
        cases.push_back({"bhkRigidBody", RigidBody(r), 1, {kBodyT}});
    }
    {
        Bytes b;
        b.u32(kNone).u32(2);
        Floats(b, 7 + 15 + 1, 1);
        // Two integers and 23 floats give 100 bytes. The empty shape link still pushes an index
        // but adds nothing to the owned list.
        cases.push_back({"bhkSimpleShapePhantom", b, 1, {}, 8 + 23 * 4});
    }
    cases.push_back({"bhkBoxShape", Box(), 0, {}, 32});
    {
        Bytes b;
        b.u32(4).f32(0.25f).u16(5).u16(6).u16(7).u16(8);
        Floats(b, 3 + 1 + 3 + 1, 1);
        cases.push_back({"bhkCapsuleShape", b, 0, {}, 48});
    }
    {
        Bytes b;
        b.u32(5).f32(2.5f);
        cases.push_back({"bhkSphereShape", b, 0, {}, 8});
    }
    {
        Bytes b;
        b.u32(6).f32(1).f32(2).f32(3).u32(2); // eight floats whatever the number says
        Floats(b, 8, 10);
        cases.push_back({"bhkMultiSphereShape", b, 0, {}, 4 + 12 + 4 + 32});
    }
    {
        Bytes b;
        b.u32(7);
        // Both counts are in vectors of four floats: 3 brings 12 floats and 2 brings 8. The second
        // case has both counts at zero, which leaves 4 + 28 + 4 + 4 = 40 bytes.
        Floats(b, 7, 1).u32(3);
        Floats(b, 12, 10).u32(2);
        Floats(b, 8, 30);
        cases.push_back({"bhkConvexVerticesShape", b, 0, {}});
        Bytes empty;
        empty.u32(0);
        Floats(empty, 7, 1).u32(0).u32(0);
        cases.push_back({"bhkConvexVerticesShape", empty, 0, {}, 40});
    }
    for (const char* name : {"bhkTransformShape", "bhkConvexTransformShape"}) {
        Bytes b;
        b.u32(kBody).u32(9).f32(1).f32(2).f32(3);
        Floats(b, 16, 4);
        cases.push_back({name, b, 1, {kBody}, 8 + 12 + 64});
    }
    {
        Bytes b;
        Links(b, {kBody, kTransform, kBox, kNone}).u32(11);
        Floats(b, 6, 1);
        // Written with the same helper as the sub shapes, but these are plain numbers behind a
        // count. Only the four sub shapes push links, so the expected count stays 4.
        Links(b, {1, 2});
        cases.push_back({"bhkListShape", b, 4, {kBody, kTransform, kBox}});
        Bytes empty;
        empty.u32(0).u32(0);
        Floats(empty, 6, 1).u32(0);
        cases.push_back({"bhkListShape", empty, 0, {}, 36});
    }
    {
        Bytes b;
        b.u32(kBox).u32(12);
        // Writes eight distinct bytes, 250 down to 243. Five more follow the count further on, an
        // odd number that leaves the last four floats off a 4-byte boundary.
        for (uint8_t i = 250; i > 242; --i)
            b.u8(i);
        b.f32(0.5f).u32(5).u8(1).u8(2).u8(3).u8(4).u8(5).f32(1).f32(2).f32(3).f32(4);
        cases.push_back({"bhkMoppBvTreeShape", b, 1, {kBox}});
    }
    {
        Bytes b;
        b.u32(13).f32(0.75f).u32(14).u32(15).u32(16).u32(17).u32(18).u32(19);
        b.f32(2).f32(3).f32(4).u32(20);
        Links(b, {kStrips, kNone});
        // The 21 is a plain number in a counted list and no link, so two pushed indices remain:
        // the strips and the empty entry.
        Links(b, {21});
        cases.push_back({"bhkNiTriStripsShape", b, 2, {kStrips}});
    }
    {
        Bytes b;
        b.u16(2).u32(1).u32(2).u32(3).u32(4).u32(5).u32(6);
        Floats(b, 9, 1).f32(2.5f);
        Floats(b, 3, 20).u32(kPacked);
        cases.push_back({"bhkPackedNiTriStripsShape", b, 1, {kPacked}});
        Bytes empty;
        empty.u16(0);
        Floats(empty, 9, 1).f32(1);
        Floats(empty, 3, 20).u32(kNone);
        // With no subparts the block is 2 + 36 + 4 + 12 + 4 = 58 bytes. The data link has no count
        // of its own, so it pushes one index even when empty.
        cases.push_back({"bhkPackedNiTriStripsShape", empty, 1, {}, 58});
    }
    {
        Bytes b;
        b.u32(2).u16(0).u16(1).u16(2).u16(99).f32(0).f32(0).f32(1);
        b.u16(2).u16(1).u16(0).u16(98).f32(0).f32(1).f32(0);
        b.u32(3);
        Floats(b, 9, 1);
        cases.push_back({"hkPackedNiTriStripsData", b, 0, {}});
        Bytes one;
        one.u32(1).u16(0).u16(1).u16(2).u16(7).f32(1).f32(0).f32(0).u32(0);
        cases.push_back({"hkPackedNiTriStripsData", one, 0, {}, 28});
    }
    {
        Bytes b = ConstraintHead({kBody, kBodyT});
        Floats(b, 6 * 4 + 6, 1);
        // A constraint holds its bodies weakly, so both push an index and neither is owned.
        cases.push_back({"bhkRagdollConstraint", b, 2, {}, 4 + 8 + 4 + 96 + 24});
    }
    {
        Bytes b = ConstraintHead({kBody, kNone}, 3);
        Floats(b, 20, 1);
        cases.push_back({"bhkHingeConstraint", b, 2, {}});
    }
    {
        Bytes b = ConstraintHead({kBody});
        Floats(b, 7 * 4 + 3, 1);
        cases.push_back({"bhkLimitedHingeConstraint", b, 1, {}});
    }
    // The type picks the record: 7 ragdoll values, 2 limited-hinge values,
    // anything else none.
    for (uint32_t type : {7u, 2u, 5u}) {
        Bytes b = ConstraintHead({kBody, kBodyT}, 2);
        b.u32(type).u32(33).u32(kNode).u32(kBox).u32(34);
        if (type == 7) Floats(b, 6 * 4 + 6, 1);
        if (type == 2) Floats(b, 7 * 4 + 3, 1);
        b.f32(0.5f).f32(0.25f);
        // Two bodies and two further links make four pushes for each type; only the further links
        // are owned. The type changes the float count alone.
        cases.push_back({"bhkMalleableConstraint", b, 4, {kNode, kBox}});
    }
    {
        Bytes b = ConstraintHead({kBody, kBodyT});
        Floats(b, 8 * 4 + 3, 1);
        cases.push_back({"bhkPrismaticConstraint", b, 2, {}});
    }
    {
        Bytes b = ConstraintHead({kBodyT, kBody});
        Floats(b, 9, 1);
        cases.push_back({"bhkStiffSpringConstraint", b, 2, {}});
    }
    for (const char* name : {"bhkCollisionObject", "bhkSPCollisionObject"}) {
        Bytes b;
        b.u32(kNode).u16(0xBEEF).u32(kBody);
        cases.push_back({name, b, 2, {kBody}, 10});
    }
    {
        Bytes b;
        b.u32(kNode).u16(3).u32(kBodyT).f32(0.5f).f32(1.5f);
        cases.push_back({"bhkBlendCollisionObject", b, 2, {kBodyT}, 18});
    }
    {
        Bytes b;
        b.u32(kController).u16(0x48).f32(1).f32(0.5f).f32(0).f32(2).u32(kNode).u32(0xC0FFEE);
        // The node is pushed as a link but not owned; only the next controller is. The sizes add
        // up as 4 + 2 + 16 + 4 + 4 = 30.
        cases.push_back({"bhkBlendController", b, 2, {kController}, 30});
    }
    return cases;
}

// The collision blocks have no version conditions: one layout everywhere.
TEST(CollisionRoundTrip, EveryClassInEveryVersion) {
    for (FileVersion v : {V(4, 0, 0, 2), V(10, 0, 1, 0), V(20, 0, 0, 5)}) {
        for (const Case& c : Cases()) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << std::hex << v);
            if (c.size) {
                // Checks the hand-written bytes themselves before any class reads them, so a slip
                // in the table is not mistaken for a layout error.
                EXPECT_EQ(c.bytes.size(), c.size);
            }
            // Every case gets new objects, so that links set while resolving one block cannot
            // carry over into the next.
            const ObjectList objects = Objects();
            BlockRef<NiObject> block;
            // An exception is recorded and the loop goes on, so one failing class does not hide
            // the results of those after it.
            try {
                block = EffectTest::RoundTrip(c.name, c.bytes, v, objects, c.pushed);
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
                continue;
            }
            if (!block) continue;
            std::vector<NiObject*> expected;
            for (uint32_t i : c.owned)
                expected.push_back(objects[i].Get());
            EXPECT_EQ(Owned(*block), expected);
        }
    }
}

// A node in all but its class name, at each layout of a node: its child
// gets it as parent, and it lists exactly as a node does.
TEST(CollisionRoundTrip, RootCollisionNodeIsANode) {
    for (FileVersion v : {V(4, 0, 0, 2), V(10, 0, 1, 0), V(20, 0, 0, 5)}) {
        SCOPED_TRACE(testing::Message() << std::hex << v);
        Bytes b = EffectTest::AVBytes(v, "Collision");
        // The first list holds the single child, the second is empty. The one child is the 1 added
        // to the links that the common part pushes at this version.
        Links(b, {kNode});
        Links(b, {});
        const ObjectList objects = Objects();
        BlockRef<NiObject> block =
            EffectTest::RoundTrip("RootCollisionNode", b, v, objects, EffectTest::AVLinks(v) + 1);
        BlockRef<NiNode> node = CastBlock<NiNode>(block);
        ASSERT_TRUE(node);
        EXPECT_EQ(block->IdText(),
                  EffectTest::Addr(block.Get()) + "(RootCollisionNode) {Collision}");
        EXPECT_EQ(AsBlock<NiNode>(objects[kNode])->GetParentPointer(), node.Get());
        EXPECT_EQ(Owned(*block), std::vector<NiObject*>{objects[kNode].Get()});
        // The qualified call bypasses virtual dispatch, so the block's own listing is compared
        // with the one NiNode itself would give for the same object.
        EXPECT_EQ(block->AsText(true), node->NiNode::AsText(true));
    }
}

} // namespace
