// The modifiers and colliders of the older particle systems: the chain
// header, each class's layout, and the planar collider's two shorts.
#include "ParticleGeomSupport.h"

#include "blocks/particles/AParticleModifier.h"
#include "blocks/particles/NiParticleSystemController.h"
#include "blocks/scene/NiAVObject.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Vornik;
using namespace ParticleTest;

namespace {

// Checks the older modifiers and colliders against hand-built bytes: a header of two links, next
// modifier and controller, followed by the fields of the class. Blocks are read, bound to a shared
// list of four objects, then compared by bytes, links, ownership and listing. Float fields are
// mostly filled with a rising run of whole numbers, both ends included, so a skipped or swapped
// field shows up as a wrong value. Later tests build chains in memory to check who owns whom and
// how a long chain is released.
void Floats(Bytes& b, int from, int to) {
    for (int i = from; i <= to; ++i)
        b.f32(static_cast<float>(i));
}

// Block 0 the controller, 1 the next modifier, 2 a scene object, 3 colour keys.
ObjectList Objects() {
    return {CreateBlock("NiParticleSystemController"), CreateBlock("NiGravity"),
            CreateBlock("NiNode"), CreateBlock("NiColorData")};
}

// One layout of one class: own appends the bytes that follow the header, ownLinks is how many link
// numbers are among them, empty ones included, and ownBytes is their expected size.
struct Case {
    const char* name;
    FileVersion v;
    std::function<void(Bytes&)> own;
    size_t ownLinks;
    size_t ownBytes;
};

TEST(ParticleMod, EveryModifierRoundTripsBehindTheChainHeader) {
    const Case cases[] = {
        {"NiGravity", V(4, 2, 2, 0),
         [](Bytes& b) {
             // Two floats, an integer and six floats, nine values of 4 bytes, make 36.
             b.f32(1).f32(2).u32(3);
             Floats(b, 4, 9);
         },
         0, 36},
        {"NiParticleBomb", V(4, 2, 2, 0),
         [](Bytes& b) {
             Floats(b, 1, 4);
             b.u32(5).u32(6);
             Floats(b, 7, 12);
         },
         0, 48},
        {"NiParticleColorModifier", V(4, 2, 2, 0), [](Bytes& b) { b.u32(3); }, 1, 4},
        {"NiParticleGrowFade", V(4, 2, 2, 0), [](Bytes& b) { b.f32(0.5f).f32(1.5f); }, 0, 8},
        {"NiParticleMeshModifier", V(4, 2, 2, 0), [](Bytes& b) { b.u32(2).u32(2).u32(kNone); }, 2,
         12},
        {"NiParticleMeshModifier", V(10, 0, 1, 0), [](Bytes& b) { b.u32(0); }, 0, 4},
        {"NiParticleRotation", V(4, 2, 2, 0),
         [](Bytes& b) {
             // The single byte in front makes this 1 + 4 * 4 = 17, so the floats are not aligned
             // to 4 bytes.
             b.u8(200);
             Floats(b, 1, 4);
         },
         0, 17},
        {"NiPlanarCollider", V(4, 2, 1, 0), [](Bytes& b) { Floats(b, 1, 16); }, 0, 64},
        {"NiPlanarCollider", V(4, 2, 2, 0),
         [](Bytes& b) {
             Floats(b, 1, 2);
             b.u16(0xBEEF);
             Floats(b, 3, 16);
         },
         0, 66},
        {"NiPlanarCollider", V(4, 2, 2, 1), [](Bytes& b) { Floats(b, 1, 16); }, 0, 64},
        {"NiPlanarCollider", V(10, 0, 1, 0),
         [](Bytes& b) {
             // From this layout the size is 66 again, but the short now comes before the floats.
             // It is a different field from the one stored at 4.2.2.0.
             b.u16(0xCAFE);
             Floats(b, 1, 16);
         },
         0, 66},
        {"NiSphericalCollider", V(10, 0, 1, 0),
         [](Bytes& b) {
             b.f32(1).u16(2);
             Floats(b, 3, 6);
         },
         0, 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << std::hex << c.v);
        ObjectList objects = Objects();
        Bytes own;
        c.own(own);
        // Checks the fixture itself, so a miscounted field is reported here and not as a confusing
        // round-trip failure.
        EXPECT_EQ(own.size(), c.ownBytes);
        Bytes bytes;
        // The header names block 1 as next modifier and block 0 as controller.
        bytes.u32(1).u32(0).append(own);
        auto block = RoundTrip(c.name, bytes, c.v, objects, 2 + c.ownLinks);
        auto modifier = CastBlock<AParticleModifier>(block);
        ASSERT_TRUE(modifier);
        EXPECT_EQ(modifier->GetNextModifier(), objects[1]);
        EXPECT_EQ(static_cast<NiObject*>(modifier->GetController()), objects[0].Get());
        // The controller is never owned; the next modifier and the own links are.
        const auto owned = block->OwnedLinks();
        // The mesh modifier has two own links, block 2 and an empty one, and the empty one is not
        // owned. So it owns two blocks including the next modifier, the same as the colour
        // modifier with its single link.
        ASSERT_EQ(owned.size(), 1 + (c.ownLinks ? 1u : 0u));
        EXPECT_EQ(owned.front(), objects[1]);
        if (c.ownLinks) {
            EXPECT_EQ(owned.back(),
                      std::string(c.name) == "NiParticleMeshModifier" ? objects[2] : objects[3]);
        }
    }
}

TEST(ParticleMod, HeaderLinksMustNameTheirClasses) {
    const FileVersion v = V(4, 2, 2, 0);
    ObjectList objects = Objects();
    // Each case has one link of the wrong class and leaves the others empty, so the error can come
    // from that link alone. In the first, block 2 is a node where a modifier is needed.
    struct Bad {
        uint32_t next, controller, own;
        const char* name;
    } cases[] = {{2, kNone, kNone, "NiParticleGrowFade"},
                 {kNone, 1, kNone, "NiParticleGrowFade"},
                 {kNone, kNone, 2, "NiParticleColorModifier"},
                 {kNone, kNone, 3, "NiParticleMeshModifier"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.next << c.controller << c.own);
        BlockRef<NiObject> block = CreateBlock(c.name);
        Bytes bytes;
        bytes.u32(c.next).u32(c.controller);
        const std::string name = c.name;
        // The fields of the class must follow the header in full, or the read would run out of
        // bytes before any link is checked. The mesh list needs its count of 1 ahead of the link.
        if (name == "NiParticleGrowFade") bytes.f32(0).f32(0);
        if (name == "NiParticleColorModifier") bytes.u32(c.own);
        if (name == "NiParticleMeshModifier") bytes.u32(1).u32(c.own);
        InStream in(bytes.str());
        LinkStack links;
        block->Read(in, links, v, 0);
        try {
            block->ResolveLinks(objects, links, v, 0);
            ADD_FAILURE() << "a link of the wrong class was bound";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), kCastError);
        }
    }
}

