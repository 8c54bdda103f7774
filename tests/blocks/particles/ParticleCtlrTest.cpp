// The older particle-system controller: its settings, the particle records
// and its four links, and the field-less array controller.
#include "ParticleGeomSupport.h"

#include "blocks/anim/NiTimeController.h"
#include "blocks/particles/AParticleModifier.h"
#include "blocks/particles/NiParticleSystemController.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

using namespace Vornik;
using namespace ParticleTest;

namespace {

// The base controller part that comes before the particle settings. Both of its links are kNone,
// so tests can number their own objects from 0 without providing blocks for the base class.
Bytes TimeControllerBytes() {
    return Bytes().u32(kNone).u16(0x48).f32(1).f32(0).f32(0.5f).f32(4.0f).u32(kNone);
}
// Matches the two kNone entries above. Empty links still occupy slots, so the controller's four
// links are added to this number.
constexpr size_t kTimeControllerLinks = 2;

// The members stand in the order the links take in the file, and braces fill them in that order.
// The emitter is stored before the particle records and the other three after them.
struct Links {
    uint32_t emitter = kNone, unknown = kNone, extra = kNone, unknown2 = kNone;
};

// Settings 1..16, byte 17, floats 18..20, flags 21, start random (22, 23,
// 24), then `records` particles whose every member tells the record apart.
Bytes ControllerBytes(uint16_t records, uint16_t valid, const Links& l) {
    // Puts the base part first, then gives the settings distinct numbers, so two swapped or
    // skipped fields would show up in the listing and in the getters.
    Bytes b = TimeControllerBytes();
    for (int i = 1; i <= 16; ++i)
        b.f32(static_cast<float>(i));
    b.u8(17).f32(18).f32(19).f32(20).u16(21).f32(22).f32(23).f32(24);
    b.u32(l.emitter);
    b.u16(25).f32(26).u32(27).u32(28).u16(29);
    // The record count and the valid count are separate inputs, because the class must keep the
    // second as read even when it exceeds the first.
    b.u16(records).u16(valid);
    for (uint16_t r = 0; r < records; ++r) {
        const float f = static_cast<float>(r);
        // A record takes 40 bytes: two vectors of 12, three floats and two shorts. Record 2 has
        // velocity (2, 2.25, 2.5), the negated values as its second vector, lifetime 12, lifespan
        // 22, timestamp 32, short 42 and vertex id 2.
        b.f32(f).f32(f + 0.25f).f32(f + 0.5f).f32(-f).f32(-f - 0.25f).f32(-f - 0.5f);
        b.f32(10 + f).f32(20 + f).f32(30 + f).u16(static_cast<uint16_t>(40 + r)).u16(r);
    }
    b.u32(l.unknown).u32(l.extra).u32(l.unknown2);
    // The last byte, 0xEE, is listed as Trailer 238. It also catches a reader that stops too early
    // after the links.
    return b.u8(0xEE);
}

TEST(ParticleCtlr, BothClassesRoundTripWithRecordsAndLinks) {
    // Covers an empty record list, a full set of links, and a valid count of 7 with a single
    // record, which must survive without being clamped.
    struct Case {
        uint16_t records, valid;
        Links links;
    } cases[] = {{0, 0, {}}, {3, 2, {0, 1, 2, 3}}, {1, 7, {kNone, 3, kNone, 0}}};
    for (const char* name : {"NiParticleSystemController", "NiBSPArrayController"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << name << " " << c.records);
            // Any class serves for the three untyped links.
            ObjectList objects = {CreateBlock("NiNode"), CreateBlock("NiGravity"),
                                  CreateBlock("NiSphericalCollider"), CreateBlock("NiPSysData")};
            // The two base links and the controller's four are counted whether or not they are
            // bound, so the total is 6 in all three cases.
            auto block = RoundTrip(name, ControllerBytes(c.records, c.valid, c.links),
                                   V(4, 2, 2, 0), objects, kTimeControllerLinks + 4);
            auto ctlr = CastBlock<NiParticleSystemController>(block);
            ASSERT_TRUE(ctlr);
            // Turns a fixture index into the pointer the getter should return, with kNone giving
            // null.
            auto at = [&](uint32_t i) { return i == kNone ? nullptr : objects[i].Get(); };
            EXPECT_EQ(ctlr->GetEmitter().Get(), at(c.links.emitter));
            EXPECT_EQ(ctlr->GetUnknownLink().Get(), at(c.links.unknown));
            // The particle extra is typed as a modifier, so it is cast up to NiObject before being
            // compared with the untyped entry of the object list.
            EXPECT_EQ(static_cast<NiObject*>(ctlr->GetParticleExtra().Get()), at(c.links.extra));
            EXPECT_EQ(ctlr->GetUnknownLink2().Get(), at(c.links.unknown2));
            EXPECT_EQ(ctlr->GetNumValid(), c.valid);
            const auto records = ctlr->GetParticles();
            ASSERT_EQ(records.size(), c.records);
            // Calling back() on an empty vector is undefined, hence the guard for the case without
            // records. With three records the last has vertex id 2 and timestamp 32.
            if (c.records) {
                EXPECT_EQ(records.back().vertexId, c.records - 1);
                EXPECT_EQ(records.back().timestamp, 30.0f + (c.records - 1));
            }
            EXPECT_EQ(ctlr->GetEmitStopTime(), 16.0f);
            EXPECT_EQ(ctlr->GetEmitFlags(), 21);
            std::vector<const NiObject*> owned;
            for (const auto& o : block->OwnedLinks())
                owned.push_back(o.Get());
            std::vector<const NiObject*> want;
            // Rebuilds the expected list in file order and skips empty links: OwnedLinks() must
            // leave out null entries, and all four links are owning.
            for (uint32_t i : {c.links.emitter, c.links.unknown, c.links.extra, c.links.unknown2})
                if (i != kNone) want.push_back(objects[i].Get());
            EXPECT_EQ(owned, want);
        }
    }
}

