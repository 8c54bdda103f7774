// Particle geometry nodes: the field-less older nodes and the particle
// system with its modifier list, per layout.
#include "ParticleGeomSupport.h"

#include "blocks/particles/NiParticles.h"
#include "blocks/particles/PSysModifiers.h"
#include "blocks/scene/NiTriBasedGeom.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

using namespace Vornik;
using namespace ParticleTest;

namespace {

const FileVersion kLayouts[] = {V(4, 0, 0, 2), V(4, 2, 2, 0), V(10, 0, 1, 0), V(10, 1, 0, 0),
                                V(20, 0, 0, 5)};

TEST(ParticleGeom, FieldlessNodesReadAndWriteAsTriangleGeometry) {
    for (const char* name :
         {"NiParticles", "NiAutoNormalParticles", "NiParticleMeshes", "NiRotatingParticles"}) {
        for (FileVersion v : kLayouts) {
            SCOPED_TRACE(testing::Message() << name << " " << std::hex << v);
            // The data link 0 points here, so the listings below print a bound link and not just
            // an empty one.
            ObjectList objects = {CreateBlock("NiParticlesData")};
            const Bytes bytes = GeomBytes(v, "Smoke", 0);
            auto block = RoundTrip(name, bytes, v, objects, GeomLinks(v));
            // All four classes must cast to `NiParticles`, whose getter gives the data link.
            auto geom = CastBlock<NiParticles>(block);
            ASSERT_TRUE(geom);
            EXPECT_EQ(geom->GetData(), objects[0]);
            // No line of their own: the listing is the geometry node's.
            NiTriBasedGeom plain;
            InStream in(bytes.str());
            LinkStack links;
            plain.Read(in, links, v, 0);
            // Binding against the same objects matters: the listings can be equal only if both
            // print the same data block.
            plain.ResolveLinks(objects, links, v, 0);
            const std::string own = block->AsText(false);
            const std::string base = plain.AsText(false);
            // Two empty listings would also be equal, so the text must first be shown to hold
            // something.
            ASSERT_GT(own.size(), 0u);
            // Only the class name in the identity texts differs, and there is none here.
            EXPECT_EQ(own, base);
        }
    }
}

Bytes SystemBytes(FileVersion v, bool flag, const std::vector<uint32_t>& modifiers) {
    Bytes b = GeomBytes(v, "Fire", kNone);
    if (v >= V(10, 1, 0, 0)) {
        b.u8(flag ? 1 : 0).u32(static_cast<uint32_t>(modifiers.size()));
        for (uint32_t m : modifiers)
            b.u32(m);
    }
    return b;
}

TEST(ParticleGeom, SystemsRoundTripWithTheirModifiers) {
    // The entries {1, none, 0} are out of order and have a gap, so a read that sorts, reverses or
    // drops empty entries fails.
    struct Case {
        FileVersion v;
        std::vector<uint32_t> modifiers;
    } cases[] = {{V(10, 0, 1, 0), {}},
                 {V(10, 1, 0, 0), {}},
                 {V(10, 1, 0, 0), {1, kNone, 0}},
                 {V(20, 0, 0, 5), {0, 1}}};
    for (const char* name : {"NiParticleSystem", "NiMeshParticleSystem"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << name << " " << std::hex << c.v << " " << c.modifiers.size());
            ObjectList objects = {CreateBlock("NiPSysPositionModifier"),
                                  CreateBlock("NiPSysGravityModifier")};
            ASSERT_TRUE(objects[0] && objects[1]);
            // Serves both as the flag written and as the value expected back: the older layout has
            // no flag, and the block must then report false.
            const bool stored = c.v >= V(10, 1, 0, 0);
            // Each entry pushes an index, the empty one too, so {1, none, 0} adds three to the
            // geometry links.
            auto block = RoundTrip(name, SystemBytes(c.v, stored, c.modifiers), c.v, objects,
                                   GeomLinks(c.v) + c.modifiers.size());
            auto system = CastBlock<NiParticleSystem>(block);
            ASSERT_TRUE(system);
            EXPECT_EQ(system->GetUnknownBool(), stored);
            const auto modifiers = system->GetModifiers();
            ASSERT_EQ(modifiers.size(), c.modifiers.size());
            size_t set = 0;
            for (size_t i = 0; i < modifiers.size(); ++i) {
                const NiObject* want =
                    c.modifiers[i] == kNone ? nullptr : objects[c.modifiers[i]].Get();
                EXPECT_EQ(modifiers[i].Get(), want) << i;
                set += want ? 1 : 0;
            }
            // `set` leaves out the empty entries: three links are pushed for {1, none, 0} but two
            // are owned.
            EXPECT_EQ(block->OwnedLinks().size(), set);
        }
    }
}

