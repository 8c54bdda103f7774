// The refusals, defaults and accessors of the collision classes, and the
// shape of their class tree.
#include "CollisionTestSupport.h"

#include "blocks/collision/CollisionObjects.h"
#include "blocks/collision/Constraints.h"
#include "blocks/collision/ConvexShapes.h"
#include "blocks/collision/ShapeCollections.h"
#include "blocks/collision/bhkRigidBody.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using namespace Vornik;
using namespace CollisionTest;
using EffectTest::kNone;

namespace {

// Drives the collision classes to their limits with malformed bytes, out-of-range values and
// untouched new objects. Wrong link targets must pass Read and fail in ResolveLinks, whereas
// impossible counts must already fail in Read. Defaults and setters are checked on written bytes:
// the block is written, and U32At picks a word at an offset added up from the fields before it, so
// a change of layout means new offsets. The last tests compare the class tree with the registry
// and release a very deep chain of owners.
const char* const kCastError = "Link could not be cast to required type during file read. "
                               "This NIF file may be invalid or improperly understood.";

// Links declared to bhkShape take bodies; links to constraints, nodes and
// data blocks take nothing else.
TEST(CollisionRules, LinksOfTheWrongClassAreRefused) {
    struct Refusal {
        const char* what;
        const char* name;
        Bytes bytes;
    };
    std::vector<Refusal> refusals;
    {
        RigidBodyBytes r;
        r.shape = kRagdoll; // a constraint is no shape
        refusals.push_back({"body shape", "bhkRigidBody", RigidBody(r)});
        // Starting again from the defaults removes the bad shape, so the second refusal can only
        // come from the constraint.
        r = RigidBodyBytes();
        r.constraints = {kBody}; // a body is no constraint
        refusals.push_back({"body constraint", "bhkRigidBody", RigidBody(r)});
    }
    {
        Bytes b;
        // The first body is valid, so the refusal has to come from the second entry; checking only
        // the first element of a list would miss it.
        Links(b, {kBody, kNode}).u32(1); // a node is no shape
        Floats(b, 8, 1).f32(0);
        refusals.push_back({"constraint body", "bhkStiffSpringConstraint", b});
    }
    {
        Bytes b;
        b.u32(kBody).u16(0).u32(kBox); // a body is no scene object
        refusals.push_back({"collision object parent", "bhkCollisionObject", b});
    }
    {
        Bytes b;
        b.u16(0);
        // The subpart count is zero, and the 13 floats fill the fields up to the data link, which
        // is thus the only thing wrong with the block.
        Floats(b, 13, 1).u32(kStrips); // triangle strips are not packed data
        refusals.push_back({"packed data", "bhkPackedNiTriStripsShape", b});
    }
    {
        Bytes b;
        b.u32(0).f32(0).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0).f32(1).f32(1).f32(1).u32(0);
        Links(b, {kPacked}).u32(0);
        refusals.push_back({"strips data", "bhkNiTriStripsShape", b});
    }
    {
        Bytes b;
        Links(b, {kSpring}).u32(0); // a constraint is no shape
        Floats(b, 6, 1);
        Links(b, {});
        refusals.push_back({"sub shape", "bhkListShape", b});
    }
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        const ObjectList objects = Objects();
        BlockRef<NiObject> block = CreateBlock(r.name);
        ASSERT_TRUE(block);
        LinkStack links;
        InStream in(r.bytes.str());
        // Read only puts the indices on the stack and cannot know what they point to. It must
        // therefore take all the bytes without complaint and leave the refusal to ResolveLinks.
        block->Read(in, links, V(20, 0, 0, 5), 0);
        EXPECT_TRUE(in.AtEnd());
        try {
            block->ResolveLinks(objects, links, V(20, 0, 0, 5), 0);
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), kCastError);
        }
    }
    // Links that never were read.
    LinkStack none;
    // Even a body without constraints takes one index for its shape, so resolving one that was
    // never read meets the empty stack at once.
    bhkRigidBody body;
    try {
        body.ResolveLinks(Objects(), none, V(20, 0, 0, 5), 0);
        ADD_FAILURE() << "resolved an empty stack";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Trying to pop a link from empty stack. This is probably a bug.");
    }
}