TEST(ParticleCtlr, ListingShowsEveryFieldAndUncutRecords) {
    const FileVersion v = V(4, 2, 2, 0);
    ObjectList objects = {CreateBlock("NiNode"), CreateBlock("NiGravity")};
    BlockRef<NiParticleSystemController> ctlr(new NiParticleSystemController);
    const Bytes bytes = ControllerBytes(1, 9, {0, kNone, 1, kNone});
    ReadResolve(*ctlr, bytes, v, objects);
    // The base lines come from a plain NiTimeController reading the same bytes, so this text
    // covers only what the particle controller adds. Record 0 holds negated zeros, which is why
    // its second vector starts with -0.
    const std::string want =
        ParentListing<NiTimeController>(TimeControllerBytes(), v) +
        "  Speed:  1\n  Speed Random:  2\n  Vertical Direction:  3\n  Vertical Angle:  4\n"
        "  Horizontal Direction:  5\n  Horizontal Angle:  6\n  Unknown Float 5:  7\n"
        "  Unknown Float 6:  8\n  Unknown Float 7:  9\n  Unknown Float 8:  10\n"
        "  Unknown Float 9:  11\n  Unknown Float 10:  12\n  Unknown Float 11:  13\n"
        "  Size:  14\n  Emit Start Time:  15\n  Emit Stop Time:  16\n  Unknown Byte:  17\n"
        "  Emit Rate:  18\n  Lifetime:  19\n  Lifetime Random:  20\n  Emit Flags:  21\n"
        "  Start Random:  (    22,    23,    24)\n"
        "  Emitter:  " +
        objects[0]->IdText() +
        "\n  Unknown Short 2?:  25\n  Unknown Float 13?:  26\n  Unknown Int 1?:  27\n"
        "  Unknown Int 2?:  28\n  Unknown Short 3?:  29\n  Num Particles:  1\n"
        "  Num Valid:  9\n"
        "    Velocity:  (     0,  0.25,   0.5)\n"
        "    Unknown Vector:  (    -0, -0.25,  -0.5)\n"
        "    Lifetime:  10\n    Lifespan:  20\n    Timestamp:  30\n"
        "    Unknown Short:  40\n    Vertex ID:  0\n"
        "  Unknown Link:  NULL\n  Particle Extra:  " +
        objects[1]->IdText() + "\n  Unknown Link 2:  NULL\n  Trailer:  238\n";
    EXPECT_EQ(ctlr->AsText(false), want);

    // Forty records: 280 record lines, never cut.
    ctlr->SetParticles(std::vector<ParticleRecord>(40));
    // Asks for the short form, the one that cuts long lists elsewhere, to prove that the particle
    // records are exempt from cutting.
    const std::string text = ctlr->AsText(false);
    EXPECT_NE(text.find("  Num Particles:  40\n  Num Valid:  9\n"), std::string::npos);
    size_t lines = 0;
    // Counts lines indented by four or more spaces. A record prints seven such lines, so 40
    // records give 280. The search resumes one character on, so that it does not find the same
    // line again.
    for (size_t at = text.find("\n    "); at != std::string::npos; at = text.find("\n    ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 280u);
    EXPECT_EQ(text.find("<Data Truncated"), std::string::npos);
}

TEST(ParticleCtlr, WritingFollowsTheRecordListAndKeepsTheValidCount) {
    const FileVersion v = V(4, 2, 2, 0);
    BlockRef<NiParticleSystemController> ctlr(new NiParticleSystemController);
    ReadResolve(*ctlr, ControllerBytes(1, 5, {}), v);
    auto records = ctlr->GetParticles();
    // Grows the list from one record to three without touching the valid count, which was read as
    // 5.
    records.resize(3);
    records[1].vertexId = 1;
    records[2].vertexId = 2;
    ctlr->SetParticles(records);
    const std::string bytes = Written(*ctlr, v);
    BlockRef<NiParticleSystemController> back(new NiParticleSystemController);
    ReadResolve(*back, bytes, v);
    ASSERT_EQ(back->GetParticles().size(), 3u);
    EXPECT_EQ(back->GetParticles()[2].vertexId, 2);
    EXPECT_EQ(back->GetNumValid(), 5);
    // The stored record count has to follow the list, so the output is as long as a fixture with
    // three records: 2 × 40 = 80 bytes more than was read.
    EXPECT_EQ(bytes.size(), ControllerBytes(3, 5, {}).size());
}

TEST(ParticleCtlr, TheModifierLinkMustNameAModifier) {
    const FileVersion v = V(4, 2, 2, 0);
    ObjectList objects = {CreateBlock("NiNode")};
    NiParticleSystemController ctlr;
    // Only the particle extra is bound, and to a node. Reading succeeds because it merely collects
    // the index; the class is checked on resolving.
    InStream in(ControllerBytes(0, 0, {kNone, kNone, 0, kNone}).str());
    LinkStack links;
    ctlr.Read(in, links, v, 0);
    try {
        ctlr.ResolveLinks(objects, links, v, 0);
        ADD_FAILURE() << "a node was taken as a particle modifier";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), kCastError);
    }
}

TEST(ParticleCtlr, TheArrayControllerListsNothingOfItsOwn) {
    const FileVersion v = V(4, 2, 2, 0);
    const Bytes bytes = ControllerBytes(2, 2, {});
    BlockRef<NiParticleSystemController> plain(new NiParticleSystemController);
    BlockRef<NiBSPArrayController> array(new NiBSPArrayController);
    ReadResolve(*plain, bytes, v);
    ReadResolve(*array, bytes, v);
    // Both controllers read the same bytes with no links bound, so their full listings must be
    // identical and no line may give the class away.
    EXPECT_EQ(array->AsText(true), plain->AsText(true));
}

} // namespace
