// Skin partitions: the layouts of the has-flags by version, the triangle
// count, the count refresh, the listing and the writes that are refused
// because they would not read back.
#include "EffectTestSupport.h"

#include "blocks/scene/NiSkinPartition.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

using namespace Vornik;
using namespace EffectTest;

namespace {

// One partition as a file would hold it. Flags and tables are separate fields so that a test can
// let them disagree. The defaults describe two vertices, two bones, two weights per vertex and one
// triangle.
struct Part {
    std::vector<uint16_t> bones{3, 4};
    bool hasMap = true;
    std::vector<uint16_t> map{10, 11};
    bool hasWeights = true;
    std::vector<std::vector<float>> weights{{0.25f, 0.75f}, {0.5f, 0.5f}};
    // Kept apart from `strips`, because a file can hold the lengths while its flag says that no
    // strip data follows.
    std::vector<uint16_t> lengths;
    bool hasStrips = true;
    std::vector<std::vector<uint16_t>> strips;
    std::vector<std::array<uint16_t, 3>> triangles{{0, 1, 2}};
    bool hasBoneIndices = true;
    std::vector<std::vector<uint8_t>> boneIndices{{0, 1}, {1, 0}};
    int storedTriangles = -1; // -1: what the strips or the list describe
};

bool Present(FileVersion v, bool flag) {
    return v <= V(10, 0, 1, 2) || (v >= V(10, 1, 0, 0) && flag);
}

// Builds the expected bytes independently of the block's own writer. Counts are derived from the
// tables, so a test changes a table and gets a consistent file, unless it sets storedTriangles.
Bytes PartitionBytes(FileVersion v, const std::vector<Part>& parts) {
    Bytes b;
    b.u32(static_cast<uint32_t>(parts.size()));
    for (const Part& p : parts) {
        // The longest of the three tables gives the vertex count, so a part may leave out its map
        // and still state 2 vertices through the weights or bone indices.
        const size_t nv = std::max({p.map.size(), p.weights.size(), p.boneIndices.size()});
        // The row width comes from the weights and, without them, from the bone indices, as both
        // tables have one entry per vertex and weight. With neither it is 0.
        const size_t nwpv = !p.weights.empty()       ? p.weights[0].size()
                            : !p.boneIndices.empty() ? p.boneIndices[0].size()
                                                     : 0;
        uint16_t ntri = static_cast<uint16_t>(p.triangles.size());
        // Any strip length makes the strips decide the count, and the triangle list is ignored. A
        // strip of l points makes l - 2 triangles, so lengths 5 and 4 give 3 + 2 = 5.
        if (!p.lengths.empty()) {
            ntri = 0;
            for (uint16_t l : p.lengths)
                ntri = static_cast<uint16_t>(ntri + l - 2);
        }
        // Applied last, so a test can store a count that the faces do not make.
        if (p.storedTriangles >= 0) ntri = static_cast<uint16_t>(p.storedTriangles);
        b.u16(uint16_t(nv)).u16(ntri).u16(uint16_t(p.bones.size())).u16(uint16_t(p.lengths.size()));
        b.u16(uint16_t(nwpv));
        for (uint16_t x : p.bones)
            b.u16(x);
        // The flag is written just before its table, and only from 10.1.0.0. Older files have no
        // byte for it, so Present decides there from the version alone.
        if (v >= V(10, 1, 0, 0)) Bool(b, v, p.hasMap);
        if (Present(v, p.hasMap))
            for (uint16_t x : p.map)
                b.u16(x);
        if (v >= V(10, 1, 0, 0)) Bool(b, v, p.hasWeights);
        if (Present(v, p.hasWeights))
            for (const auto& row : p.weights)
                for (float w : row)
                    b.f32(w);
        // The lengths have no flag and are present at every version; their number was stored among
        // the counts above.
        for (uint16_t l : p.lengths)
            b.u16(l);
        if (v >= V(10, 1, 0, 0)) Bool(b, v, p.hasStrips);
        if (Present(v, p.hasStrips))
            for (const auto& row : p.strips)
                for (uint16_t x : row)
                    b.u16(x);
        // Triangles follow whenever there are no strip lengths, even with hasStrips false. That is
        // how the tests build a file whose flag denies its faces.
        if (p.lengths.empty())
            for (const auto& t : p.triangles)
                b.u16(t[0]).u16(t[1]).u16(t[2]);
        Bool(b, v, p.hasBoneIndices);
        if (p.hasBoneIndices)
            for (const auto& row : p.boneIndices)
                for (uint8_t x : row)
                    b.u8(x);
    }
    return b;
}

// Reads one block and checks that all bytes were used and no link was pushed. With no links there
// is nothing to resolve, so the block can be written as soon as it is returned.
BlockRef<NiSkinPartition> Read(const std::string& bytes, FileVersion v) {
    BlockRef<NiSkinPartition> block(new NiSkinPartition);
    InStream in(bytes);
    LinkStack links;
    block->Read(in, links, v, 0);
    EXPECT_TRUE(in.AtEnd()) << in.Remaining() << " bytes left unread";
    EXPECT_TRUE(links.empty());
    return block;
}

// A part whose faces are strips of the given lengths, each counting up from 0: length 4 gives 0,
// 1, 2, 3. The map, weights and bone indices keep their defaults.
Part Stripped(std::vector<uint16_t> lengths, bool hasStrips = true) {
    Part p;
    p.lengths = lengths;
    p.hasStrips = hasStrips;
    // Strips and triangles exclude each other in the file, so the default triangle has to go.
    p.triangles.clear();
    for (uint16_t l : lengths) {
        std::vector<uint16_t> row;
        for (uint16_t i = 0; i < l; ++i)
            row.push_back(i);
        p.strips.push_back(hasStrips ? row : std::vector<uint16_t>());
    }
    if (!hasStrips) p.strips.clear();
    return p;
}

// Tables read from a file before 10.1.0.0, which stores no flags, keep
// their flags set when written at a version that stores them.
TEST(SkinPartition, TablesReadWithoutFlagsAreWrittenWithThem) {
    // One part with triangles and one with strips, since the same flag has to be set for both
    // kinds of faces.
    std::vector<Part> parts{Part(), Stripped({3, 4})};
    auto block = Read(PartitionBytes(V(10, 0, 1, 0), parts), V(10, 0, 1, 0));
    parts[0].hasStrips = true; // its faces are triangles, which the flag announces too
    for (FileVersion v : {V(10, 1, 0, 0), V(20, 0, 0, 5)})
        EXPECT_EQ(Written(*block, v), PartitionBytes(v, parts).str()) << std::hex << v;
}

// Each case must come back byte for byte. Together they cover the three ranges of Present, both
// widths of Bool, and the tables that a flag can leave out.
TEST(SkinPartition, RoundTripsAtEachLayout) {
    // The map goes but the weights stay, so the vertex count is still 2 and the rows after it can
    // be read.
    Part noMap;
    noMap.hasMap = false;
    noMap.map.clear();
    // At this version only the bone indices are left to supply the vertex count and the row width,
    // both 2. The single length 3 still states one strip and one triangle.
    Part noFlags; // 10.0.1.3 holds no map, weights or strips
    noFlags.map.clear();
    noFlags.weights.clear();
    noFlags.lengths = {3};
    noFlags.triangles.clear();
    // Followed by a complete part in its case, so a reader that took bytes for the missing indices
    // would lose its place in the next part.
    Part noIndices;
    noIndices.hasBoneIndices = false;
    noIndices.boneIndices.clear();
    struct Case {
        FileVersion v;
        std::vector<Part> parts;
    } cases[] = {
        {V(4, 0, 0, 2), {Part(), Stripped({3, 4})}},
        {V(10, 0, 1, 2), {Stripped({5, 4}), Part()}},
        {V(10, 0, 1, 3), {noFlags}},
        {V(10, 1, 0, 0), {Stripped({5, 4}), Part()}},
        {V(10, 1, 0, 0), {Stripped({3, 3, 4}, false)}}, // lengths alone, no triangles
        {V(10, 1, 0, 0), {noMap}},                      // "Num Vertices" follows the weights
        {V(20, 0, 0, 5), {noIndices, Part()}},
        {V(20, 0, 0, 5), {}},
    };
    // The last case has no parts at all: the block is then a count of 0 and nothing else.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.v << " parts " << c.parts.size());
        RoundTrip("NiSkinPartition", PartitionBytes(c.v, c.parts), c.v, {}, 0);
    }
}

