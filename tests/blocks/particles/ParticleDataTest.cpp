// Particle data: the per-particle lists of each class, sized by the vertex
// count of the geometry-data part, per layout; listings of flagged lists and
// of rows.
#include "ParticleGeomSupport.h"

#include "blocks/particles/NiParticlesData.h"
#include "blocks/particles/PSysModifiers.h"
#include "blocks/scene/NiNode.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

using namespace Vornik;
using namespace ParticleTest;

namespace {

// Which flagged lists a fixture holds; the fixture writes every flag it
// sets, and its list, where the version stores them.
struct Flags {
    // A braced list fills these in order and leaves the rest false, so `{true}` sets only the
    // first and `{false, true, true}` skips the sizes.
    bool first = false;  // sizes; unknown floats 1
    bool second = false; // unknown floats; unknown floats 2
    bool third = false;  // rotations; unknown bool 1
    bool fourth = false; // unknown bool 2
};

// Writes `count` consecutive values from `base`, so a list read from the wrong offset or in the
// wrong order differs at once. Eight values from 0.5 run 0.5 to 7.5, which makes the second row of
// four start at 4.5.
void Floats(Bytes& b, size_t count, float base) {
    for (size_t i = 0; i < count; ++i)
        b.f32(base + static_cast<float>(i));
}
// Counts up like `Floats`, but in bytes: the cast wraps past 255 to 0. Four bytes for each of two
// vertices from 200 give 200 to 207.
void Octets(Bytes& b, size_t count, uint8_t base) {
    for (size_t i = 0; i < count; ++i)
        b.u8(static_cast<uint8_t>(base + i));
}

Bytes AutoNormalPart(FileVersion v, uint16_t n, const Flags& f, bool withVertices = true,
                     uint16_t particles = 12) {
    Bytes b = GeomDataBytes(v, n, withVertices);
    if (v <= V(4, 0, 0, 2)) b.u16(particles);
    if (v <= V(10, 0, 1, 0)) b.f32(0.75f);
    if (v <= V(4, 0, 0, 2)) b.u16(5);
    if (v >= V(4, 1, 0, 12) && v <= V(10, 0, 1, 0)) b.u16(77);
    Bool(b, v, f.first);
    // The list is sized by `n` even when `withVertices` is false, since the vertex count is stored
    // apart from the vertices.
    if (f.first) Floats(b, n, 1.0f);
    return b;
}

// Plain particle data of 4.0.0.2 stores no rotations; the derived classes
// store them in every version. Plain data of 20.0.0.4 with user version 0
// ends with two more bytes.
Bytes ParticlesPart(FileVersion v, uint16_t n, const Flags& f, bool plain = true,
                    UserVersion user = 0) {
    Bytes b = AutoNormalPart(v, n, f);
    if (v >= V(10, 1, 0, 0)) {
        // This second active count is a field of its own, apart from the 5 that `AutoNormalPart`
        // writes up to 4.0.0.2.
        b.u16(4);
        Bool(b, v, f.second);
        if (f.second) Floats(b, n, 20.0f);
    }
    if (!plain || v != V(4, 0, 0, 2)) {
        Bool(b, v, f.third);
        // A rotation is four floats, so two vertices take eight.
        if (f.third) Floats(b, 4 * size_t(n), 0.5f);
    }
    if (plain && v == V(20, 0, 0, 4) && user == 0) b.u8(5).u8(6);
    return b;
}

// The part that both particle system classes share. The flags gate the two float lists alone; the
// short 33 and the byte 201 are written in any case.
Bytes APSysPart(FileVersion v, uint16_t n, const Flags& f) {
    Bytes b = GeomDataBytes(v, n);
    Bool(b, v, f.first);
    if (f.first) Floats(b, n, 3.0f);
    b.u16(33);
    Bool(b, v, f.second);
    if (f.second) Floats(b, n, 40.0f);
    return b.u8(201);
}

Bytes PSysDataBytes(FileVersion v, uint16_t n, const Flags& f) {
    Bytes b = APSysPart(v, n, f);
    if (v <= V(10, 2, 0, 0)) Floats(b, 10 * size_t(n), 100.0f);
    if (v >= V(20, 0, 0, 4)) {
        Bool(b, v, f.third);
        // The flag does not gate the rows, it widens them: each vertex has 32 bytes with it and 28
        // without. Two vertices give 64 or 56 bytes, counting up from 1.
        Octets(b, (f.third ? 32 : 28) * size_t(n), 1);
        b.u8(9);
        Bool(b, v, f.fourth);
        if (f.fourth) Octets(b, 4 * size_t(n), 200);
    }
    // In decimal this is 12648430, the number the listing test looks for.
    return b.u32(0xC0FFEE);
}

// Links: the modifier 0, the list {1, none}, the node 2.
Bytes MeshPSysDataBytes(FileVersion v, uint16_t n) {
    // With both flags clear the two flagged lists are absent, so `n` sizes just the rows of 4, 10
    // and 12 floats below.
    Bytes b = APSysPart(v, n, {});
    if (v >= V(20, 0, 0, 5)) b.u8(11);
    if (v <= V(20, 0, 0, 4)) {
        Floats(b, 4 * size_t(n), 1.0f);
        Floats(b, 10 * size_t(n), 50.0f);
    }
    if (v >= V(20, 0, 0, 5)) Floats(b, 12 * size_t(n), 70.0f);
    b.u32(321);
    if (v <= V(20, 0, 0, 4)) b.u32(0);
    // After a byte comes the link count, then the links. The empty second entry still takes its
    // place in the list.
    if (v >= V(10, 2, 0, 0) && v <= V(20, 0, 0, 4)) b.u8(2).u32(2).u32(1).u32(kNone);
    if (v >= V(20, 0, 0, 5)) b.u16(4).u32(5).u8(6).u32(7).u32(8);
    if (v >= V(10, 2, 0, 0)) b.u32(2);
    return b;
}
size_t MeshPSysDataLinks(FileVersion v) {
    return GeomDataLinks(v) + (v <= V(20, 0, 0, 4) ? 1 : 0) +
           ((v >= V(10, 2, 0, 0) && v <= V(20, 0, 0, 4)) ? 2 : 0) + (v >= V(10, 2, 0, 0) ? 1 : 0);
}

struct Case {
    const char* name;
    FileVersion v;
    uint16_t n;
    Flags flags;
    UserVersion user = 0;
};

TEST(ParticleData, OlderParticleDataRoundTripsAtEachLayout) {
    // The rows sit at the edges of the version ranges tested in the fixtures. A row with `n` 0 and
    // its flag set checks that a set flag over an empty list survives the round trip.
    const Case cases[] = {
        {"NiAutoNormalParticlesData", V(4, 0, 0, 2), 3, {true}},
        {"NiAutoNormalParticlesData", V(4, 1, 0, 12), 3, {true}},
        {"NiAutoNormalParticlesData", V(4, 2, 2, 0), 0, {true}},
        {"NiAutoNormalParticlesData", V(10, 0, 1, 0), 2, {false}},
        {"NiAutoNormalParticlesData", V(10, 1, 0, 0), 2, {true}},
        {"NiParticlesData", V(4, 0, 0, 2), 2, {true, true, true}},
        {"NiParticlesData", V(10, 0, 1, 0), 2, {true, true, true}},
        {"NiParticlesData", V(10, 1, 0, 0), 3, {false, true, true}},
        {"NiParticlesData", V(20, 0, 0, 4), 2, {true, true, true}, 0},
        {"NiParticlesData", V(20, 0, 0, 4), 2, {true, true, true}, 11},
        {"NiParticlesData", V(20, 0, 0, 5), 2, {true, false, false}},
        {"NiRotatingParticlesData", V(4, 0, 0, 2), 2, {true, false, true}},
        {"NiRotatingParticlesData", V(4, 2, 2, 0), 2, {false, false, true}},
        {"NiRotatingParticlesData", V(20, 0, 0, 4), 2, {true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << std::hex << c.v << " user " << c.user);
        const std::string name = c.name;
        const bool rotating = name == "NiRotatingParticlesData";
        const Bytes bytes = name == "NiAutoNormalParticlesData"
                                ? AutoNormalPart(c.v, c.n, c.flags)
                                : ParticlesPart(c.v, c.n, c.flags, !rotating, c.user);
        auto block = RoundTrip(c.name, bytes, c.v, {}, GeomDataLinks(c.v), c.user);
        // The cast to the base class works for all three classes of the table, so the checks on
        // the shared fields are written once.
        auto data = CastBlock<NiAutoNormalParticlesData>(block);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->GetSizes().size(), c.flags.first ? c.n : 0u);
        // Where the version stores no count or size, the block must keep 0 rather than take a
        // value from the neighbouring bytes.
        EXPECT_EQ(data->GetNumParticles(), c.v <= V(4, 0, 0, 2) ? 12 : 0);
        EXPECT_EQ(data->GetSize(), c.v <= V(10, 0, 1, 0) ? 0.75f : 0.0f);
        // The cast yields null for the auto-normal rows, which skips the checks on fields they
        // lack.
        if (auto particles = CastBlock<NiParticlesData>(block)) {
            const bool stored = rotating || c.v != V(4, 0, 0, 2);
            EXPECT_EQ(particles->GetRotations().size(), c.flags.third && stored ? c.n : 0u);
            EXPECT_EQ(particles->GetActiveCount(), c.v >= V(10, 1, 0, 0) ? 4 : 0);
            // Only the plain class has the trailing bytes, in its listing too.
            EXPECT_EQ(block->AsText(false).find("  Trailing Byte 2:  ") != std::string::npos,
                      !rotating);
        }
    }
}

TEST(ParticleData, MeshesDataOwnsItsLink) {
    for (FileVersion v : {V(4, 0, 0, 2), V(4, 2, 2, 0), V(10, 1, 0, 0), V(20, 0, 0, 4)}) {
        SCOPED_TRACE(testing::Message() << std::hex << v);
        ObjectList objects = {CreateBlock("NiNode")};
        // The non-plain form is needed, as the link comes after the rotations in each of these
        // versions.
        Bytes bytes = ParticlesPart(v, 2, {true, true, true}, false);
        bytes.u32(0);
        auto block = RoundTrip("NiParticleMeshesData", bytes, v, objects, GeomDataLinks(v) + 1);
        auto data = CastBlock<NiParticleMeshesData>(block);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->GetUnknownLink2(), objects[0]);
        const auto owned = block->OwnedLinks();
        ASSERT_EQ(owned.size(), 1u);
        EXPECT_EQ(owned.front(), objects[0]);
    }
    // The link must name a scene object.
    const FileVersion v = V(10, 1, 0, 0);
    // Index 0 is in range but names a data block, so the failure comes from its type and not from
    // a missing object.
    ObjectList objects = {CreateBlock("NiParticlesData")};
    NiParticleMeshesData data;
    InStream in((ParticlesPart(v, 0, {}, false).u32(0)).str());
    LinkStack links;
    // Reading succeeds because it merely pushes the index; the type is checked when the link is
    // resolved.
    data.Read(in, links, v, 0);
    EXPECT_THROW(data.ResolveLinks(objects, links, v, 0), std::runtime_error);
}