// A count from the file larger than the bytes left is refused before
// anything is allocated; a short block is refused too.
TEST(CollisionRules, CountsBeyondTheBytesLeftAreRefused) {
    struct Short {
        const char* name;
        Bytes bytes;
    };
    std::vector<Short> cases;
    {
        Bytes b;
        b.u32(0);
        // 0x10000000 vectors of 16 bytes come to exactly 2^32, which is 0 in 32-bit arithmetic. A
        // size check must not multiply in 32 bits, or this count would seem to fit in the 4 bytes
        // that are left.
        Floats(b, 7, 1).u32(0x10000000).f32(1);
        cases.push_back({"bhkConvexVerticesShape", b});
    }
    {
        Bytes b;
        b.u32(0xFFFFFFF0).u16(1);
        cases.push_back({"hkPackedNiTriStripsData", b});
    }
    {
        Bytes b;
        // The largest 16-bit count asks for 65535 * 12 = 786420 bytes while 4 remain.
        b.u16(0xFFFF).u32(1);
        cases.push_back({"bhkPackedNiTriStripsShape", b});
    }
    {
        RigidBodyBytes r;
        r.constraints = {kRagdoll};
        Bytes b = RigidBody(r);
        // The counts are right here, but the block ends two bytes early, in the middle of its last
        // 4-byte field.
        cases.push_back({"bhkRigidBody", Bytes().text(b.str().substr(0, b.size() - 2))});
    }
    for (const Short& c : cases) {
        SCOPED_TRACE(c.name);
        BlockRef<NiObject> block = CreateBlock(c.name);
        ASSERT_TRUE(block);
        LinkStack links;
        InStream in(c.bytes.str());
        // The exception type matters: an attempt to allocate the huge list would give
        // std::bad_alloc or std::length_error, neither of which is a std::runtime_error, and the
        // test would fail.
        EXPECT_THROW(block->Read(in, links, V(20, 0, 0, 5), 0), std::runtime_error);
    }
}

TEST(CollisionRules, WritesThatWouldNotReadBackAreRefused) {
    bhkPackedNiTriStripsShape shape;
    // The subpart count is written as 16 bits, so 65536 would wrap to 0 and the rows would be read
    // back as other fields. One entry fewer is the largest list that can be written: 786420 bytes
    // of rows and 58 of other fields.
    shape.SetSubparts(std::vector<FixedArray<3, uint32_t>>(65536));
    OutStream out;
    EXPECT_THROW(shape.Write(out, LinkMap(), V(20, 0, 0, 5), 0), std::runtime_error);
    shape.SetSubparts(std::vector<FixedArray<3, uint32_t>>(65535));
    OutStream ok;
    shape.Write(ok, LinkMap(), V(20, 0, 0, 5), 0);
    EXPECT_EQ(ok.str().size(), 2 + 65535 * 12 + 36 + 4 + 12 + 4u);
}

// Comparing bit patterns keeps defaults exact; it also tells 0 from -0, which compare equal as
// floats.
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Copying with memcpy allows offsets that are not multiples of four, such as 38 further down.
// There is no bounds check, so the caller must leave four bytes after the offset.
uint32_t U32At(const std::string& s, size_t at) {
    uint32_t u;
    std::memcpy(&u, s.data() + at, 4);
    return u;
}