// The ordinary read decides by the number of strips and takes the triangles even though the flag
// is 0.
TEST(SkinPartition, TrianglesDependOnlyOnTheStripCount) {
    // "Has Strips" 0 and no strips: the triangles are read.
    Part p;
    p.hasStrips = false;
    // The second triangle runs backwards, so finding it at index 1 shows that both were read, and
    // in order.
    p.triangles = {{0, 1, 2}, {2, 1, 0}};
    auto block = Read(PartitionBytes(V(10, 1, 0, 0), {p}), V(10, 1, 0, 0));
    EXPECT_NE(block->AsText(false).find("        Triangles[1]:  {     2,     1,     0}\n"),
              std::string::npos);
}

// From 10.1.0.0 "Has Strips" says whether the faces follow, strips or
// triangles, as real files set it: the strict read (as other readers) reads
// triangles only when it is set, and the writer sets it for them.
TEST(SkinPartition, HasStripsAnnouncesTheTrianglesToo) {
    // The default part with only its flag changed, so the written bytes may differ from the input
    // in that flag alone.
    Part denied;
    denied.hasStrips = false;
    const Bytes bytes = PartitionBytes(V(10, 1, 0, 0), {denied});
    NiSkinPartition strict;
    EXPECT_FALSE(ReadsStrictly(strict, bytes, V(10, 1, 0, 0)));
    // The ordinary read accepts what the strict one refused, and writing the block then mends the
    // flag: the result equals a default part, whose flag is set.
    auto block = Read(bytes, V(10, 1, 0, 0));
    const std::string written = Written(*block, V(10, 1, 0, 0));
    EXPECT_EQ(written, PartitionBytes(V(10, 1, 0, 0), {Part()}).str());
    EXPECT_TRUE(ReadsStrictly(strict, written, V(10, 1, 0, 0)));
    // Before the flag, the triangles always follow.
    EXPECT_TRUE(ReadsStrictly(strict, PartitionBytes(V(10, 0, 1, 2), {Part()}), V(10, 0, 1, 2)));
}

