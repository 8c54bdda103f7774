// A test-only block class that uses every construct of the field-list
// archives, read, resolved, written and listed byte for byte.
#include "core/BlockImpl.h"
#include "support/ByteBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <locale>

using namespace Vornik;
using VornikTest::Bytes;

namespace {

// A record held by value inside a block. It has its own count and its own owning link, so a vector
// of entries puts nested counts and links through every archive operation tested here.
struct Entry {
    uint16_t id = 0;
    uint32_t numItems = 0;
    std::vector<float> items;
    BlockRef<NiObject> target;
    template <class A> void Fields(A& a) {
        a.field("Id", id);
        // The count has to come before the array it sizes: from ProbeBytes a read takes 2 here,
        // then the two floats 1.5 and 2.5, and only then the link index.
        a.count("Num Items", numItems, items);
        a.array("Items", items);
        a.link("Target", target);
    }
};

// Links come in two kinds here. BlockRef members own their target, while weak is a plain pointer
// that holds no reference, so its target must be kept alive by someone else.
class ArchiveProbe : public NiObject {
    VORNIK_BLOCK(ArchiveProbe, NiObject)
public:
    uint32_t numChildren = 0;
    std::vector<BlockRef<ArchiveProbe>> children;
    ArchiveProbe* weak = nullptr;
    bool hasExtra = false;
    BlockRef<NiObject> extra;
    // The default differs from the 3.5 in ProbeBytes, so a test can tell a field that was read
    // from one that the version does not store.
    float newField = 7.0f;
    // An 8-bit value above the ASCII range. The listing must print it as the number 200, not as a
    // character.
    uint8_t byteField = 200;
    uint16_t numRows = 0;
    std::vector<uint16_t> rowLengths;
    std::vector<std::vector<uint16_t>> rows;
    uint8_t numEntries = 0;
    std::vector<Entry> entries;
    uint32_t numVertices = 0;
    std::vector<Float3> vertices;
    bool hasNormals = false;
    std::vector<Float3> normals;
    uint8_t numSets = 0;
    std::vector<std::vector<UVCoord>> sets;
    KeyTrack<float> track;
    // Counters raised by the two hooks below, so a test can check that a read and a resolve call
    // their hook exactly once.
    int reads = 0, resolves = 0;
    void PostRead(FileVersion, UserVersion) { ++reads; }
    void PostResolve(const ObjectList&, FileVersion, UserVersion) { ++resolves; }
};

// One description serves reading, resolving, writing and listing. Its order is the byte order and
// also the order in which links are pushed and taken back, so a change here must be matched in
// ProbeBytes and in the expected listing.
template <class A> void ArchiveProbe::Fields(A& a) {
    a.count("Num Children", numChildren, children);
    a.array("Children", children);
    a.link("Weak", weak);
    a.field("Has Extra", hasExtra);
    // The flag decides whether the link is stored: with the flag false no index is read or pushed.
    // OwnedLinks still reports the target, because the member holds its reference whatever the
    // flag says.
    a.when(hasExtra, [&] { a.link("Extra", extra); });
    a.since(V(10, 0, 1, 0), [&] { a.field("New Field", newField); });
    a.field("Byte", byteField);
    // The count belongs to the list of lengths, and the lengths in turn belong to the rows. On a
    // write both are derived from rows: one row of three values gives a count of 1 and lengths
    // {3}.
    a.count("Num Rows", numRows, rowLengths);
    a.array("Row Lengths", rowLengths);
    a.jagged("Rows", rows, rowLengths);
    a.count("Num Entries", numEntries, entries);
    a.array("Entries", entries);
    a.count("Num Vertices", numVertices, vertices);
    a.array("Vertices", vertices);
    a.field("Has Normals", hasNormals);
    // Normals have no count of their own in the stream. They share numVertices, so a write has to
    // refuse a list of another size.
    a.when(hasNormals, [&] { a.array("Normals", normals, numVertices); });
    a.count("Num Sets", numSets, sets);
    // A grid of numSets rows with numVertices entries each. One set and two vertices give two UV
    // pairs, with no inner count stored.
    a.grid("Sets", sets, numSets, numVertices);
    Track(a, track);
}

VORNIK_BLOCK_IMPL(ArchiveProbe)

// Fields in version gates of every kind a write at a version that lacks
// them judges.
class GateProbe : public NiObject {
    VORNIK_BLOCK(GateProbe, NiObject)
public:
    uint16_t oldShort = 0;
    bool hasBox = false;
    Float3 box;
    uint32_t numPadding = 2;
    std::vector<float> padding;
    std::vector<float> newList;
    std::vector<uint16_t> moved, movedBack;
    std::vector<BlockRef<NiObject>> oldLinks;
    bool hasScale = false;
    float scale = 1.0f;
};

template <class A> void GateProbe::Fields(A& a) {
    a.until(V(4, 2, 2, 0), [&] {
        a.field("Old Short", oldShort);
        a.field("Has Box", hasBox);
        a.when(hasBox, [&] { a.field("Box", box); });
        a.padded("Padding", padding, numPadding);
        a.array("Moved", moved);
        a.array("Old Links", oldLinks);
    });
    a.since(V(10, 1, 0, 0), [&] {
        a.array("New List", newList);
        a.field("Has Scale", hasScale);
        a.when(hasScale, [&] { a.inert(scale == 1.0f, [&] { a.field("Scale", scale); }); });
    });
    // Two places of one member, each held by the versions of its own form.
    a.again(Since{V(10, 0, 1, 0)}, [&] { a.array("Moved", moved); });
    // Moved has its older place first and this member has its newer place first, so the check for
    // lost content is tried with the storing gate on either side of the closed one.
    a.again(Since{V(10, 0, 1, 0)}, [&] { a.array("Moved Back", movedBack); });
    a.until(V(4, 2, 2, 0), [&] { a.array("Moved Back", movedBack); });
}

VORNIK_BLOCK_IMPL(GateProbe)

struct Graph {
    // Owns the blocks. The position in this list is the block index that links refer to.
    ObjectList objects;
    // Borrowed from objects[0], so it is valid only while the list holds that block.
    ArchiveProbe* probe;
    Graph() {
        for (int i = 0; i < 3; ++i) objects.push_back(BlockRef<NiObject>(new ArchiveProbe));
        probe = static_cast<ArchiveProbe*>(objects[0].Get());
    }
};

// Block 0's bytes at a version: children 1 and 0xFFFFFFFF, weak 2, extra
// absent (flag false), two rows, one entry, two vertices with normals, one
// UV set, and a two-key quadratic track.
Bytes ProbeBytes(FileVersion v, bool withExtra = false) {
    // The calls follow the order of ArchiveProbe::Fields, and counts have the width of their
    // member: 32 bits for children, 16 for rows, 8 for entries and sets.
    Bytes b;
    b.u32(2).u32(1).u32(0xFFFFFFFF);
    b.u32(2);
    if (v <= V(4, 1, 0, 1)) b.u32(withExtra ? 1 : 0); else b.u8(withExtra ? 1 : 0);
    if (withExtra) b.u32(1);
    if (v >= V(10, 0, 1, 0)) b.f32(3.5f);
    b.u8(9);
    // Two rows, then their lengths 1 and 2, then all values in one run: 5 is row 0, and 6 and 7
    // are row 1.
    b.u16(2).u16(1).u16(2).u16(5).u16(6).u16(7);
    b.u8(1).u16(42).u32(2).f32(1.5f).f32(2.5f).u32(2);
    b.u32(2).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6);
    if (v <= V(4, 1, 0, 1)) b.u32(1); else b.u8(1);
    b.f32(0).f32(0).f32(1).f32(0).f32(1).f32(0);
    b.u8(1).f32(0.25f).f32(0.75f).f32(0.5f).f32(0.5f);
    // The number of keys, then the interpolation type. Each key that follows is time, value,
    // forward tangent and backward tangent.
    b.u32(2).u32(2);
    b.f32(0).f32(1).f32(0.1f).f32(0.2f);
    b.f32(1).f32(2).f32(0.3f).f32(0.4f);
    return b;
}