TEST(CollisionRules, DefaultsAsWritten) {
    {
        bhkRigidBody body;
        const std::string w = EffectTest::Written(body, V(20, 0, 0, 5));
        // Max Angular Velocity: shape, layer, 5 floats, 4 shorts, layer copy,
        // 6 shorts, then 38 floats before it.
        const size_t at = 8 + 20 + 8 + 4 + 12 + 38 * 4;
        EXPECT_EQ(U32At(w, at), 0x41FB53D1u);
        for (size_t i = 0; i < w.size(); i += 4)
            if (i != at) {
                EXPECT_EQ(U32At(w, i), i == 0 ? kNone : 0u) << i;
            }
        const XYZWQuaternion q = body.GetRotation();
        EXPECT_EQ(q.x + q.y + q.z + q.w, 0.0f); // not the identity
    }
    {
        bhkNiTriStripsShape shape;
        const std::string w = EffectTest::Written(shape, V(20, 0, 0, 5));
        ASSERT_EQ(w.size(), 4 + 4 + 4 + 16 + 4 + 12 + 4 + 4 + 4u);
        // The bits of 0.1f, which has no exact binary form and is therefore compared as a pattern.
        EXPECT_EQ(U32At(w, 4), 0x3DCCCCCDu);
        EXPECT_EQ(U32At(w, 8), 0x004ABE60u);
        EXPECT_EQ(U32At(w, 28), 1u);
        for (size_t at : {32u, 36u, 40u})
            EXPECT_EQ(U32At(w, at), Bits(1.0f));
        // Three empty entries, written as none, the count following the list.
        shape.SetStripsDataCount(3);
        const std::string three = EffectTest::Written(shape, V(20, 0, 0, 5));
        EXPECT_EQ(U32At(three, 48), 3u);
        for (size_t at : {52u, 56u, 60u})
            EXPECT_EQ(U32At(three, at), kNone);
        BlockRef<NiObject> data = CreateBlock("NiTriStripsData");
        // Index 2 is the last of three entries. Index 3 must throw, because setting an entry does
        // not lengthen the list.
        shape.SetStripsData(2, AsBlock<NiTriStripsData>(data));
        EXPECT_EQ(shape.GetStripsData()[2].Get(), data.Get());
        EXPECT_THROW(shape.SetStripsData(3, AsBlock<NiTriStripsData>(data)), std::runtime_error);
        // Shrinking to one entry destroys the one at index 2, so the local variable is again the
        // only holder and the count returns to 1.
        shape.SetStripsDataCount(1);
        EXPECT_EQ(data->RefCount(), 1); // the entry past the new end let go
    }
    {
        bhkTransformShape shape;
        const std::string w = EffectTest::Written(shape, V(20, 0, 0, 5));
        ASSERT_EQ(w.size(), 84u);
        // Elements 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix, so the default transform
        // is the identity. It starts at byte 20, after two integers and three floats.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(U32At(w, 20 + 4 * i), Bits(i % 5 == 0 ? 1.0f : 0.0f)) << i;
    }
    {
        bhkPackedNiTriStripsShape shape;
        EXPECT_EQ(U32At(EffectTest::Written(shape, V(20, 0, 0, 5)), 2 + 36), Bits(1.0f));
        bhkStiffSpringConstraint spring;
        EXPECT_EQ(spring.AsText(false).substr(0, 32), "  Num Bodies:  0\n  Priority:  1\n");
    }
}