// The count is the sum of length - 2 over the strips, kept in 16 bits, or the size of the triangle
// list when there are no strips.
TEST(SkinPartition, TriangleCount) {
    struct Case {
        std::vector<uint16_t> lengths;
        size_t triangles;
        uint16_t count;
    } cases[] = {
        {{5, 4}, 0, 5},  {{}, 12, 12}, {{3}, 7, 1}, // the list does not count when there are strips
        {{1}, 0, 65535}, // a short strip wraps, unlike the strip data's count
        {{1, 4}, 0, 1},
    };
    for (const auto& c : cases) {
        SkinPartition p;
        p.stripLengths = c.lengths;
        p.triangles.resize(c.triangles);
        EXPECT_EQ(p.TriangleCount(), c.count);
    }
}

TEST(SkinPartition, CountsFollowTheTablesWhenWrittenOrListed) {
    // With strips the reader takes nothing from the triangle count, and files
    // store counts the strips do not make (0, against 5 here): listing and
    // writing keep what was read.
    for (int stored : {0, 7}) {
        SCOPED_TRACE(stored);
        Part p = Stripped({5, 4});
        p.storedTriangles = stored;
        const FileVersion v = V(20, 0, 0, 4);
        auto block = Read(PartitionBytes(v, {p}), v);
        EXPECT_NE(block->AsText(false).find("    Num Triangles:  " + std::to_string(stored) + "\n"),
                  std::string::npos);
        // Writing back the same bytes shows that the stored count survives even though the writer
        // refreshes its counts.
        EXPECT_EQ(Written(*block, v), PartitionBytes(v, {p}).str());
    }
    // Once the strips make another count than when read, the count follows.
    SkinPartition changed;
    changed.stripLengths = {5, 4};
    // Remembers what the strips made when read, here 5. RefreshCounts compares against it to tell
    // an untouched partition from an edited one.
    changed.stripTrianglesRead = changed.TriangleCount();
    // The new strips have 4 and 3 points, which makes 2 + 1 = 3 triangles. That differs from the
    // remembered 5, so numTriangles is replaced.
    changed.strips = {{0, 1, 2, 3}, {0, 1, 2}};
    changed.RefreshCounts();
    EXPECT_EQ(changed.numTriangles, 3);

    // A partition filled in by hand, with no count set, so the values below can only come from the
    // sizes of the tables.
    SkinPartition r;
    r.vertexMap = {0, 1, 2};
    r.vertexWeights = {{1, 0, 0}, {0.5f, 0.5f, 0}, {1, 0, 0}};
    r.strips = {{0, 1, 2, 3}};
    r.bones = {1, 2, 3, 4};
    r.RefreshCounts();
    EXPECT_EQ(r.numVertices, 3);
    EXPECT_EQ(r.numWeightsPerVertex, 3);
    // The lengths are rebuilt from the strips themselves: one strip of 4 points, which in turn
    // gives 2 triangles.
    EXPECT_EQ(r.stripLengths, (std::vector<uint16_t>{4}));
    EXPECT_EQ(r.numStrips, 1);
    EXPECT_EQ(r.numBones, 4);
    EXPECT_EQ(r.numTriangles, 2);
    // Without weight rows, and with no bone indices either, no table is left to give a width, so
    // it falls to 0 instead of keeping the old 3.
    r.vertexWeights.clear();
    r.RefreshCounts();
    EXPECT_EQ(r.numWeightsPerVertex, 0);
}