std::string WriteBack(NiObject& block, const ObjectList& objects, FileVersion v) {
    LinkMap map;
    // Indices are list positions, the same numbering that ResolveLinks uses, so links are written
    // back with the numbers they were read with.
    for (uint32_t i = 0; i < objects.size(); ++i) map[objects[i]] = i;
    OutStream out;
    block.Write(out, map, v, 0);
    return out.str();
}

TEST(Archive, ReadResolveWriteRoundTripsAtEachLayout) {
    for (FileVersion v : {V(4, 0, 0, 2), V(4, 1, 0, 1), V(10, 0, 1, 0), V(20, 0, 0, 5)}) {
        for (bool withExtra : {false, true}) {
            SCOPED_TRACE(testing::Message() << std::hex << v << " extra " << withExtra);
            Graph g;
            Bytes bytes = ProbeBytes(v, withExtra);
            // A second block follows, whose one link must still bind correctly.
            Bytes stream = bytes;
            InStream in(stream.str());
            LinkStack links;
            g.probe->Read(in, links, v, 0);
            EXPECT_TRUE(in.AtEnd());
            EXPECT_EQ(g.probe->reads, 1);
            // A link to nothing is pushed as well. Leaving it out would shift every later link to
            // the wrong member.
            const size_t pushed = links.size();
            EXPECT_EQ(pushed, withExtra ? 5u : 4u); // 2 children, weak, extra?, entry target
            links.push_back(0); // the next block's link
            g.probe->ResolveLinks(g.objects, links, v, 0);
            // Links are taken from the front, in the order they were pushed. Exactly one must
            // remain, since taking one too many or too few would misplace the links of the next
            // block.
            ASSERT_EQ(links.size(), 1u);
            EXPECT_EQ(links.front(), 0u);
            EXPECT_EQ(g.probe->resolves, 1);
            EXPECT_EQ(g.probe->children[0].Get(), g.objects[1].Get());
            EXPECT_EQ(g.probe->children[1].Get(), nullptr);
            EXPECT_EQ(g.probe->weak, g.objects[2].Get());
            EXPECT_EQ(g.probe->extra.Get(), withExtra ? g.objects[1].Get() : nullptr);
            EXPECT_EQ(g.probe->entries[0].target.Get(), g.objects[2].Get());
            EXPECT_EQ(g.probe->newField, v >= V(10, 0, 1, 0) ? 3.5f : 7.0f);
            ASSERT_EQ(g.probe->rows.size(), 2u);
            EXPECT_EQ(g.probe->rows[1], (std::vector<uint16_t>{6, 7}));
            EXPECT_EQ(g.probe->sets[0][1].v, 0.5f);
            EXPECT_EQ(g.probe->track.keys[1].forwardTangent, 0.3f);
            EXPECT_EQ(WriteBack(*g.probe, g.objects, v), bytes.str());
        }
    }
}