TEST(ParticleData, SystemDataRoundTripsAtEachLayout) {
    // Between them the rows cover float rows, no rows at all, and byte rows of both widths, with
    // the last flagged list present and absent. The last row sets every flag over zero vertices.
    const Case cases[] = {
        {"NiPSysData", V(10, 1, 0, 0), 2, {true, true}},
        {"NiPSysData", V(10, 2, 0, 0), 2, {false, true}},
        {"NiPSysData", V(20, 0, 0, 0), 3, {true, false}},
        {"NiPSysData", V(20, 0, 0, 4), 2, {false, false, true, true}},
        {"NiPSysData", V(20, 0, 0, 4), 2, {true, true, false, false}},
        {"NiPSysData", V(20, 0, 0, 5), 0, {true, true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.name << " " << std::hex << c.v << " " << c.flags.third << c.flags.fourth);
        RoundTrip(c.name, PSysDataBytes(c.v, c.n, c.flags), c.v, {}, GeomDataLinks(c.v));
    }
}

TEST(ParticleData, MeshSystemDataRoundTripsAtEachLayout) {
    for (FileVersion v : {V(10, 1, 0, 0), V(10, 2, 0, 0), V(20, 0, 0, 4), V(20, 0, 0, 5)}) {
        SCOPED_TRACE(testing::Message() << std::hex << v);
        ObjectList objects = {CreateBlock("NiPSysPositionModifier"),
                              CreateBlock("NiPSysGravityModifier"), CreateBlock("NiNode")};
        auto block =
            RoundTrip("NiMeshPSysData", MeshPSysDataBytes(v, 2), v, objects, MeshPSysDataLinks(v));
        auto data = CastBlock<NiMeshPSysData>(block);
        ASSERT_TRUE(data);
        const bool old = v <= V(20, 0, 0, 4), mid = v >= V(10, 2, 0, 0) && old;
        EXPECT_EQ(data->GetModifier().Get(), old ? objects[0].Get() : nullptr);
        const auto list = data->GetUnknownLinks();
        ASSERT_EQ(list.size(), mid ? 2u : 0u);
        if (mid) {
            EXPECT_EQ(list[0], objects[1]);
            // The empty entry must stay as a null in its place, or the count written back would
            // change.
            EXPECT_FALSE(list[1]);
        }
        EXPECT_EQ(data->GetUnknownLink2().Get(), v >= V(10, 2, 0, 0) ? objects[2].Get() : nullptr);
        EXPECT_EQ(block->OwnedLinks().size(),
                  (old ? 1u : 0u) + (mid ? 1u : 0u) + (v >= V(10, 2, 0, 0) ? 1u : 0u));
    }
}

TEST(ParticleData, MeshSystemDataWritesAGrownLinkList) {
    const FileVersion v = V(20, 0, 0, 4);
    ObjectList objects = {CreateBlock("NiPSysPositionModifier"),
                          CreateBlock("NiPSysGravityModifier"), CreateBlock("NiNode")};
    BlockRef<NiMeshPSysData> data(new NiMeshPSysData);
    ReadResolve(*data, MeshPSysDataBytes(v, 1), v, objects);
    auto list = data->GetUnknownLinks();
    // Appends a third entry that names the same block as the modifier link, index 0.
    list.push_back(AsBlock<NiPSysModifier>(objects[0]));
    data->SetUnknownLinks(list);
    Bytes tail;
    // What the end of the block must be: the byte, the count now 3, the links 1, none and 0, then
    // the node 2. The count has to follow the list rather than the 2 that was read.
    tail.u8(2).u32(3).u32(1).u32(kNone).u32(0).u32(2);
    const std::string bytes = Written(*data, v, objects);
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail.str());
    // The modifier block counts twice, once by its own link and once by the list; with the gravity
    // modifier and the node that makes four.
    EXPECT_EQ(data->OwnedLinks().size(), 4u);
    const std::string text = data->AsText(false);
    EXPECT_NE(text.find("  Num Unknown Links:  3\n"), std::string::npos);
    EXPECT_NE(text.find("    Unknown Links[2]:  " + objects[0]->IdText() + "\n"),
              std::string::npos);
}