// A table may be missing only where the version can say so. The older layout would have a reader
// expect it, and the bytes after it would be misread.
TEST(SkinPartition, WritesThatWouldNotReadBackAreRefused) {
    const FileVersion newer = V(10, 1, 0, 0), older = V(10, 0, 1, 2);
    Part noMap;
    noMap.hasMap = false;
    noMap.map.clear();
    Part noWeights;
    noWeights.hasWeights = false;
    noWeights.weights.clear();
    // Its lengths promise 3 + 4 points that the block does not hold, so it is as incomplete for
    // the older layout as a missing map.
    const Part lengthsOnly = Stripped({3, 4}, false);
    // Older files carry these tables without a flag: what is missing cannot
    // be written there.
    for (const Part& p : {noMap, noWeights, lengthsOnly}) {
        auto block = Read(PartitionBytes(newer, {p}), newer);
        // The write has to throw instead of leaving the table out silently.
        EXPECT_THROW(Written(*block, older), std::runtime_error);
        // The refused write must not have changed the block: at its own version it still gives the
        // original bytes.
        EXPECT_EQ(Written(*block, newer), PartitionBytes(newer, {p}).str());
        // This version stores none of the three tables, so their absence is no obstacle.
        EXPECT_NO_THROW(Written(*block, V(10, 0, 1, 3)));
    }
    // A complete partition goes to every version and reads back there.
    auto full = Read(PartitionBytes(newer, {Stripped({5, 4}), Part()}), newer);
    for (FileVersion v : {V(4, 0, 0, 2), older, V(10, 0, 1, 3), V(20, 0, 0, 5)}) {
        const std::string bytes = Written(*full, v);
        EXPECT_EQ(Written(*Read(bytes, v), v), bytes);
    }
}