TEST(ParticleMod, PlanarColliderListsBothShortsInEveryVersion) {
    const FileVersion v = V(4, 2, 1, 0);
    ObjectList objects = Objects();
    Bytes bytes;
    // Neither short is stored at this version, yet both must be listed, with their default of 0.
    bytes.u32(kNone).u32(0);
    Floats(bytes, 1, 16);
    BlockRef<NiObject> collider = CreateBlock("NiPlanarCollider");
    ReadResolve(*collider, bytes, v, objects);
    std::string want = "  Next Modifier:  NULL\n  Controller:  " + Addr(objects[0].Get()) +
                       "\n  Unknown Short:  0\n  Unknown Float 1:  1\n  Unknown Float 2:  2\n"
                       "  Unknown Short 2:  0\n";
    for (int i = 3; i <= 16; ++i)
        want += "  Unknown Float " + std::to_string(i) + ":  " + std::to_string(i) + "\n";
    EXPECT_EQ(collider->AsText(false), want);
}

TEST(ParticleMod, GravityListingAndAnEmptyController) {
    const FileVersion v = V(4, 2, 2, 0);
    ObjectList objects = Objects();
    Bytes bytes;
    // The controller link is empty but still counts as a link, hence the 2 expected by the round
    // trip.
    bytes.u32(1).u32(kNone).f32(0.5f).f32(-9.75f).u32(2);
    Floats(bytes, 1, 6);
    auto gravity = RoundTrip("NiGravity", bytes, v, objects, 2);
    // The controller is listed by address, so an empty one shows as the text of a null address and
    // not as NULL like the other links.
    EXPECT_EQ(gravity->AsText(false), "  Next Modifier:  " + objects[1]->IdText() +
                                          "\n  Controller:  " + Addr(nullptr) +
                                          "\n  Unknown Float 1:  0.5\n  Force:  -9.75\n"
                                          "  Type:  2\n  Position:  (     1,     2,     3)\n"
                                          "  Direction:  (     4,     5,     6)\n");
}

