// Exact listings of representative collision blocks, the float tables'
// row and column lines, and where long lists are cut.
#include "CollisionTestSupport.h"

#include "blocks/collision/CollisionObjects.h"
#include "blocks/collision/Constraints.h"
#include "blocks/collision/ShapeCollections.h"
#include "blocks/collision/bhkRigidBody.h"

#include <gtest/gtest.h>

using namespace Vornik;
using namespace CollisionTest;
using EffectTest::Addr;
using EffectTest::kNone;

namespace {

BlockRef<NiObject> ReadResolved(const std::string& name, const std::string& bytes,
                                const ObjectList& objects) {
    BlockRef<NiObject> block = CreateBlock(name);
    EXPECT_TRUE(block) << name;
    // An unknown class name gives a null block. It goes back to the caller, whose ASSERT_TRUE ends
    // the test before the block is used; going on here would dereference null.
    if (!block) return block;
    InStream in(bytes);
    LinkStack links;
    block->Read(in, links, V(20, 0, 0, 5), 0);
    // Bytes left over mean that the class read a shorter layout than the test wrote, and the
    // listing below would then be compared on shifted values.
    EXPECT_TRUE(in.AtEnd());
    block->ResolveLinks(objects, links, V(20, 0, 0, 5), 0);
    return block;
}

// Unknown Int 6 lists its own value; the block's last four bytes have no line.
TEST(CollisionListing, RigidBody) {
    const ObjectList objects = Objects();
    // The default bytes carry four links, one for the shape and three for the constraints, all
    // resolved against the same list that supplies the expected IdText strings.
    BlockRef<NiObject> body =
        ReadResolved("bhkRigidBody", RigidBody(RigidBodyBytes()).str(), objects);
    ASSERT_TRUE(body);
    // Floats count up from 1 to 45, shorts from 100 to 109 and bytes from 200 to 203, each in file
    // order. Array elements stand four spaces in with their index, single fields two. The middle
    // constraint is an empty link: it keeps its index and prints NULL, so the count of 3 includes
    // it.
    const std::string expected = "  Shape:  " + objects[kTransform]->IdText() +
                                 "\n"
                                 "  Layer:  7\n"
                                 "    Unknown Floats 1[0]:  1\n"
                                 "    Unknown Floats 1[1]:  2\n"
                                 "    Unknown Floats 1[2]:  3\n"
                                 "    Unknown Floats 1[3]:  4\n"
                                 "    Unknown Floats 1[4]:  5\n"
                                 "    Unknown Shorts 1[0]:  100\n"
                                 "    Unknown Shorts 1[1]:  101\n"
                                 "    Unknown Shorts 1[2]:  102\n"
                                 "    Unknown Shorts 1[3]:  103\n"
                                 "  Layer Copy?:  8\n"
                                 "    Unknown Shorts 2[0]:  104\n"
                                 "    Unknown Shorts 2[1]:  105\n"
                                 "    Unknown Shorts 2[2]:  106\n"
                                 "    Unknown Shorts 2[3]:  107\n"
                                 "    Unknown Shorts 2[4]:  108\n"
                                 "    Unknown Shorts 2[5]:  109\n"
                                 "  Translation:  (     6,     7,     8)\n"
                                 "  Unknown Float 00:  9\n"
                                 "  x:  10\n"
                                 "  y:  11\n"
                                 "  z:  12\n"
                                 "  w:  13\n"
                                 "  Linear Velocity:  (    14,    15,    16)\n"
                                 "  Unknown Float 01:  17\n"
                                 "  Angular Velocity:  (    18,    19,    20)\n"
                                 "  Unknown Float 02:  21\n"
                                 "    Transform?[0]:  22\n"
                                 "    Transform?[1]:  23\n"
                                 "    Transform?[2]:  24\n"
                                 "    Transform?[3]:  25\n"
                                 "    Transform?[4]:  26\n"
                                 "    Transform?[5]:  27\n"
                                 "    Transform?[6]:  28\n"
                                 "    Transform?[7]:  29\n"
                                 "    Transform?[8]:  30\n"
                                 "    Transform?[9]:  31\n"
                                 "    Transform?[10]:  32\n"
                                 "    Transform?[11]:  33\n"
                                 "  Center:  (    34,    35,    36)\n"
                                 "  Unknown Float 03:  37\n"
                                 "  Mass:  38\n"
                                 "  Linear Damping:  39\n"
                                 "  Angular Damping:  40\n"
                                 "  Friction:  41\n"
                                 "  Restitution:  42\n"
                                 "  Max Linear Velocity:  43\n"
                                 "  Max Angular Velocity:  44\n"
                                 "  Pen Depth:  45\n"
                                 "  Motion System?:  200\n"
                                 "  Unknown Byte 1:  201\n"
                                 "  Unknown Byte 2:  202\n"
                                 "  Quality Type:  203\n"
                                 "  Unknown Int 6:  6\n"
                                 "  Unknown Int 7:  9\n"
                                 "  Unknown Int 8:  10\n"
                                 "  Num Constraints:  3\n"
                                 "    Constraints[0]:  " +
                                 objects[kRagdoll]->IdText() +
                                 "\n"
                                 "    Constraints[1]:  NULL\n"
                                 "    Constraints[2]:  " +
                                 objects[kSpring]->IdText() + "\n";
    EXPECT_EQ(body->AsText(false), expected);
    // The field-less variant lists the same; a new body only differs from
    // zero in its angular velocity limit.
    BlockRef<NiObject> t =
        ReadResolved("bhkRigidBodyT", RigidBody(RigidBodyBytes()).str(), objects);
    EXPECT_EQ(t->AsText(false), expected);
    // The limit prints with six significant digits, so this text cannot tell neighbouring floats
    // apart; the exact bits are compared in CollisionRulesTest.cpp. The line for w shows that a
    // new body's rotation is all zeros and not the identity.
    const std::string fresh = bhkRigidBody().AsText(false);
    EXPECT_NE(fresh.find("  Pen Depth:  0\n"), std::string::npos);
    EXPECT_NE(fresh.find("  Max Angular Velocity:  31.4159\n"), std::string::npos);
    EXPECT_NE(fresh.find("  w:  0\n"), std::string::npos);
}

TEST(CollisionListing, PackedTriStripsData) {
    Bytes b;
    // Each triangle record takes 20 bytes: three 16-bit indices, one more 16-bit value and three
    // floats. The vertex count follows the last record directly.
    b.u32(2).u16(0).u16(1).u16(2).u16(99).f32(0).f32(0).f32(1);
    // Index 65535 with only two vertices in the block is deliberate: neither reading nor listing
    // checks an index against the vertex count, and the value has to print as unsigned and not as
    // -1.
    b.u16(2).u16(1).u16(65535).u16(98).f32(0).f32(-1).f32(0.5f);
    b.u32(2).f32(1).f32(2).f32(3).f32(-4).f32(5).f32(6);
    BlockRef<NiObject> data = ReadResolved("hkPackedNiTriStripsData", b.str(), {});
    ASSERT_TRUE(data);
    // Triangle records carry no index in their labels, while vertices do. Vector components are
    // padded to six characters, which is why 65535 has one space before it and 0.5 has three.
    EXPECT_EQ(data->AsText(false), "  Num Triangles:  2\n"
                                   "    Triangle:  {     0,     1,     2}\n"
                                   "    Unknown Short:  99\n"
                                   "    Normal:  (     0,     0,     1)\n"
                                   "    Triangle:  {     2,     1, 65535}\n"
                                   "    Unknown Short:  98\n"
                                   "    Normal:  (     0,    -1,   0.5)\n"
                                   "  Num Vertices:  2\n"
                                   "    Vertices[0]:  (     1,     2,     3)\n"
                                   "    Vertices[1]:  (    -4,     5,     6)\n");
}

// Bodies are weak: listed as bare addresses, the body's own listing not
// included; the record lines stand one level deeper under the type test.
TEST(CollisionListing, MalleableConstraint) {
    const ObjectList objects = Objects();
    Bytes b;
    // Links writes a count and then the indices, so the block begins with 2, kBody, kNone; the 2
    // after that is the priority.
    Links(b, {kBody, kNone}).u32(2);
    b.u32(7).u32(33).u32(kNode).u32(kNone).u32(34);
    // Type 7 selects the ragdoll record of six four-float vectors and six single floats, 30 values
    // numbered 1 to 30. The two floats after it stand behind the record for whichever type is
    // chosen.
    Floats(b, 6 * 4 + 6, 1).f32(0.5f).f32(0.25f);
    BlockRef<NiObject> c = ReadResolved("bhkMalleableConstraint", b.str(), objects);
    ASSERT_TRUE(c);
    // The two kinds of empty link print differently: the empty body gives the text of a null
    // address, while the empty Unknown Link 2 gives NULL. Tau and Damping return to two spaces
    // because they lie outside the record chosen by the type.
    const std::string expected = "  Num Bodies:  2\n"
                                 "    Bodies[0]:  " +
                                 Addr(objects[kBody].Get()) +
                                 "\n"
                                 "    Bodies[1]:  " +
                                 Addr(nullptr) +
                                 "\n"
                                 "  Priority:  2\n"
                                 "  Type:  7\n"
                                 "  Unknown Int 2:  33\n"
                                 "  Unknown Link 1:  " +
                                 objects[kNode]->IdText() +
                                 "\n"
                                 "  Unknown Link 2:  NULL\n"
                                 "  Unknown Int 3:  34\n"
                                 "    Pivot A:  {     1,     2,     3,     4}\n"
                                 "    Plane A:  {     5,     6,     7,     8}\n"
                                 "    Twist A:  {     9,    10,    11,    12}\n"
                                 "    Pivot B:  {    13,    14,    15,    16}\n"
                                 "    Plane B:  {    17,    18,    19,    20}\n"
                                 "    Twist B:  {    21,    22,    23,    24}\n"
                                 "    Cone Min Angle:  25\n"
                                 "    Plane Min Angle:  26\n"
                                 "    Plane Max Angle:  27\n"
                                 "    Twist Min Angle:  28\n"
                                 "    Twist Max Angle:  29\n"
                                 "    Max Friction:  30\n"
                                 "  Tau:  0.5\n"
                                 "  Damping:  0.25\n";
    EXPECT_EQ(c->AsText(false), expected);
    // Only Unknown Link 1 is owned here. The body is a weak link and is left out, and the empty
    // second link adds no null entry.
    EXPECT_EQ(Owned(*c), std::vector<NiObject*>{objects[kNode].Get()});

    // The same values in a ragdoll constraint stand at the first level.
    Bytes r;
    Links(r, {kBody, kNone}).u32(2);
    Floats(r, 6 * 4 + 6, 1);
    BlockRef<NiObject> ragdoll = ReadResolved("bhkRagdollConstraint", r.str(), objects);
    const std::string text = ragdoll->AsText(false);
    // Searching for the priority and the first pivot together proves both the order and the depth:
    // the newline before "  Pivot A" rules out the four-space form of the malleable constraint.
    EXPECT_NE(text.find("  Priority:  2\n  Pivot A:  {     1,     2,     3,     4}\n"),
              std::string::npos);
    // The leading newline matters, because "  Max Friction:  30" alone would also be found inside
    // a line indented by four spaces.
    EXPECT_NE(text.find("\n  Max Friction:  30\n"), std::string::npos);

    // With type 2 the limited-hinge lines take their place; any other type
    // lists neither.
    bhkMalleableConstraint m;
    // The record is chosen from the type held when AsText runs, so one object can be switched from
    // type to type. Nothing was read into it, hence the zeros.
    m.SetType(2);
    EXPECT_NE(
        m.AsText(false).find("  Unknown Int 3:  0\n    Pivot A:  {     0,     0,     0,     0}\n"
                             "    Axle A ?:  "),
        std::string::npos);
    // Type 5 has no record, so Tau must follow Unknown Int 3 with no line between them.
    m.SetType(5);
    EXPECT_NE(m.AsText(false).find("  Unknown Int 3:  0\n  Tau:  0\n"), std::string::npos);
}

// Tables of rows list every value at its row and column, six spaces in,
// never cut.
TEST(CollisionListing, FloatTablesByRowAndColumn) {
    // One block holding a table, with the label its lines use and its dimensions. The bytes must
    // number the table's values from 1 row by row, because the expected lines are generated that
    // way.
    struct Table {
        const char* name;
        Bytes bytes;
        const char* label;
        int rows, columns;
    };
    std::vector<Table> tables;
    {
        Bytes b;
        b.u32(kNone).u32(0);
        // The seven floats in front of the table start at 100, which keeps them apart from the
        // table's own values 1 to 15. The closing zero belongs to the field behind the table.
        Floats(b, 7, 100);
        Floats(b, 15, 1).f32(0);
        tables.push_back({"bhkSimpleShapePhantom", b, "Unknown Floats 2", 3, 5});
    }
    {
        Bytes b;
        Links(b, {}).u32(1);
        // An empty body list is just a zero count. After it and the priority come 5 rows of 4
        // floats, values 1 to 20.
        Floats(b, 20, 1);
        tables.push_back({"bhkHingeConstraint", b, "Unknown Floats", 5, 4});
    }
    {
        Bytes b;
        Links(b, {}).u32(1);
        Floats(b, 8, 1).f32(0);
        tables.push_back({"bhkStiffSpringConstraint", b, "Unknown Floats", 2, 4});
    }
    {
        Bytes b;
        // The row count is 16 bits wide here. Thirty rows of three integers give the values 1 to
        // 90, and 30 rows are more than the 21 elements at which lists of plain values are cut, so
        // this table shows that rows are exempt.
        b.u16(30);
        for (uint32_t i = 1; i <= 90; ++i)
            b.u32(i);
        Floats(b, 13, 0).u32(kNone);
        tables.push_back({"bhkPackedNiTriStripsShape", b, "Subparts", 30, 3});
    }
    for (const Table& t : tables) {
        SCOPED_TRACE(t.name);
        BlockRef<NiObject> block = ReadResolved(t.name, t.bytes.str(), {});
        ASSERT_TRUE(block);
        // The value at row r and column c is r * columns + c + 1: in the 3 by 5 table, [2][4]
        // holds 15. All lines are joined and searched for as one string, so a missing row, a
        // changed order or a foreign line between two rows makes the search fail.
        std::string lines;
        int value = 1;
        for (int r = 0; r < t.rows; ++r)
            for (int c = 0; c < t.columns; ++c)
                lines += "      " + std::string(t.label) + "[" + std::to_string(r) + "][" +
                         std::to_string(c) + "]:  " + std::to_string(value++) + "\n";
        EXPECT_NE(block->AsText(false).find(lines), std::string::npos) << block->AsText(false);
    }
}

// Lists of values or links stop after index 20 without the verbose flag;
// lists of records never do.
TEST(CollisionListing, LongListsAreCut) {
    const std::string cut =
        std::string("<Data Truncated. Use verbose mode to see complete listing.>\n");
    // One block with a list longer than the limit. The size is the element count, needed for the
    // last index in verbose mode; an empty "after" marks a list with no listed line behind it.
    struct Long {
        const char* name;
        Bytes bytes;
        const char* label; // element label
        const char* after; // what follows the list
        int size = 30;
    };
    std::vector<Long> lists;
    {
        RigidBodyBytes r;
        // The same constraint is named 30 times. Repeated links are kept as separate entries, so
        // the list is long without needing 30 different objects.
        r.constraints.assign(30, kRagdoll);
        lists.push_back({"bhkRigidBody", RigidBody(r), "    Constraints[", ""});
    }
    {
        Bytes b;
        // Weak links are cut like owning ones. With 25 entries the last index is 24, which is why
        // this case sets its own size.
        Links(b, std::vector<uint32_t>(25, kBody)).u32(1);
        Floats(b, 9, 1);
        lists.push_back({"bhkStiffSpringConstraint", b, "    Bodies[", "  Priority:  1\n", 25});
    }
    {
        Bytes b;
        b.u32(0);
        Floats(b, 7, 1).u32(30);
        // The count of 30 is in vectors of four floats, so 120 floats follow it; the zero after
        // them is the count of the second, empty list.
        Floats(b, 120, 1).u32(0);
        lists.push_back({"bhkConvexVerticesShape", b, "    Unknown Vectors 1[", "  Num 2:  0\n"});
    }
    {
        Bytes b;
        b.u32(kNone).u32(0).zeros(8).f32(0).u32(30).zeros(30).f32(1).f32(2).f32(3).f32(4);
        lists.push_back({"bhkMoppBvTreeShape", b, "    Unknown Bytes 2[", "  Unknown Vector:  "});
    }
    {
        Bytes b;
        // Thirty zeroed triangle records of 20 bytes stand in front of 30 vertices of three
        // floats. One block thus holds a list that is cut and a list that is not.
        b.u32(30).zeros(30 * 20).u32(30);
        Floats(b, 90, 0);
        lists.push_back({"hkPackedNiTriStripsData", b, "    Vertices[", ""});
    }
    const ObjectList objects = Objects();
    for (const Long& l : lists) {
        SCOPED_TRACE(l.name);
        BlockRef<NiObject> block = ReadResolved(l.name, l.bytes.str(), objects);
        ASSERT_TRUE(block);
        const std::string text = block->AsText(false);
        // Index 20 is still listed and index 21 is not, so 21 elements appear before the cut.
        // Joining the notice to the line expected next shows that the listing carries on right
        // after it.
        EXPECT_NE(text.find(std::string(l.label) + "20]"), std::string::npos);
        EXPECT_EQ(text.find(std::string(l.label) + "21]"), std::string::npos);
        EXPECT_NE(text.find(cut + l.after), std::string::npos) << text;
        const std::string verbose = block->AsText(true);
        // Verbose mode must reach the last element, index 29 for 30 entries or 24 for 25, and must
        // not print the notice at all.
        EXPECT_NE(verbose.find(std::string(l.label) + std::to_string(l.size - 1) + "]"),
                  std::string::npos);
        EXPECT_EQ(verbose.find(cut), std::string::npos);
        // Counts the triangle lines in the text without the verbose flag, where the vertices of
        // the same block were cut. All 30 records must be there; each search starts one character
        // past the last hit so that the loop moves on.
        if (std::string(l.name) == "hkPackedNiTriStripsData") {
            size_t triangles = 0;
            for (size_t at = text.find("    Triangle:  "); at != std::string::npos;
                 at = text.find("    Triangle:  ", at + 1))
                ++triangles;
            EXPECT_EQ(triangles, 30u);
        }
    }
}

TEST(CollisionListing, CollisionObjectsAndController) {
    const ObjectList objects = Objects();
    Bytes b;
    b.u32(kNode).u16(7).u32(kBody);
    for (const char* name : {"bhkCollisionObject", "bhkSPCollisionObject"}) {
        BlockRef<NiObject> o = ReadResolved(name, b.str(), objects);
        ASSERT_TRUE(o);
        // The parent is a weak link and prints as a bare address, while the body is owned and
        // prints its IdText. The two classes give the same listing, so the class name in their
        // IdText is what tells them apart.
        EXPECT_EQ(o->AsText(false),
                  "  Parent:  " + Addr(objects[kNode].Get()) +
                      "\n  Unknown Short:  7\n  Body:  " + objects[kBody]->IdText() + "\n");
        EXPECT_EQ(o->IdText(), Addr(o.Get()) + "(" + name + ")");
    }
    // The two extra floats go onto a copy, which leaves the shared bytes as they were.
    BlockRef<NiObject> blend =
        ReadResolved("bhkBlendCollisionObject", Bytes(b).f32(0.5f).f32(2).str(), objects);
    EXPECT_NE(blend->AsText(false).find("  Body:  " + objects[kBody]->IdText() +
                                        "\n  Unknown Float 1:  0.5\n  Unknown Float 2:  2\n"),
              std::string::npos);
    bhkBlendController controller;
    controller.SetUnknownInt(77);
    const std::string text = controller.AsText(false);
    // The expected line is 19 characters long including its newline, so taking the last 19 proves
    // that it closes the listing. The check after it shows that the controller's other lines are
    // still present.
    EXPECT_EQ(text.substr(text.size() - 19), "  Unknown Int:  77\n");
    EXPECT_NE(text.find("  Next Controller:  NULL\n"), std::string::npos);
}

} // namespace