TEST(CollisionRules, AccessorsReplaceWhatTheyName) {
    BlockRef<bhkRigidBody> body(new bhkRigidBody);
    BlockRef<bhkBoxShape> box(new bhkBoxShape);
    body->SetShape(box);
    // One reference belongs to the local variable and one to the body. Setting an empty shape must
    // give the second one back.
    EXPECT_EQ(box->RefCount(), 2);
    body->SetShape(BlockRef<bhkShape>());
    EXPECT_EQ(box->RefCount(), 1);
    body->SetLayer(4);
    body->SetLayerCopy(9);
    EXPECT_EQ(body->GetLayer(), 4u);
    EXPECT_EQ(body->GetLayerCopy(), 9u);
    XYZWQuaternion q;
    q.x = 1, q.y = 2, q.z = 3, q.w = 4;
    body->SetRotation(q);
    const std::string w = EffectTest::Written(*body, V(20, 0, 0, 5));
    // The rotation starts at byte 68, after the translation and one more float, and is written in
    // the order x, y, z, w, so the words must read 1, 2, 3, 4.
    const size_t at = 8 + 20 + 8 + 4 + 12 + 12 + 4;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(U32At(w, at + 4 * i), Bits(static_cast<float>(i + 1)));
    box->SetMaterial(12);
    EXPECT_EQ(U32At(EffectTest::Written(*box, V(20, 0, 0, 5)), 0), 12u);
}

// All 27 creatable and 11 abstract classes of the family exist, under their
// class tree parents.
TEST(CollisionRules, TheFamilyIsComplete) {
    std::set<std::string> built;
    for (const ObjectType* t : BlockRegistry::Instance().BuiltTypes())
        built.insert(t->Name());
    size_t registered = 0, abstract = 0;
    for (const ClassTreeEntry& e : ClassTree()) {
        if (e.subsystem != 6) continue;
        EXPECT_TRUE(built.count(e.name)) << e.name;
        // Creation by name has to agree with the tree in both directions: a registered class
        // yields a block, an abstract one yields null although its type has been built.
        EXPECT_EQ(static_cast<bool>(CreateBlock(e.name)), e.registered) << e.name;
        ++(e.registered ? registered : abstract);
    }
    EXPECT_EQ(registered, 27u);
    EXPECT_EQ(abstract, 11u);
    // Every body is a shape, so shape links accept it.
    for (const char* name : {"bhkRigidBody", "bhkRigidBodyT", "bhkSimpleShapePhantom",
                             "bhkTransformShape", "bhkConvexTransformShape"})
        EXPECT_TRUE(CastBlock<bhkShape>(CreateBlock(name))) << name;
    // Parents are compared by address, which works only while each class has a single type object.
    EXPECT_EQ(TypeObjectOf<hkPackedNiTriStripsData>().Parent(),
              &TypeObjectOf<AbhkShapeCollection>());
}

// A file can nest shapes, bodies and constraints as deep as it likes;
// releasing the outermost must not take one nested call per level.
TEST(CollisionRules, DeepNestingIsReleasedWithoutDeepRecursion) {
    BlockRef<bhkShape> inner(new bhkBoxShape);
    // Each pass wraps the previous block in a new owner and hands that back as inner. The local
    // reference ends with its scope, so the chain hangs on inner alone.
    for (int i = 0; i < 400000; ++i) {
        switch (i % 4) {
        case 0: {
            BlockRef<bhkListShape> list(new bhkListShape);
            list->SetSubShapes({inner});
            inner = list;
            break;
        }
        case 1: {
            BlockRef<bhkMoppBvTreeShape> mopp(new bhkMoppBvTreeShape);
            mopp->SetShape(inner);
            inner = mopp;
            break;
        }
        case 2: {
            BlockRef<bhkMalleableConstraint> c(new bhkMalleableConstraint);
            // This step adds two owners, the body and the constraint between it and the inner
            // shape. The owned link is used because a constraint's bodies are weak and would not
            // keep the chain alive.
            c->SetUnknownLink1(inner);
            BlockRef<bhkRigidBody> body(new bhkRigidBody);
            body->SetConstraints({c});
            inner = body;
            break;
        }
        default: {
            BlockRef<bhkTransformShape> t(new bhkTransformShape);
            t->SetShape(inner);
            inner = t;
            break;
        }
        }
    }
    // Dropping the last reference releases the whole chain. A destructor call nested per level
    // would overflow the stack and end the process, so simply reaching the next line is the result
    // being tested.
    inner = BlockRef<bhkShape>();
    SUCCEED();
}

} // namespace