TEST(ParticleGeom, SystemListingShowsItsFieldsInEveryVersion) {
    const FileVersion v = V(10, 0, 1, 0);
    BlockRef<NiParticleSystem> system(new NiParticleSystem);
    const Bytes bytes = SystemBytes(v, false, {});
    ReadResolve(*system, bytes, v);
    const std::string base = ParentListing<NiTriBasedGeom>(bytes, v);
    EXPECT_EQ(system->AsText(false), base + "  Unknown Bool:  0\n  Num Modifiers:  0\n");

    BlockRef<NiObject> modifier = CreateBlock("NiPSysPositionModifier");
    // The second entry is an empty reference; it counts towards the 2 and is listed as NULL.
    system->SetModifiers({AsBlock<NiPSysModifier>(modifier), {}});
    system->SetUnknownBool(true);
    EXPECT_EQ(system->AsText(false), base +
                                         "  Unknown Bool:  1\n  Num Modifiers:  2\n"
                                         "    Modifiers[0]:  " +
                                         modifier->IdText() + "\n    Modifiers[1]:  NULL\n");
}

TEST(ParticleGeom, SystemListingCutsTheModifiersAfterTwentyOne) {
    BlockRef<NiParticleSystem> system(new NiParticleSystem);
    // Empty entries are enough here, as the cut goes by position and not by what an entry holds.
    system->SetModifiers(std::vector<BlockRef<NiPSysModifier>>(30));
    std::string cut = "  Unknown Bool:  0\n  Num Modifiers:  30\n";
    // Entries 0 to 20 are shown, which makes 21 of the 30.
    for (int i = 0; i <= 20; ++i)
        cut += "    Modifiers[" + std::to_string(i) + "]:  NULL\n";
    cut += kTruncation;
    const std::string text = system->AsText(false);
    // Keeps the subtraction in the next line from wrapping below zero. The modifiers end the
    // listing, so comparing its tail leaves the geometry lines out.
    ASSERT_GE(text.size(), cut.size());
    EXPECT_EQ(text.substr(text.size() - cut.size()), cut);
    EXPECT_NE(system->AsText(true).find("    Modifiers[29]:  NULL\n"), std::string::npos);
}

// A system with modifiers is refused there, as they would be lost.
TEST(ParticleGeom, OlderFilesHoldNoModifiers) {
    const FileVersion v = V(10, 0, 1, 0);
    BlockRef<NiParticleSystem> system(new NiParticleSystem);
    BlockRef<NiObject> modifier = CreateBlock("NiPSysPositionModifier");
    // Without modifiers the write succeeds, and its bytes must equal those of a plain
    // `NiParticles`.
    const std::string bytes = Written(*system, v, {modifier});
    NiParticles plain;
    EXPECT_EQ(bytes, Written(plain, v));
    BlockRef<NiParticleSystem> back(new NiParticleSystem);
    ReadResolve(*back, bytes, v, {modifier});
    EXPECT_TRUE(back->GetModifiers().empty());
    system->SetModifiers({AsBlock<NiPSysModifier>(modifier)});
    // The modifier is among the known objects, so the refusal is down to the version having no
    // place for it.
    EXPECT_THROW(Written(*system, v, {modifier}), std::runtime_error);
}

TEST(ParticleGeom, AModifierEntryThatIsNoModifierFailsTheRead) {
    const FileVersion v = V(20, 0, 0, 5);
    ObjectList objects = {CreateBlock("NiNode")};
    NiParticleSystem system;
    InStream in(SystemBytes(v, true, {0}).str());
    LinkStack links;
    // The read takes the index as it is; the class of the target is looked at when links are
    // resolved.
    system.Read(in, links, v, 0);
    try {
        system.ResolveLinks(objects, links, v, 0);
        ADD_FAILURE() << "a node was taken as a modifier";
    } catch (const std::runtime_error& e) {
        // The data link is empty and the node is the one target given, so this text must come from
        // the modifier entry.
        EXPECT_STREQ(e.what(), kCastError);
    }
}

} // namespace