TEST(ParticleData, ParticlesListingShowsBothActiveCountsAndFlaggedLists) {
    const FileVersion v = V(10, 1, 0, 0);
    const Bytes bytes = ParticlesPart(v, 2, {true, false, true});
    BlockRef<NiParticlesData> data(new NiParticlesData);
    ReadResolve(*data, bytes, v);
    // Reads just the geometry part from the front of the same bytes, so the text below holds the
    // particle lines alone.
    const std::string base = ParentListing<NiTriBasedGeomData>(bytes, v);
    EXPECT_EQ(data->AsText(false), base + "  Num Particles:  0\n"
                                          "  Size:  0\n"
                                          "  Num Active:  0\n"
                                          "  Unknown Short:  0\n"
                                          "  Has Sizes:  1\n"
                                          "      Sizes[0]:  1\n"
                                          "      Sizes[1]:  2\n"
                                          "  Num Active:  4\n"
                                          "  Has Unknown Floats:  0\n"
                                          "  Has Rotations:  1\n"
                                          "      Rotations[0]:  [   0.5,(   1.5,   2.5,   3.5)]\n"
                                          "      Rotations[1]:  [   4.5,(   5.5,   6.5,   7.5)]\n"
                                          "  Trailing Byte 1:  0\n"
                                          "  Trailing Byte 2:  0\n");
}

