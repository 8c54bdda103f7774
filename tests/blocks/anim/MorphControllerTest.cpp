// The geometry morpher controller: its layout at each version that changes
// it, the links it binds and owns, its accessors and its listing.
#include "PropertyControllerTestSupport.h"

#include "blocks/anim/NiGeomMorpherController.h"
#include "blocks/anim/NiInterpolator.h"
#include "blocks/anim/NiMorphData.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

using namespace Vornik;
using namespace PropertyControllerTest;

namespace {

// Blocks are found by their place in this list, so the order is tied to the indices MorpherBytes
// writes: 0 is the target, 1 the data, 2 and 3 the interpolators. The two interpolators share a
// class, so only their pointers show whether a slot was bound to the right one.
ObjectList Scene() {
    return {CreateBlock("NiNode"), CreateBlock("NiMorphData"), CreateBlock("NiFloatInterpolator"),
            CreateBlock("NiFloatInterpolator")};
}

// The own fields at a version, with data 1 and interpolators 2, none, 3;
// `links` is the number of indices they hold. Files of 20.0.0.4 with user
// version 0 end the block after the interpolators.
Bytes MorpherBytes(FileVersion v, size_t& links, uint32_t data = 1, uint32_t interp = 2,
                   UserVersion user = 0) {
    Bytes b = ControllerBytes(kNone, 0);
    // Starts from the two links of the header and adds the data link. An index of none counts as
    // well, so a layout with interpolators holds 2 + 1 + 3 = 6 links.
    links = kControllerLinks + 1;
    if (v >= V(10, 1, 0, 0)) b.u16(0x0102);
    if (v == V(10, 1, 0, 106)) b.u8(7);
    b.u32(data).u8(8);
    if (v >= V(10, 1, 0, 106)) {
        b.u32(3).u32(interp).u32(kNone).u32(3);
        links += 3;
    }
    if (v >= V(10, 2, 0, 0) && !(v == V(20, 0, 0, 4) && user == 0)) b.u32(2).u32(11).u32(12);
    return b;
}

TEST(MorphController, RoundTripsAtEachLayout) {
    const std::pair<FileVersion, UserVersion> layouts[] = {
        {V(4, 2, 2, 0), 0},  {V(10, 1, 0, 0), 0},  {V(10, 1, 0, 106), 0}, {V(10, 2, 0, 0), 0},
        {V(20, 0, 0, 4), 0}, {V(20, 0, 0, 4), 11}, {V(20, 0, 0, 5), 0},   {V(20, 0, 0, 5), 11}};
    for (auto [v, user] : layouts) {
        SCOPED_TRACE(testing::Message() << std::hex << v << " user " << std::dec << user);
        ObjectList objects = Scene();
        size_t links = 0;
        Bytes b = MorpherBytes(v, links, 1, 2, user);
        auto block = CastBlock<NiGeomMorpherController>(
            RoundTrip("NiGeomMorpherController", b, v, objects, links, user));
        ASSERT_TRUE(block);
        EXPECT_EQ(block->GetData().Get(), objects[1].Get());
        const bool interpolated = v >= V(10, 1, 0, 106);
        // The target is bound but not owned, and the empty middle slot adds nothing, so at most
        // three blocks are expected, the data first.
        std::vector<NiObject*> owned = {objects[1].Get()};
        if (interpolated) {
            owned.push_back(objects[2].Get());
            owned.push_back(objects[3].Get());
        }
        EXPECT_EQ(Pointers(block->OwnedLinks()), owned);
        // The list keeps its empty slot: three entries, of which two are owned. That is why block
        // 3 is found at index 2 and not at 1.
        ASSERT_EQ(block->GetInterpolators().size(), interpolated ? 3u : 0u);
        if (interpolated) {
            EXPECT_EQ(block->GetInterpolators()[2].Get(), objects[3].Get());
        }
    }
}

TEST(MorphController, LinksOfTheWrongClassFailTheResolve) {
    const FileVersion v = V(20, 0, 0, 5);
    size_t links = 0;
    // The data link names an interpolator here, and in the second call the first interpolator link
    // names the morph data. The other links stay valid, so one bad link is enough to fail.
    ExpectResolveError("NiGeomMorpherController", MorpherBytes(v, links, 2, 2), v, Scene(),
                       kCastError);
    ExpectResolveError("NiGeomMorpherController", MorpherBytes(v, links, 1, 1), v, Scene(),
                       kCastError);
}

TEST(MorphController, SetInterpolatorsAndTheListing) {
    ObjectList objects = Scene();
    size_t links = 0;
    const FileVersion v = V(10, 2, 0, 0);
    const Bytes bytes = MorpherBytes(v, links);
    auto block = CastBlock<NiGeomMorpherController>(
        RoundTrip("NiGeomMorpherController", bytes, v, objects, links));
    ASSERT_TRUE(block);
    // One interpolator replaces the three slots that were read, so the count must drop to 1 in the
    // listing and in the written bytes.
    block->SetInterpolators({AsBlock<NiInterpolator>(objects[3])});
    const std::string expected = ControllerListing(objects[0].Get()) +
                                 "  Unknown:  258\n"
                                 "  Unknown 2:  0\n"
                                 "  Data:  " +
                                 objects[1]->IdText() +
                                 "\n"
                                 "  Unknown Byte:  8\n"
                                 "  Num Interpolators:  1\n"
                                 "    Interpolators[0]:  " +
                                 objects[3]->IdText() +
                                 "\n"
                                 "  Num Unknown Ints:  2\n"
                                 "    Unknown Ints[0]:  11\n"
                                 "    Unknown Ints[1]:  12\n";
    EXPECT_EQ(block->AsText(false), expected);

    Bytes written = ControllerBytes(kNone, 0);
    written.u16(0x0102).u32(1).u8(8).u32(1).u32(3).u32(2).u32(11).u32(12);
    EXPECT_EQ(Written(*block, v, objects), written.str());
}

} // namespace
