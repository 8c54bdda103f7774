// Particle-system emitters: layouts per version, link binding and casts,
// owned links, listing.
#include "../scene/EffectTestSupport.h"

#include "blocks/particles/NiParticles.h"
#include "blocks/particles/PSysEmitters.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

using namespace Vornik;
using namespace EffectTest;

namespace {

// Links in the test bytes are positions in this list. Blocks 1 and 3 both pass as nodes, the
// second through a derived class, and blocks 0 and 2 both pass as meshes. Block 0 also serves as
// the modifiers' target.
ObjectList LinkTargets() {
    return {CreateBlock("NiParticleSystem"), // 0
            CreateBlock("NiNode"),           // 1
            CreateBlock("NiTriShape"),       // 2
            CreateBlock("NiBillboardNode")}; // 3
}

bool HasRadiusVariation(FileVersion v) { return v > V(10, 1, 0, 0); }
bool HasEmitterObject(FileVersion v) { return v >= V(10, 1, 0, 0); }

// The modifier header and the 56 emitter bytes (52 without the radius
// variation), every value distinct.
Bytes EmitterPart(FileVersion v, uint32_t target) {
    Bytes b;
    b.str("Emitter").u32(1).u32(target);
    Bool(b, v, true);
    for (int i = 1; i <= 6; ++i)
        b.f32(float(i));
    b.f32(0.25f).f32(0.5f).f32(0.75f).f32(1.0f);
    // The variation is the 8. Leaving it out does not renumber the rest, so the radius is 7 and
    // the life spans are 9 and 10 at every version, and one listing can be compared with another.
    for (int i = 7; i <= 10; ++i)
        if (i != 8 || HasRadiusVariation(v)) b.f32(float(i));
    return b;
}

// Returns the owned blocks in the order the block reports them, as plain pointers that keep
// nothing alive.
std::vector<NiObject*> Owned(NiObject& block) {
    std::vector<NiObject*> got;
    for (auto& r : block.OwnedLinks())
        got.push_back(r.Get());
    return got;
}

const FileVersion kVersions[] = {V(4, 0, 0, 2), V(10, 1, 0, 0), V(10, 2, 0, 0), V(20, 0, 0, 4),
                                 V(20, 0, 0, 5)};

TEST(PSysEmitter, VolumeEmittersRoundTripAtEachLayout) {
    struct Case {
        const char* name;
        // Number of floats the class adds after the emitter object: three for the box, two for the
        // cylinder, one for the sphere and none for the array emitter.
        int floats;
    } cases[] = {{"NiPSysBoxEmitter", 3},
                 {"NiPSysCylinderEmitter", 2},
                 {"NiPSysSphereEmitter", 1},
                 {"BSPSysArrayEmitter", 0}};
    for (const auto& c : cases) {
        for (FileVersion v : kVersions) {
            for (uint32_t node : {1u, 3u, kNone}) {
                SCOPED_TRACE(testing::Message() << c.name << " " << std::hex << v << " " << node);
                Bytes b = EmitterPart(v, 0);
                EXPECT_EQ(b.size(), (v <= V(4, 1, 0, 1) ? 23u : 20u) +
                                        (HasRadiusVariation(v) ? 56u : 52u));
                const bool hasObject = HasEmitterObject(v);
                if (hasObject) b.u32(node);
                for (int i = 0; i < c.floats; ++i)
                    b.f32(11.5f + float(i));
                ObjectList objects = LinkTargets();
                // The target and, where stored, the emitter object. An empty link still takes a
                // place in the count.
                auto block = RoundTrip(c.name, b, v, objects, hasObject ? 2 : 1);
                ASSERT_TRUE(block);
                EXPECT_TRUE(CastBlock<NiPSysVolumeEmitter>(block));
                // The emitter object is a weak link: not owned, not counted.
                EXPECT_TRUE(Owned(*block).empty());
                EXPECT_EQ(objects[1]->RefCount(), 1);
                const std::string text = block->AsText(false);
                // Where the version has no such field the listing still prints the line, with a
                // null address.
                const void* expected = hasObject && node != kNone ? objects[node].Get() : nullptr;
                EXPECT_NE(text.find("\n  Emitter Object:  " + Addr(expected) + "\n"),
                          std::string::npos);
            }
        }
    }
}

TEST(PSysEmitter, MeshEmitterRoundTripsAtEachLayout) {
    for (FileVersion v : kVersions) {
        for (size_t meshes : {0u, 3u}) {
            SCOPED_TRACE(testing::Message() << std::hex << v << " " << meshes);
            Bytes b = EmitterPart(v, 0);
            // The count is written even when it is 0; the fields after the meshes follow directly.
            b.u32(uint32_t(meshes));
            // A shape, none, and a particle system (a triangle geometry too).
            const uint32_t indices[] = {2, kNone, 0};
            for (size_t i = 0; i < meshes; ++i)
                b.u32(indices[i]);
            // Velocity type, emission type and the three floats of the axis, 20 bytes in all.
            b.u32(7).u32(8).f32(0).f32(0).f32(1);
            ObjectList objects = LinkTargets();
            // The empty entry counts as a link: target plus three meshes makes 4.
            auto block = RoundTrip("NiPSysMeshEmitter", b, v, objects, 1 + meshes);
            ASSERT_TRUE(block);
            EXPECT_FALSE(CastBlock<NiPSysVolumeEmitter>(block));
            // The empty entry is missing from the owned links, though it keeps its place in the
            // file. The target is not owned either: block 0 appears here through the third mesh.
            EXPECT_EQ(Owned(*block),
                      meshes ? (std::vector<NiObject*>{objects[2].Get(), objects[0].Get()})
                             : std::vector<NiObject*>{});
        }
    }
}

// A particle system owns its emitters, a mesh emitter its meshes, which may
// be particle systems again: releasing the head of a deep nesting must not
// recurse once per level.
TEST(PSysEmitter, ADeepNestingReleasesWithoutExhaustingTheStack) {
    const FileVersion v = V(20, 0, 0, 5);
    const uint32_t n = 200000;
    ObjectList systems;
    systems.reserve(n);
    for (uint32_t i = 0; i < n; ++i)
        systems.push_back(CreateBlock("NiParticleSystem"));
    // Chains the systems: system i gets an emitter whose single mesh is system i + 1, and the last
    // emitter has an empty mesh link. The index works because the links are resolved against the
    // list of systems itself.
    for (uint32_t i = 0; i < n; ++i) {
        Bytes b = EmitterPart(v, kNone);
        // The 20 zero bytes are the two types and the axis that follow the meshes.
        b.u32(1).u32(i + 1 < n ? i + 1 : kNone).zeros(20);
        BlockRef<NiPSysMeshEmitter> emitter(new NiPSysMeshEmitter);
        InStream in(b.str());
        LinkStack links;
        emitter->Read(in, links, v, 0);
        emitter->ResolveLinks(systems, links, v, 0);
        CastBlock<NiParticleSystem>(systems[i])->SetModifiers({BlockRef<NiPSysModifier>(emitter)});
    }
    BlockRef<NiObject> head = systems[0];
    // While the list holds the systems, letting go of the head would free nothing. After this the
    // chain hangs on the head alone, with 200000 systems and as many emitters behind it.
    systems.clear();
    EXPECT_EQ(head->OwnedLinks().size(), 1u);
    // Drops the last outside reference, so the whole chain is released within this one statement.
    head = nullptr; // must return
}

TEST(PSysEmitter, LinksOfTheWrongClassAreRefused) {
    const FileVersion v = V(20, 0, 0, 5);
    struct Case {
        const char* name;
        std::vector<uint32_t> own;
        // Zero bytes after the links that complete the block: the radius of the sphere, or the two
        // types and the axis of the mesh emitter.
        size_t after;
    } cases[] = {
        {"NiPSysSphereEmitter", {0}, 4},   // a particle system is no node
        {"NiPSysMeshEmitter", {2, 1}, 20}, // the second mesh is a node
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = EmitterPart(v, 0);
        // The mesh list starts with its count, while the emitter object of the sphere is a single
        // link without one.
        if (std::string(c.name) == "NiPSysMeshEmitter") b.u32(uint32_t(c.own.size()));
        for (uint32_t i : c.own)
            b.u32(i);
        b.zeros(c.after);
        auto block = CreateBlock(c.name);
        InStream in(b.str());
        LinkStack links;
        block->Read(in, links, v, 0);
        // The read must use up the bytes exactly. The exception below then comes from the class of
        // a link and not from a wrong layout.
        EXPECT_TRUE(in.AtEnd());
        ObjectList objects = LinkTargets();
        EXPECT_THROW(block->ResolveLinks(objects, links, v, 0), std::runtime_error);
    }
}

// At 10.1.0.0 the node follows the life spans, where a radius variation
// would stand before them in later files.
TEST(PSysEmitter, BoxListing) {
    const FileVersion v = V(10, 1, 0, 0);
    Bytes b = EmitterPart(v, 0);
    // Emitter object first, then width, height and depth.
    b.u32(1).f32(11).f32(12).f32(13);
    ObjectList objects = LinkTargets();
    auto block = RoundTrip("NiPSysBoxEmitter", b, v, objects, 2);
    ASSERT_TRUE(block);
    // The radius variation is listed as 0, its default, because the file does not hold it. A
    // reader that expected it would take the 9 of the life span for it and shift what follows.
    EXPECT_EQ(block->AsText(false), "  Name:  Emitter\n"
                                    "  Order:  1\n"
                                    "  Target:  " +
                                        Addr(objects[0].Get()) +
                                        "\n"
                                        "  Active:  1\n"
                                        "  Speed:  1\n"
                                        "  Speed Variation:  2\n"
                                        "  Declination:  3\n"
                                        "  Declination Variation:  4\n"
                                        "  Planar Angle:  5\n"
                                        "  Planar Angle Variation:  6\n"
                                        "  Initial Color:  {R:  0.25 G:   0.5 B:  0.75 A:     1}\n"
                                        "  Initial Radius:  7\n"
                                        "  Radius Variation:  0\n"
                                        "  Life Span:  9\n"
                                        "  Life Span Variation:  10\n"
                                        "  Emitter Object:  " +
                                        Addr(objects[1].Get()) +
                                        "\n"
                                        "  Width:  11\n"
                                        "  Height:  12\n"
                                        "  Depth:  13\n");
}

TEST(PSysEmitter, MeshEmitterListing) {
    const FileVersion v = V(20, 0, 0, 5);
    Bytes b = EmitterPart(v, kNone);
    b.u32(2).u32(2).u32(kNone).u32(7).u32(8).f32(0).f32(0).f32(1);
    ObjectList objects = LinkTargets();
    // Target, shape and empty mesh: three links, although the target and the second mesh are both
    // empty.
    auto block = RoundTrip("NiPSysMeshEmitter", b, v, objects, 3);
    ASSERT_TRUE(block);
    const std::string text = block->AsText(false);
    // The text starts at the last field of the common part, so it also shows that nothing is
    // listed between that part and the mesh count.
    const std::string own = "  Life Span Variation:  10\n"
                            "  Num Emitter Meshes:  2\n"
                            "    Emitter Meshes[0]:  " +
                            objects[2]->IdText() +
                            "\n"
                            "    Emitter Meshes[1]:  NULL\n"
                            "  Initial Velocity Type:  7\n"
                            "  Emission Type:  8\n"
                            "  Emission Axis:  (     0,     0,     1)\n";
    ASSERT_GE(text.size(), own.size());
    EXPECT_EQ(text.substr(text.size() - own.size()), own);
    EXPECT_EQ(text.find("Emitter Object"), std::string::npos);
}

TEST(PSysEmitter, ANewEmitterListsAZeroColour) {
    // Nothing is read into this block; the values come from its construction.
    auto block = CreateBlock("NiPSysSphereEmitter");
    EXPECT_NE(
        block->AsText(false).find("  Initial Color:  {R:     0 G:     0 B:     0 A:     0}\n"),
        std::string::npos);
}

TEST(PSysEmitter, ClassTree) {
    // The two base classes cannot be created by name, so volume emitters are tested through their
    // four derived classes.
    EXPECT_FALSE(CreateBlock("NiPSysEmitter"));
    EXPECT_FALSE(CreateBlock("NiPSysVolumeEmitter"));
    EXPECT_EQ(NiPSysEmitter::TYPE.Parent(), &NiPSysModifier::TYPE);
    EXPECT_EQ(NiPSysVolumeEmitter::TYPE.Parent(), &NiPSysEmitter::TYPE);
    EXPECT_EQ(NiPSysMeshEmitter::TYPE.Parent(), &NiPSysEmitter::TYPE);
    for (const char* name :
         {"NiPSysBoxEmitter", "NiPSysCylinderEmitter", "NiPSysSphereEmitter", "BSPSysArrayEmitter"})
        EXPECT_EQ(CreateBlock(name)->TypeObject().Parent(), &NiPSysVolumeEmitter::TYPE) << name;
}

} // namespace