TEST(ParticleData, SystemDataListingCutsEachRowOfBytes) {
    const FileVersion v = V(20, 0, 0, 4);
    const Bytes bytes = PSysDataBytes(v, 3, {false, false, true, false});
    BlockRef<NiPSysData> data(new NiPSysData);
    ReadResolve(*data, bytes, v);
    std::string want = ParentListing<NiTriBasedGeomData>(bytes, v) +
                       "  Has Unknown Floats 1:  0\n  Unknown Short 3:  33\n"
                       "  Has Unknown Floats 2:  0\n  Unknown Byte 1:  201\n"
                       "  Unknown Bool 1:  1\n";
    for (int row = 0; row < 3; ++row) {
        // Columns 0 to 20 are shown, 21 of the 32. Row 1 starts at 1 + 32 * 1 + 0 = 33, so the
        // hidden bytes still count in the numbering.
        for (int col = 0; col <= 20; ++col)
            want += "        Unknown Bytes[" + std::to_string(row) + "][" + std::to_string(col) +
                    "]:  " + std::to_string(1 + 32 * row + col) + "\n";
        // The limit starts afresh with each row, so the notice comes three times and not once at
        // the end.
        want += kTruncation;
    }
    want += "  Unknown Byte 3:  9\n  Unknown Bool 2:  0\n  Unknown Int 1:  12648430\n";
    EXPECT_EQ(data->AsText(false), want);
    // Verbose mode shows the last byte of the last row: 1 + 32 * 2 + 31 = 96.
    EXPECT_NE(data->AsText(true).find("        Unknown Bytes[2][31]:  96\n"), std::string::npos);
}