TEST(Archive, OwnedLinksIgnoreGatesAndSkipWeakAndEmpty) {
    Graph g;
    g.probe->children = {AsBlock<ArchiveProbe>(g.objects[1]), BlockRef<ArchiveProbe>()};
    g.probe->weak = static_cast<ArchiveProbe*>(g.objects[2].Get());
    // Weak names the same block as extra below. That block must appear once in the result, through
    // extra alone.
    g.probe->hasExtra = false;
    g.probe->extra = g.objects[2];
    g.probe->entries.resize(1);
    g.probe->entries[0].target = g.objects[1];
    auto owned = g.probe->OwnedLinks();
    std::vector<NiObject*> got;
    for (auto& r : owned) got.push_back(r.Get());
    // Field order is kept and duplicates stay: block 1 is listed for the child and again for the
    // entry's target, one item for each reference held.
    EXPECT_EQ(got, (std::vector<NiObject*>{g.objects[1].Get(), g.objects[2].Get(), g.objects[1].Get()}));
}

TEST(Archive, WriteRefreshesCountsAndLeavesTheMapAlone) {
    Graph g;
    g.probe->numChildren = 5; // stale
    g.probe->children = {AsBlock<ArchiveProbe>(g.objects[1])};
    g.probe->rows = {{1, 2, 3}};
    // A weak link outside the map is written as none, never as another block.
    BlockRef<ArchiveProbe> outside(new ArchiveProbe);
    g.probe->weak = outside.Get();
    LinkMap map;
    map[g.objects[0]] = 0;
    map[g.objects[1]] = 1;
    const LinkMap before = map;
    OutStream out;
    g.probe->Write(out, map, V(20, 0, 0, 5), 0);
    // A lookup with operator[] would insert the unknown block with index 0 and turn the weak link
    // into a link to block 0.
    EXPECT_EQ(map, before);
    EXPECT_EQ(g.probe->numChildren, 1u);
    EXPECT_EQ(g.probe->numRows, 1u);
    EXPECT_EQ(g.probe->rowLengths, (std::vector<uint16_t>{3}));
    InStream in(out.str());
    EXPECT_EQ(GetUInt32(in), 1u); // count
    EXPECT_EQ(GetUInt32(in), 1u); // child index
    EXPECT_EQ(GetUInt32(in), 0xFFFFFFFFu); // weak outside the map
}