// Fixes the brief text of a whole partition. The order follows the file, with each flag above its
// table, and the indentation grows with the nesting of the table.
TEST(SkinPartition, Listing) {
    auto block = Read(PartitionBytes(V(10, 1, 0, 0), {Part()}), V(10, 1, 0, 0));
    // With no strips there are no strip length lines, and the triangle appears under the strips
    // flag.
    const std::string expected = "  Num Skin Partition Blocks:  1\n"
                                 "    Num Vertices:  2\n"
                                 "    Num Triangles:  1\n"
                                 "    Num Bones:  2\n"
                                 "    Num Strips:  0\n"
                                 "    Num Weights Per Vertex:  2\n"
                                 "      Bones[0]:  3\n"
                                 "      Bones[1]:  4\n"
                                 "    Has Vertex Map:  1\n"
                                 "      Vertex Map[0]:  10\n"
                                 "      Vertex Map[1]:  11\n"
                                 "    Has Vertex Weights:  1\n"
                                 "        Vertex Weights[0][0]:  0.25\n"
                                 "        Vertex Weights[0][1]:  0.75\n"
                                 "        Vertex Weights[1][0]:  0.5\n"
                                 "        Vertex Weights[1][1]:  0.5\n"
                                 "    Has Strips:  1\n"
                                 "        Triangles[0]:  {     0,     1,     2}\n"
                                 "    Has Bone Indices:  1\n"
                                 "          Bone Indices[0][0]:  0\n"
                                 "          Bone Indices[0][1]:  1\n"
                                 "          Bone Indices[1][0]:  1\n"
                                 "          Bone Indices[1][1]:  0\n";
    EXPECT_EQ(block->AsText(false), expected);

    Part strips = Stripped({3});
    // Ends the part with a flag of 0, so the expected piece can run from the lengths through the
    // strips to the last line.
    strips.hasBoneIndices = false;
    auto withStrips = Read(PartitionBytes(V(10, 1, 0, 0), {strips}), V(10, 1, 0, 0));
    const std::string text = withStrips->AsText(false);
    EXPECT_NE(text.find("    Num Strips:  1\n"), std::string::npos);
    EXPECT_NE(
        text.find("      Strip Lengths[0]:  3\n    Has Strips:  1\n        Strips[0][0]:  0\n"
                  "        Strips[0][1]:  1\n        Strips[0][2]:  2\n    Has Bone Indices:  0\n"),
        std::string::npos);
    // The bracket matters: the line "Num Triangles:" is always printed, so only the indexed form
    // shows that no triangle was listed.
    EXPECT_EQ(text.find("Triangles["), std::string::npos);
}

// The limit counts anew in each row of a nested table. A single count over the whole table would
// stop within the first row here and never print the second.
TEST(SkinPartition, ListingTruncatesPerRow) {
    Part p;
    // Thirty bones and rows of 25 exceed the 21 entries shown, indices 0 to 20. The vertex map
    // keeps its two entries and stays whole.
    p.bones.assign(30, 1);
    p.weights = {std::vector<float>(25, 0.5f), std::vector<float>(25, 0.25f)};
    p.boneIndices = {std::vector<uint8_t>(25, 1), std::vector<uint8_t>(25, 2)};
    auto block = Read(PartitionBytes(V(20, 0, 0, 5), {p}), V(20, 0, 0, 5));
    const std::string cut = std::string(kTruncated) + "\n";
    const std::string brief = block->AsText(false);
    EXPECT_NE(brief.find("      Bones[20]:  1\n" + cut + "    Has Vertex Map:  1\n"),
              std::string::npos);
    // The marker stands directly after entry 20 of the first row, and the second row then begins
    // again at index 0.
    EXPECT_NE(brief.find("        Vertex Weights[0][20]:  0.5\n" + cut +
                         "        Vertex Weights[1][0]:  0.25\n"),
              std::string::npos);
    EXPECT_NE(brief.find("        Vertex Weights[1][20]:  0.25\n" + cut + "    Has Strips:"),
              std::string::npos);
    // The full listing has no limit, so the marker is absent and the last bone and the last bone
    // index both appear.
    const std::string full = block->AsText(true);
    EXPECT_EQ(full.find(kTruncated), std::string::npos);
    EXPECT_NE(full.find("      Bones[29]:  1\n"), std::string::npos);
    EXPECT_NE(full.find("          Bone Indices[1][24]:  2\n"), std::string::npos);
}

} // namespace