TEST(ParticleData, MeshSystemDataListingShowsEveryRowList) {
    const FileVersion v = V(20, 0, 0, 5);
    const Bytes bytes = MeshPSysDataBytes(v, 1);
    ObjectList objects = {CreateBlock("NiPSysPositionModifier"),
                          CreateBlock("NiPSysGravityModifier"), CreateBlock("NiNode")};
    BlockRef<NiMeshPSysData> data(new NiMeshPSysData);
    ReadResolve(*data, bytes, v, objects);
    std::string want = ParentListing<NiTriBasedGeomData>(bytes, v) +
                       "  Has Unknown Floats 1:  0\n  Unknown Short 3:  33\n"
                       "  Has Unknown Floats 2:  0\n  Unknown Byte 1:  201\n"
                       "  Unknown Byte 11:  11\n";
    // Twelve columns stay under the cut, so the row is shown whole, 70 to 81, without the notice.
    for (int col = 0; col < 12; ++col)
        want += "      Unknown Floats 5[0][" + std::to_string(col) +
                "]:  " + std::to_string(70 + col) + "\n";
    want += "  Unknown Int 1:  321\n  Modifier:  NULL\n  Unknown Byte 2:  0\n"
            "  Num Unknown Links:  0\n  Unknown Short 4:  4\n  Unknown Int 2:  5\n"
            "  Unknown Byte 12:  6\n  Unknown Int 3:  7\n  Unknown Int 4:  8\n"
            "  Unknown Link 2:  " +
            objects[2]->IdText() + "\n";
    EXPECT_EQ(data->AsText(false), want);
}