TEST(Archive, WriteRefusesWhatWouldNotReadBack) {
    Graph g;
    g.probe->vertices.resize(2);
    g.probe->hasNormals = true;
    // Three normals against two vertices: a reader would take two and treat the third as the start
    // of the next field.
    g.probe->normals.resize(3);
    OutStream out;
    EXPECT_THROW(g.probe->Write(out, LinkMap(), V(20, 0, 0, 5), 0), std::runtime_error);
    Graph h;
    // 256 does not fit in eight bits and would wrap to 0, so a reader would find no entries and
    // misread what follows.
    h.probe->entries.resize(256); // a uint8 count
    OutStream out2;
    EXPECT_THROW(h.probe->Write(out2, LinkMap(), V(20, 0, 0, 5), 0), std::runtime_error);
}

// Content that only a gate of another version holds is refused, after the
// block's fields and naming the field: a value its flag announces, a list
// that holds anything but default entries. A plain value of one version, a
// list of default entries, a value that holds what a version without it
// assumes, and a member that the version stores at its other place are not.
TEST(Archive, WriteRefusesContentTheVersionDoesNotStore) {
    // Builds the expected message. The first argument holds the quoted field name and the start of
    // the clause, so "Box", so it is completed by "would be lost".
    const auto lost = [](const char* what, const std::string& version) {
        return "Cannot write block 0 (GateProbe) at version " + version +
               ": files of that version do not store its " + what + " would be lost.";
    };
    struct Case {
        const char* what;
        std::function<void(GateProbe&)> set;
        FileVersion version;
        std::string refusal; // empty: written
    } cases[] = {
        {"a plain old value", [](GateProbe& p) { p.oldShort = 5; }, V(20, 0, 0, 5), ""},
        {"an announced value where it is stored", [](GateProbe& p) { p.hasBox = true; },
         V(4, 2, 2, 0), ""},
        {"an announced value", [](GateProbe& p) { p.hasBox = true; }, V(10, 0, 1, 0),
         lost("\"Box\", so it", "10.0.1.0")},
        {"a value its flag denies", [](GateProbe& p) { p.box = Float3(1, 2, 3); }, V(10, 0, 1, 0),
         ""},
        {"a list where it is stored", [](GateProbe& p) { p.newList = {1}; }, V(10, 1, 0, 0), ""},
        {"a list", [](GateProbe& p) { p.newList = {1}; }, V(10, 0, 1, 0),
         lost("\"New List\", so its 1 entry", "10.0.1.0")},
        {"a list of default entries", [](GateProbe& p) { p.newList = {0, 0}; }, V(10, 0, 1, 0),
         ""},
        {"padding of default entries", [](GateProbe& p) { p.padding = {0, 0}; }, V(20, 0, 0, 5),
         ""},
        {"padding that holds values", [](GateProbe& p) { p.padding = {0, 1}; }, V(20, 0, 0, 5),
         lost("\"Padding\", so its 2 entries", "20.0.0.5")},
        {"a member at its old place", [](GateProbe& p) { p.moved = {1, 2}; }, V(4, 0, 0, 2), ""},
        {"a member at its new place", [](GateProbe& p) { p.moved = {1, 2}; }, V(20, 0, 0, 5), ""},
        {"a member at neither place", [](GateProbe& p) { p.moved = {1, 2}; }, V(4, 2, 2, 1),
         lost("\"Moved\", so its 2 entries", "4.2.2.1")},
        {"a member whose new place comes first", [](GateProbe& p) { p.movedBack = {3}; },
         V(20, 0, 0, 5), ""},
        {"a value a version without it assumes",
         [](GateProbe& p) { p.hasScale = true; }, V(10, 0, 1, 0), ""},
        {"a value that differs from it",
         [](GateProbe& p) { p.hasScale = true, p.scale = 2; }, V(10, 0, 1, 0),
         lost("\"Scale\", so it", "10.0.1.0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BlockRef<GateProbe> probe(new GateProbe);
        c.set(*probe);
        LinkMap map;
        map[probe] = 0;
        OutStream out;
        try {
            probe->Write(out, map, c.version, 0);
            // Reached when the write succeeds, so a case that expects a refusal fails here instead
            // of passing unnoticed.
            EXPECT_EQ(c.refusal, "");
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), c.refusal);
        }
    }
    // Owning links keep their own rule: a list of them is no content.
    BlockRef<GateProbe> probe(new GateProbe);
    BlockRef<NiObject> target(new NiObject);
    // The message names the linked block by index and class, where a list of plain values is
    // reported by its number of entries.
    probe->oldLinks = {target};
    LinkMap map;
    map[probe] = 0;
    map[target] = 1;
    OutStream out;
    try {
        probe->Write(out, map, V(20, 0, 0, 5), 0);
        ADD_FAILURE() << "written";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot write block 0 (GateProbe) at version 20.0.0.5: files of that version do "
                  "not store its \"Old Links\", so its link to block 1 (NiObject) would be lost.");
    }
}