TEST(ParticleMod, MeshModifierCutsItsListAndWritesEmptyEntries) {
    BlockRef<NiParticleMeshModifier> meshes(new NiParticleMeshModifier);
    std::vector<BlockRef<NiAVObject>> list(25);
    meshes->SetParticleMeshes(list);
    std::string cut;
    for (int i = 0; i <= 20; ++i)
        cut += "    Particle Meshes[" + std::to_string(i) + "]:  NULL\n";
    const std::string head = "  Next Modifier:  NULL\n  Controller:  " + Addr(nullptr) +
                             "\n  Num Particle Meshes:  25\n";
    EXPECT_EQ(meshes->AsText(false), head + cut + kTruncation);
    // The verbose listing goes on with entries 21 to 24 where the short one has its truncation
    // line.
    std::string full = cut;
    for (int i = 21; i < 25; ++i)
        full += "    Particle Meshes[" + std::to_string(i) + "]:  NULL\n";
    EXPECT_EQ(meshes->AsText(true), head + full);

    // An empty entry is written as kNone and keeps its place in the count; dropping it would
    // change the list's length on reading.
    meshes->SetParticleMeshes(std::vector<BlockRef<NiAVObject>>(1));
    EXPECT_EQ(Written(*meshes, V(4, 2, 2, 0)),
              Bytes().u32(kNone).u32(kNone).u32(1).u32(kNone).str());
}

TEST(ParticleMod, AChainIsOwnedLinkByLink) {
    BlockRef<NiParticleSystemController> ctlr(new NiParticleSystemController);
    BlockRef<AParticleModifier> a(new NiGravity), b(new NiParticleGrowFade),
        c(new NiSphericalCollider);
    a->SetNextModifier(b);
    b->SetNextModifier(c);
    // All three point back at the controller. Were that link owned, controller and chain would
    // keep each other alive; the empty owned list of the last modifier shows that it is not.
    for (auto* m : {a.Get(), b.Get(), c.Get()})
        m->SetController(ctlr.Get());
    ctlr->SetParticleExtra(a);
    ASSERT_EQ(ctlr->OwnedLinks().size(), 1u);
    EXPECT_EQ(ctlr->OwnedLinks().front(), a);
    EXPECT_EQ(a->OwnedLinks().front(), b);
    EXPECT_EQ(b->OwnedLinks().front(), c);
    EXPECT_TRUE(c->OwnedLinks().empty());
}

TEST(ParticleMod, ALongChainIsReleasedWithoutDeepRecursion) {
    BlockRef<AParticleModifier> head(new NiParticleGrowFade);
    AParticleModifier* tail = head.Get();
    for (int i = 0; i < 1000000; ++i) {
        // This reference ends with each turn, leaving the previous modifier as the sole owner of
        // the new one.
        BlockRef<AParticleModifier> next(new NiParticleGrowFade);
        tail->SetNextModifier(next);
        tail = next.Get();
    }
    // Dropping the last outside reference releases 1000001 modifiers. If each destructor released
    // the next from within itself, the nesting would go as deep as the chain and could exhaust the
    // stack, so the test is that this line returns.
    head = BlockRef<AParticleModifier>();
    EXPECT_FALSE(head);
}

} // namespace
