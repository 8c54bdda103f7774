// Particle-system modifiers and the planar collider: layouts per version,
// link binding and casts, owned links, listing.
#include "../scene/EffectTestSupport.h"

#include "blocks/particles/PSysModifiers.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Vornik;
using namespace EffectTest;

namespace {

// The blocks a modifier's links may name, by index.
ObjectList LinkTargets() {
    // The cases below refer to these blocks by literal index, both in the bytes they build and in
    // the owned lists they expect. Inserting or reordering an entry silently changes what those
    // numbers mean, so new blocks belong at the end.
    return {CreateBlock("NiParticleSystem"),     // 0
            CreateBlock("NiNode"),               // 1
            CreateBlock("NiPSysSpawnModifier"),  // 2
            CreateBlock("NiColorData"),          // 3
            CreateBlock("NiPSysPlanarCollider"), // 4
            CreateBlock("NiMeshParticleSystem"), // 5
            CreateBlock("NiTriShape")};          // 6
}

// Builds the part that precedes the own part of a modifier: name, order 3, target link and an
// active flag that is set. The target is a plain index into the object list, or kNone. Bool takes
// the version because the stored form of a flag may depend on it.
Bytes Header(FileVersion v, uint32_t target) {
    Bytes b;
    b.str("Mod").u32(3).u32(target);
    return Bool(b, v, true);
}

// One modifier class together with a writer for its own bytes and the links those bytes should
// produce. Adding a row here also puts the class through the round-trip and the class-tree test,
// since both loop over the table.
struct ModCase {
    const char* name;
    std::function<void(Bytes&, FileVersion)> own; // the class's own part
    // Counts link slots, not bound blocks: weak links and kNone entries count too. The mesh update
    // modifier therefore has 2 here although only one of its slots names a block.
    size_t ownLinks;
    // Listed in the order OwnedLinks() must return them. It stays empty where the own link is
    // weak, as for the bomb, drag and gravity modifiers.
    std::vector<size_t> owned; // indices into LinkTargets()
};

Bytes& F3(Bytes& b, float x, float y, float z) { return b.f32(x).f32(y).f32(z); }

// Built once on first use and shared by reference, so the tests must treat the rows as read-only.
const std::vector<ModCase>& ModCases() {
    static const std::vector<ModCase> cases = {
        {"NiPSysSpawnModifier",
         [](Bytes& b, FileVersion) {
             b.u16(2).f32(0.5f).u16(3).u16(9).f32(1.5f).f32(2.5f).f32(4).f32(0.25f);
         },
         0,
         {}},
        {"BSParentVelocityModifier", [](Bytes& b, FileVersion) { b.f32(7.5f); }, 0, {}},
        {"NiPSysAgeDeathModifier",
         [](Bytes& b, FileVersion v) {
             // The flag comes before the link, so LinksOfTheWrongClassAreRefused has to write one
             // as well before its spawn modifier index.
             Bool(b, v, true);
             b.u32(2);
         },
         1,
         {2}},
        {"NiPSysBombModifier",
         [](Bytes& b, FileVersion) {
             // One weak link, two integers, three floats and two more integers: 4 + 8 + 12 + 8 =
             // 32 bytes, the figure OwnPartSizesFollowTheVersion expects.
             b.u32(1).u32(10).u32(11).f32(1).f32(2).f32(3).u32(12).u32(13);
         },
         1,
         {}},
        {"NiPSysBoundUpdateModifier", [](Bytes& b, FileVersion) { b.u16(17); }, 0, {}},
        {"NiPSysColliderManager", [](Bytes& b, FileVersion) { b.u32(4); }, 1, {4}},
        {"NiPSysColorModifier", [](Bytes& b, FileVersion) { b.u32(3); }, 1, {3}},
        {"NiPSysDragModifier",
         [](Bytes& b, FileVersion) {
             b.u32(6); // any block will do as parent
             F3(b, 0, 0, 1).f32(0.5f).f32(2).f32(3);
         },
         1,
         {}},
        {"NiPSysGravityModifier",
         [](Bytes& b, FileVersion) {
             // The gravity object is a weak link, so it counts towards the link total but the
             // owned list stays empty. LinksOfTheWrongClassAreRefused shows that it still has a
             // class to satisfy: a shape is refused here, while this node is accepted.
             b.u32(1);
             F3(b, 0, -1, 0).f32(0.1f).f32(9.8f).u32(1).f32(0.2f).f32(0.3f);
         },
         1,
         {}},
        {"NiPSysGrowFadeModifier",
         [](Bytes& b, FileVersion) { b.f32(0.5f).u16(1).f32(0.75f).u16(2); },
         0,
         {}},
        {"NiPSysMeshUpdateModifier",
         [](Bytes& b, FileVersion) { b.u32(2).u32(1).u32(kNone); },
         2,
         {1}},
        {"NiPSysPositionModifier", [](Bytes&, FileVersion) {}, 0, {}},
        {"NiPSysRotationModifier",
         [](Bytes& b, FileVersion v) {
             b.f32(1.5f);
             if (v >= V(20, 0, 0, 4)) {
                 b.f32(0.1f).f32(0.2f).f32(0.3f);
                 Bool(b, v, true);
             }
             Bool(b, v, true);
             F3(b, 0, 1, 0);
         },
         0,
         {}},
    };
    return cases;
}

const FileVersion kVersions[] = {V(4, 0, 0, 2), V(10, 1, 0, 0), V(10, 2, 0, 0), V(20, 0, 0, 4),
                                 V(20, 0, 0, 5)};

// Targets taken in turn: a particle system, none, a subclass of it.
uint32_t TargetFor(size_t i) { return i % 3 == 0 ? 0 : i % 3 == 1 ? kNone : 5; }

// Flattens the owned links to raw pointers so that two lists can be compared by identity and
// order. The pointers hold no reference, so the object list must outlive the result.
std::vector<NiObject*> Owned(NiObject& block) {
    std::vector<NiObject*> got;
    for (auto& r : block.OwnedLinks())
        got.push_back(r.Get());
    return got;
}

// Bytes back as read prove every link bound to the block of the index it
// pushed: the writer writes each bound block's own index.
TEST(PSysModifier, EveryModifierRoundTripsAtEachLayout) {
    for (const auto& c : ModCases()) {
        for (size_t i = 0; i < std::size(kVersions); ++i) {
            const FileVersion v = kVersions[i];
            SCOPED_TRACE(testing::Message() << c.name << " " << std::hex << v);
            // A fresh list for each pass keeps the reference counts independent. With a shared
            // list, references held by an earlier block could disturb the count of 1 checked at
            // the end.
            ObjectList objects = LinkTargets();
            Bytes b = Header(v, TargetFor(i));
            c.own(b, v);
            // The 1 is the header's target link, which takes a slot even when it is kNone. For the
            // mesh update modifier the total is 1 + 2 = 3.
            auto block = RoundTrip(c.name, b, v, objects, 1 + c.ownLinks);
            ASSERT_TRUE(block);
            EXPECT_TRUE(CastBlock<NiPSysModifier>(block));
            std::vector<NiObject*> expected;
            for (size_t k : c.owned)
                expected.push_back(objects[k].Get());
            // Comparing whole vectors checks order as well as membership, and also fails if a weak
            // link such as the target turns up among the owned ones.
            EXPECT_EQ(Owned(*block), expected);
            // The target is weak: it gains no reference from the modifier.
            EXPECT_EQ(objects[0]->RefCount(), 1);
        }
    }
}

// Checks sizes against fixed numbers rather than against the fixtures, so a layout mistake made in
// both the fixture and the class would still show here.
TEST(PSysModifier, OwnPartSizesFollowTheVersion) {
    struct Case {
        const char* name;
        FileVersion v;
        size_t own;
    } cases[] = {
        {"NiPSysRotationModifier", V(10, 2, 0, 0), 4 + 1 + 12},
        {"NiPSysRotationModifier", V(20, 0, 0, 4), 30},
        {"NiPSysBombModifier", V(20, 0, 0, 5), 32},
        {"NiPSysPositionModifier", V(20, 0, 0, 5), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto block = CreateBlock(c.name);
        // The position modifier has no own part, so its written size is the size of the header
        // alone. Subtracting it leaves just the own part of the class under test.
        auto header = CreateBlock("NiPSysPositionModifier");
        // A default block has an empty name, which leaves only its 4-byte length; order and target
        // add 4 bytes each and the active flag 1, giving 13.
        EXPECT_EQ(Written(*header, c.v).size(), 4u + 4 + 4 + 1);
        EXPECT_EQ(Written(*block, c.v).size(), Written(*header, c.v).size() + c.own);
    }
}

TEST(PSysPlanarCollider, RoundTripsAndIsNoModifier) {
    for (FileVersion v : {V(4, 0, 0, 2), V(10, 1, 0, 0), V(20, 0, 0, 5)}) {
        SCOPED_TRACE(testing::Message() << std::hex << v);
        Bytes b;
        b.f32(0.5f);
        Bool(b, v, true);
        Bool(b, v, false);
        b.u32(2).u32(0).u32(6).u32(1); // spawn modifier, parent, unknown, collider object
        b.f32(3).f32(4);
        F3(b, 1, 0, 0);
        F3(b, 0, 1, 0);
        ObjectList objects = LinkTargets();
        // Four link slots are read, but only three come back as owned, because the parent is a
        // weak link.
        auto block = RoundTrip("NiPSysPlanarCollider", b, v, objects, 4);
        ASSERT_TRUE(block);
        // The collider descends straight from NiObject, so code that handles modifiers through a
        // NiPSysModifier cast will not pick it up.
        EXPECT_FALSE(CastBlock<NiPSysModifier>(block));
        // The parent is weak; the other three are owned in file order.
        EXPECT_EQ(Owned(*block),
                  (std::vector<NiObject*>{objects[2].Get(), objects[6].Get(), objects[1].Get()}));
    }
}

// A file may chain colliders through "Unknown Link?" as deep as it likes;
// releasing the head must not recurse once per level.
TEST(PSysPlanarCollider, ADeepChainReleasesWithoutExhaustingTheStack) {
    const FileVersion v = V(20, 0, 0, 5);
    const uint32_t n = 200000;
    ObjectList objects;
    objects.reserve(n);
    for (uint32_t i = 0; i < n; ++i)
        objects.push_back(CreateBlock("NiPSysPlanarCollider"));
    // One stack serves the whole chain. The blocks must therefore be resolved in the order they
    // were read, since a block takes its links by position and not by name.
    LinkStack links;
    for (uint32_t i = 0; i < n; ++i) {
        Bytes b;
        // The third link names the next collider, so block 0 owns block 1, block 1 owns block 2
        // and so on. The last block, 199999, gets kNone, which ends the chain without forming a
        // cycle.
        b.f32(0).u8(0).u8(0).u32(kNone).u32(kNone).u32(i + 1 < n ? i + 1 : kNone).u32(kNone);
        // Fills the rest of the layout with zeros: 8 bytes for width and height, then 24 for the
        // two axes of three floats.
        b.zeros(8 + 24);
        InStream in(b.str());
        objects[i]->Read(in, links, v, 0);
    }
    for (auto& block : objects)
        block->ResolveLinks(objects, links, v, 0);
    // Takes a reference before the list is cleared; otherwise the clearing itself would start
    // releasing the chain and leave nothing to inspect.
    BlockRef<NiObject> head = objects[0];
    // After this the later colliders are held only by their predecessors, so the whole chain hangs
    // on the one reference in head.
    objects.clear();
    EXPECT_EQ(head->OwnedLinks().size(), 1u);
    head = nullptr; // must return
}

// A link whose block is not of its declared class fails the read.
TEST(PSysModifier, LinksOfTheWrongClassAreRefused) {
    const FileVersion v = V(20, 0, 0, 5);
    struct Case {
        const char* name;
        uint32_t target;
        std::vector<uint32_t> own; // link indices of the own part, zero-padded below
        // Zero bytes that complete the own part after its links. For gravity, 12 covers the axis
        // and 20 the five 4-byte fields behind it; for the bomb, 28 is the 32-byte part less its
        // link.
        size_t ownBytes;
    } cases[] = {
        {"NiPSysPositionModifier", 1, {}, 0},       // a node as target
        {"NiPSysAgeDeathModifier", 0, {4}, 0},      // a collider as spawn modifier
        {"NiPSysColliderManager", 0, {2}, 0},       // a modifier as collider
        {"NiPSysColorModifier", 0, {1}, 0},         // a node as colour data
        {"NiPSysGravityModifier", 0, {6}, 12 + 20}, // a shape as gravity object
        {"NiPSysMeshUpdateModifier", 0, {1, 6}, 0}, // the second mesh is a shape
        {"NiPSysBombModifier", 0, {77}, 28},        // past the end of the list
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = Header(v, c.target);
        // Two classes store something ahead of their links: a flag for age-death, and for the mesh
        // update a count, here 2. Without these bytes the indices would be read from the wrong
        // place.
        if (std::string(c.name) == "NiPSysAgeDeathModifier") Bool(b, v, false);
        if (std::string(c.name) == "NiPSysMeshUpdateModifier") b.u32(2);
        for (uint32_t i : c.own)
            b.u32(i);
        b.zeros(c.ownBytes);
        auto block = CreateBlock(c.name);
        InStream in(b.str());
        LinkStack links;
        // Reading only collects indices, so a wrong class goes unnoticed at this stage. The check
        // comes in ResolveLinks, where the blocks themselves are at hand.
        block->Read(in, links, v, 0);
        // Shows that the bytes match the layout exactly. The failure that follows then comes from
        // the link and not from a misread field.
        EXPECT_TRUE(in.AtEnd());
        ObjectList objects = LinkTargets();
        try {
            block->ResolveLinks(objects, links, v, 0);
            // ADD_FAILURE records the failure without throwing, so the handler below does not
            // swallow it and the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            // The text is compared in full. Index 77 in a list of seven blocks must give this same
            // message, so callers see one error for a wrong class and for an index out of range.
            EXPECT_STREQ(e.what(), "Link could not be cast to required type during file read. "
                                   "This NIF file may be invalid or improperly understood.");
        }
    }
}

TEST(PSysModifier, AHugeMeshCountIsRefusedBeforeAllocating) {
    const FileVersion v = V(20, 0, 0, 5);
    Bytes b = Header(v, 0);
    // Claims 0x40000000 links with only one present. At 4 bytes each that is 0x100000000 bytes,
    // which wraps to 0 in 32-bit arithmetic, so a size check done in 32 bits would let the count
    // through.
    b.u32(0x40000000u).u32(1);
    auto block = CreateBlock("NiPSysMeshUpdateModifier");
    InStream in(b.str());
    LinkStack links;
    // The error must come from Read itself, before storage for the claimed count is set aside;
    // resolving is never reached.
    EXPECT_THROW(block->Read(in, links, v, 0), std::runtime_error);
}

TEST(PSysModifier, RotationListingOfAnOlderFileShowsEveryField) {
    const FileVersion v = V(10, 2, 0, 0);
    Bytes b = Header(v, 0);
    // Borrows the own part from the shared table, so the expected values 1.5, 1 and (0, 1, 0)
    // below follow that row and change with it.
    for (const auto& c : ModCases())
        if (std::string(c.name) == "NiPSysRotationModifier") c.own(b, v);
    ObjectList objects = LinkTargets();
    auto block = RoundTrip("NiPSysRotationModifier", b, v, objects, 1);
    ASSERT_TRUE(block);
    // The variation, angle and sign fields are not stored at 10.2.0.0. They are listed all the
    // same, with their default values of 0, so the listing has the same lines whatever the
    // version.
    EXPECT_EQ(block->AsText(false), "  Name:  Mod\n"
                                    "  Order:  3\n"
                                    "  Target:  " +
                                        Addr(objects[0].Get()) +
                                        "\n"
                                        "  Active:  1\n"
                                        "  Initial Rotation Speed:  1.5\n"
                                        "  Initial Rotation Speed Variation:  0\n"
                                        "  Initial Rotation Angle:  0\n"
                                        "  Initial Rotation Angle Variation:  0\n"
                                        "  Random Rot Speed Sign:  0\n"
                                        "  Random Initial Axis:  1\n"
                                        "  Initial Axis:  (     0,     1,     0)\n");
}

TEST(PSysModifier, DefaultListings) {
    auto gravity = CreateBlock("NiPSysGravityModifier");
    // A new gravity modifier starts with zeros and null links except for the turbulence scale,
    // which defaults to 1.
    EXPECT_EQ(gravity->AsText(false), "  Name:  \n"
                                      "  Order:  0\n"
                                      "  Target:  " +
                                          Addr(nullptr) +
                                          "\n"
                                          "  Active:  0\n"
                                          "  Gravity Object:  " +
                                          Addr(nullptr) +
                                          "\n"
                                          "  Gravity Axis:  (     0,     0,     0)\n"
                                          "  Decay:  0\n"
                                          "  Strength:  0\n"
                                          "  Force Type:  0\n"
                                          "  Turbulence:  0\n"
                                          "  Turbulence Scale:  1\n");
    auto bomb = CreateBlock("NiPSysBombModifier");
    // The position modifier adds no fields of its own, so its listing is the common modifier
    // prefix and can be reused in front of the bomb's lines.
    const std::string header = CreateBlock("NiPSysPositionModifier")->AsText(false);
    EXPECT_EQ(bomb->AsText(false), header + "  Unknown Link:  " + Addr(nullptr) +
                                       "\n"
                                       "    Unknown Ints 1[0]:  0\n"
                                       "    Unknown Ints 1[1]:  0\n"
                                       "    Unknown Floats[0]:  0\n"
                                       "    Unknown Floats[1]:  0\n"
                                       "    Unknown Floats[2]:  0\n"
                                       "    Unknown Ints 2[0]:  0\n"
                                       "    Unknown Ints 2[1]:  0\n");
}

TEST(PSysModifier, ListingShowsOwningLinksByIdAndWeakOnesByAddress) {
    const FileVersion v = V(20, 0, 0, 5);
    ObjectList objects = LinkTargets();
    Bytes b = Header(v, 5);
    // A count of 2, then one bound link and one empty one, so the listing has to show both forms
    // of an owning link.
    b.u32(2).u32(1).u32(kNone);
    auto mesh = RoundTrip("NiPSysMeshUpdateModifier", b, v, objects, 3);
    ASSERT_TRUE(mesh);
    // The target prints as an address even though it is bound, whereas the meshes print the id
    // text of their block. An empty owning link reads NULL, but an empty weak one goes through the
    // address form, as DefaultListings shows.
    EXPECT_EQ(mesh->AsText(false), "  Name:  Mod\n"
                                   "  Order:  3\n"
                                   "  Target:  " +
                                       Addr(objects[5].Get()) +
                                       "\n"
                                       "  Active:  1\n"
                                       "  Num Meshes:  2\n"
                                       "    Meshes[0]:  " +
                                       objects[1]->IdText() +
                                       "\n"
                                       "    Meshes[1]:  NULL\n");

    Bytes c;
    c.f32(0.5f);
    Bool(c, v, true);
    Bool(c, v, false);
    // The links are the spawn modifier, the parent, the empty unknown link and the collider
    // object. Only the parent is weak, so it alone is listed by address.
    c.u32(2).u32(0).u32(kNone).u32(1).f32(3).f32(4);
    F3(c, 1, 0, 0);
    F3(c, 0, 1, 0);
    auto collider = RoundTrip("NiPSysPlanarCollider", c, v, objects, 4);
    ASSERT_TRUE(collider);
    EXPECT_EQ(collider->AsText(false), "  Bounce:  0.5\n"
                                       "  Spawn on Collide:  1\n"
                                       "  Die on Collide:  0\n"
                                       "  Spawn Modifier:  " +
                                           objects[2]->IdText() +
                                           "\n"
                                           "  Parent:  " +
                                           Addr(objects[0].Get()) +
                                           "\n"
                                           "  Unknown Link?:  NULL\n"
                                           "  Collider Object:  " +
                                           objects[1]->IdText() +
                                           "\n"
                                           "  Width:  3\n"
                                           "  Height:  4\n"
                                           "  X Axis:  (     1,     0,     0)\n"
                                           "  Y Axis:  (     0,     1,     0)\n");
}

TEST(PSysModifier, ClassTreeAndRegistry) {
    // NiPSysModifier is only a base class: the registry yields a null block for its name, while
    // the concrete classes can be created.
    EXPECT_FALSE(CreateBlock("NiPSysModifier"));
    EXPECT_EQ(NiPSysModifier::TYPE.Parent(), &NiObject::TYPE);
    EXPECT_EQ(NiPSysPlanarCollider::TYPE.Parent(), &NiObject::TYPE);
    // The parent must be exactly NiPSysModifier. A class moved under another modifier would still
    // pass the cast in the round-trip test but fail here.
    for (const auto& c : ModCases())
        EXPECT_EQ(CreateBlock(c.name)->TypeObject().Parent(), &NiPSysModifier::TYPE) << c.name;
}

} // namespace