TEST(Archive, ResolveErrors) {
    const char* castError = "Link could not be cast to required type during file read. This NIF "
                            "file may be invalid or improperly understood.";
    struct Case {
        // The first link goes to children[0] and the next to weak. The zeros name block 0, a valid
        // probe, so the first link is the one that fails.
        std::vector<uint32_t> links;
        const char* message;
    } cases[] = {
        {{}, "Trying to pop a link from empty stack. This is probably a bug."},
        {{7, 0, 0, 0}, castError}, // past the end of the block list
        {{3, 0, 0, 0}, castError}, // block 3 is not an ArchiveProbe
    };
    for (const auto& c : cases) {
        Graph g;
        g.objects.push_back(BlockRef<NiObject>(new NiObject)); // block 3
        // Resolving walks the members as they stand, so one empty child is needed to make it ask
        // for a link.
        g.probe->children.resize(1);
        LinkStack links(c.links.begin(), c.links.end());
        try {
            g.probe->ResolveLinks(g.objects, links, V(20, 0, 0, 5), 0);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(Archive, HugeCountsAreRefusedBeforeAllocating) {
    Bytes b;
    // A count of nearly 2^32 children with no bytes behind it. The expected type matters:
    // std::bad_alloc and std::length_error are not std::runtime_error, so a failed allocation
    // would not pass this test.
    b.u32(0xFFFFFFF0u);
    Graph g;
    InStream in(b.str());
    LinkStack links;
    EXPECT_THROW(g.probe->Read(in, links, V(20, 0, 0, 5), 0), std::runtime_error);
    Bytes cut = ProbeBytes(V(20, 0, 0, 5));
    // Leaves one byte of the last four-byte float, so the stream ends inside the final key.
    InStream shortIn(cut.str().substr(0, cut.size() - 3));
    Graph h;
    LinkStack links2;
    EXPECT_THROW(h.probe->Read(shortIn, links2, V(20, 0, 0, 5), 0), std::runtime_error);
}

// The text of a pointer, a null one included, depends on the standard library, so the expected
// listing gets it from the same stream output.
std::string Addr(const void* p) {
    std::ostringstream os;
    os << p;
    return os.str();
}

TEST(Archive, ListingFollowsTheLineRules) {
    Graph g;
    ArchiveProbe& p = *g.probe;
    p.children = {AsBlock<ArchiveProbe>(g.objects[1]), BlockRef<ArchiveProbe>()};
    p.hasExtra = true;
    p.rows = {{5}, {6, 7}};
    p.entries.resize(1);
    p.entries[0].id = 3;
    p.entries[0].items = {1.5f};
    p.vertices.resize(1);
    p.track.keyType = KeyType::LINEAR_KEY;
    p.track.keys.resize(1);
    p.track.keys[0].time = 2;
    p.track.keys[0].data = 0.5f;
    // The count members were left at zero above, so the counts and row lengths listed here must
    // come from the vectors. Extra shows as NULL because its flag is set, while Normals has no
    // line because its flag is clear.
    const std::string expected =
        "  Num Children:  2\n"
        "    Children[0]:  " + g.objects[1]->IdText() + "\n"
        "    Children[1]:  NULL\n"
        "  Weak:  " + Addr(nullptr) + "\n"
        "  Has Extra:  1\n"
        "    Extra:  NULL\n"
        "  New Field:  7\n"
        "  Byte:  200\n"
        "  Num Rows:  2\n"
        "    Row Lengths[0]:  1\n"
        "    Row Lengths[1]:  2\n"
        "    Rows[0][0]:  5\n"
        "    Rows[1][0]:  6\n"
        "    Rows[1][1]:  7\n"
        "  Num Entries:  1\n"
        "    Id:  3\n"
        "    Num Items:  1\n"
        "      Items[0]:  1.5\n"
        "    Target:  NULL\n"
        "  Num Vertices:  1\n"
        "    Vertices[0]:  (     0,     0,     0)\n"
        "  Has Normals:  0\n"
        "  Num Sets:  0\n"
        "  Num Keys:  1\n"
        "    Interpolation:  LINEAR_KEY\n"
        "    Keys[0]:  Time:  2\nData:  0.5\nForward Tangent:  0\nBackward Tangent:  0\nBias:  0\n"
        "Continuity:  0\n\n";
    EXPECT_EQ(p.AsText(false), expected);
}

// A program that sets a global locale with a decimal comma lists the same
// text: the numbers of a file are not the user's prose.
TEST(Archive, ListingIsTheSameInAnyGlobalLocale) {
    Graph g;
    ArchiveProbe& p = *g.probe;
    p.weak = static_cast<ArchiveProbe*>(g.objects[2].Get());
    p.newField = 1234.5f;
    p.vertices = {Float3(0.25f, -1.5f, 1e-7f)};
    p.entries.resize(1);
    p.entries[0].items = {2.5f, 1e20f};
    p.track.keys.resize(1);
    p.track.keys[0].time = 0.125f;
    // Taken before the global locale changes, as the reference text. The same block is listed both
    // times, so the address of the weak link is the same in both.
    const std::string classic = p.AsText(true);
    const std::locale saved;
    bool comma = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        try {
            // The constructor throws std::runtime_error for a name that is not installed, before
            // the global locale is touched, and the loop goes on to the next name.
            std::locale::global(std::locale(name));
            comma = true;
            break;
        } catch (const std::runtime_error&) {
        }
    }
    if (!comma) GTEST_SKIP() << "no locale with a decimal comma is installed";
    const std::string local = p.AsText(true);
    // Restored before the checks, so that later tests do not run under the changed locale.
    std::locale::global(saved);
    EXPECT_EQ(local, classic);
    // A German locale could alter this number twice, with a decimal comma and with a separator for
    // thousands.
    EXPECT_NE(classic.find("New Field:  1234.5\n"), std::string::npos);
    // Each component is right-aligned in six characters.
    EXPECT_NE(classic.find("(  0.25,  -1.5, 1e-07)"), std::string::npos);
}

TEST(Archive, ListingTruncatesAfterTwentyOneValues) {
    for (size_t n : {21u, 22u}) {
        for (bool verbose : {false, true}) {
            Graph g;
            g.probe->rowLengths.clear();
            // A single row gives Row Lengths one entry, so the long row is the one list that can
            // be cut.
            g.probe->rows = {std::vector<uint16_t>(n, 1)};
            const std::string text = g.probe->AsText(verbose);
            // Indices 0 to 20 make 21 values, which are listed in full. The 22nd brings the cut,
            // unless the listing is verbose.
            const bool cut = n == 22 && !verbose;
            EXPECT_EQ(text.find("Rows[0][21]") != std::string::npos, n == 22 && verbose);
            EXPECT_EQ(text.find("Rows[0][20]") != std::string::npos, true);
            // The marker must be followed directly by the next field: a cut ends the row, not the
            // whole listing.
            EXPECT_EQ(text.find(std::string(kTruncated) + "\n  Num Entries") != std::string::npos, cut);
        }
    }
}

TEST(Archive, RecordsFollowTheBlockThatHoldsThem) {
    BlockRef<NiObject> a(new NiObject);
    Entry e;
    e.target = a;
    EXPECT_EQ(a->RefCount(), 2);
    {
        Entry copy = e;
        EXPECT_EQ(a->RefCount(), 3);
        // Self-assignment must leave the count balanced: a release without a matching new
        // reference would show as 2, the reverse as 4.
        copy = copy;
        EXPECT_EQ(a->RefCount(), 3);
    }
    EXPECT_EQ(a->RefCount(), 2);
}

} // namespace