TEST(ParticleData, DataWithoutStoredVerticesKeepsItsListsInStep) {
    // The count stays as read when no vertex is stored, so the lists it sized
    // are written in full and read back alike.
    const FileVersion v = V(10, 1, 0, 0);
    RoundTrip("NiAutoNormalParticlesData", AutoNormalPart(v, 3, {true}, false), v, {},
              GeomDataLinks(v));
}

TEST(ParticleData, AListOutOfStepWithTheVerticesRefusesTheWrite) {
    const FileVersion v = V(10, 1, 0, 0);
    BlockRef<NiAutoNormalParticlesData> data(new NiAutoNormalParticlesData);
    ReadResolve(*data, AutoNormalPart(v, 2, {true}), v);
    // Three vertices now stand against the two sizes that were read. Written like this, a reader
    // would take three floats where two are stored.
    data->SetVertices({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}});
    EXPECT_THROW(Written(*data, v), std::runtime_error);
    data->SetSizes({1, 2, 3});
    const std::string bytes = Written(*data, v);
    BlockRef<NiAutoNormalParticlesData> back(new NiAutoNormalParticlesData);
    ReadResolve(*back, bytes, v);
    EXPECT_EQ(back->GetSizes(), (std::vector<float>{1, 2, 3}));
    // With the flag clear the list is not written, whatever it holds.
    data->SetHasSizes(false);
    data->SetSizes({});
    EXPECT_NO_THROW(Written(*data, v));
}

// "Num Particles" (up to 4.0.0.2) counts at least the particles the data
// holds, as in real files (some count more): one a file gave is kept when
// it does, and one that no file gave is the vertex count.
TEST(ParticleData, TheParticleCountCoversTheVertices) {
    // `from` is the version read, `stored` the count in its bytes, `written` the count expected at
    // 4.0.0.2. A stored 12 covers three vertices and is kept; a stored 1 does not and becomes 3.
    struct Case {
        FileVersion from;
        uint16_t stored;
        uint16_t written;
    } cases[] = {{V(10, 0, 1, 0), 0, 3}, {V(4, 1, 0, 12), 0, 3}, {V(4, 0, 0, 2), 12, 12},
                 {V(4, 0, 0, 2), 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.from << " " << c.stored);
        NiAutoNormalParticlesData data;
        ReadResolve(data, AutoNormalPart(c.from, 3, {true}, true, c.stored), c.from);
        // The count stands right after the geometry-data part.
        const std::string written = Written(data, V(4, 0, 0, 2));
        // The fixture's length serves as the offset of the count, so the geometry part written
        // must be as long as the fixture's: 72 bytes for three vertices.
        const size_t at = GeomDataBytes(V(4, 0, 0, 2), 3).size();
        ASSERT_GE(written.size(), at + 2);
        EXPECT_EQ(written.substr(at, 2), Bytes().u16(c.written).str());
    }
}

TEST(ParticleData, AVertexCountBeyondTheBytesLeftIsRefused) {
    const FileVersion v = V(10, 1, 0, 0);
    // No vertices are stored, so the geometry part itself reads through despite the count of
    // 65535.
    Bytes bytes = GeomDataBytes(v, 65535, false);
    // Both flags are clear, so the flagged lists take nothing and the unflagged rows meet the
    // shortage: 655350 floats are called for and a single one is left.
    bytes.u8(0).u16(0).u8(0).u8(0).f32(1);
    NiPSysData data;
    InStream in(bytes.str());
    LinkStack links;
    EXPECT_THROW(data.Read(in, links, v, 0), std::runtime_error);
}

} // namespace
