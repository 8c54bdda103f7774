// Property, light and texture controllers: each class's own fields at every
// layout its version gates give, the links they bind and own, the one member
// stored at two places, and representative listings.
#include "PropertyControllerTestSupport.h"

#include "blocks/anim/KeyedData.h"
#include "blocks/anim/LightControllers.h"
#include "blocks/anim/NiInterpolators.h"
#include "blocks/anim/PropertyControllers.h"
#include "blocks/scene/NiNode.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Vornik;
using namespace PropertyControllerTest;

namespace {

// These are indices into the list Scene() returns, so the two must keep the same order: a new
// block needs an enumerator at the same place. The type is uint32_t because the values are written
// directly as link indices into the byte fixtures.
enum : uint32_t {
    kTarget,
    kFloatData,
    kPosData,
    kVisData,
    kUVData,
    kTexture,
    kFloatInterp,
    kPointInterp,
    kNode
};

// Builds new blocks on each call, so a test that changes one can't disturb another. The list holds
// nine blocks, indices 0 to 8, and the wrong-class test uses a literal 9 as an index past its end,
// so adding a block here would make that 9 a valid index.
ObjectList Scene() {
    return {CreateBlock("NiNode"),
            CreateBlock("NiFloatData"),
            CreateBlock("NiPosData"),
            CreateBlock("NiVisData"),
            CreateBlock("NiUVData"),
            CreateBlock("NiSourceTexture"),
            CreateBlock("NiFloatInterpolator"),
            CreateBlock("NiPoint3Interpolator"),
            CreateBlock("NiNode")};
}

// Own bytes of a class after the controller header; every link index goes
// through `link`, which records it.
struct Own {
    Bytes b;
    // Holds null links (kNone) as well, since these take up an index in the bytes too. The round
    // trip counts all of them, while the comparison with OwnedLinks() leaves the null ones out.
    std::vector<uint32_t> links;
    Own& link(uint32_t i) {
        b.u32(i);
        links.push_back(i);
        return *this;
    }
};
using Layout = std::function<void(Own&, FileVersion)>;

void Interpolator(Own& o, FileVersion v) {
    if (v >= V(10, 2, 0, 0)) o.link(kFloatInterp);
}

// Each function appends a class's fields in file order, so the order of statements inside it is
// part of what is tested.
struct ClassLayout {
    const char* name;
    Layout own;
} const kLayouts[] = {
    {"NiAlphaController",
     [](Own& o, FileVersion v) {
         Interpolator(o, v);
         if (v <= V(10, 1, 0, 0)) o.link(kFloatData);
     }},
    {"NiFlipController",
     [](Own& o, FileVersion v) {
         Interpolator(o, v);
         o.b.u32(3);
         if (v <= V(10, 1, 0, 0)) o.b.u32(5).f32(0.125f);
         // This is the number of source links and must equal the links appended next: one texture
         // and one null, so that a null source is shown to survive the round trip.
         o.b.u32(2);
         o.link(kTexture).link(kNone);
     }},
    {"NiMaterialColorController",
     [](Own& o, FileVersion v) {
         Interpolator(o, v);
         if (v >= V(10, 1, 0, 0)) o.b.u16(0x1234);
         if (v <= V(10, 1, 0, 0)) o.link(kPosData);
     }},
    {"NiTextureTransformController",
     [](Own& o, FileVersion v) {
         Interpolator(o, v);
         o.b.u8(200).u32(4).u32(6);
         if (v <= V(10, 1, 0, 0)) o.link(kFloatData);
     }},
    {"NiVisController",
     [](Own& o, FileVersion v) {
         Interpolator(o, v);
         if (v <= V(10, 1, 0, 0)) o.link(kVisData);
     }},
    {"NiUVController",
     [](Own& o, FileVersion) {
         o.b.u16(9);
         o.link(kUVData);
     }},
    {"NiFloatExtraDataController",
     [](Own& o, FileVersion v) {
         if (v >= V(20, 0, 0, 4)) {
             o.link(kFloatData);
             o.b.str("Extra");
         }
     }},
    {"NiLightColorController",
     [](Own& o, FileVersion v) {
         if (v == V(10, 1, 0, 0)) o.b.u16(77);
         if (v <= V(10, 1, 0, 0)) o.link(kPosData);
         if (v >= V(10, 2, 0, 0)) {
             o.link(kPointInterp);
             o.b.u16(77);
         }
     }},
    {"NiLightDimmerController", [](Own& o, FileVersion) { o.link(kFloatInterp); }},
    {"NiLookAtController",
     [](Own& o, FileVersion v) {
         if (v >= V(10, 1, 0, 0)) o.b.u16(5);
         o.link(kNode);
     }},
    {"NiPathController",
     [](Own& o, FileVersion v) {
         if (v >= V(10, 1, 0, 0)) o.b.u16(1);
         o.b.u32(2).u32(3).u32(4).u16(5);
         o.link(kPosData).link(kFloatData);
     }},
};

const FileVersion kVersions[] = {V(4, 2, 2, 0), V(10, 1, 0, 0), V(10, 1, 0, 106), V(10, 2, 0, 0),
                                 V(20, 0, 0, 4)};

TEST(PropertyController, EveryClassRoundTripsAtEachLayout) {
    for (const auto& c : kLayouts) {
        for (FileVersion v : kVersions) {
            SCOPED_TRACE(testing::Message() << c.name << " " << std::hex << v);
            Own own;
            c.own(own, v);
            Bytes bytes = ControllerBytes(kNone, kTarget);
            bytes.append(own.b);
            ObjectList objects = Scene();
            auto block = RoundTrip(c.name, bytes, v, objects, kControllerLinks + own.links.size());
            ASSERT_TRUE(block);
            EXPECT_TRUE(CastBlock<NiTimeController>(block));
            EXPECT_EQ(static_cast<NiObject*>(AsBlock<NiTimeController>(block)->GetTarget().Get()),
                      objects[kTarget].Get());
            // Owned links are compared in file order. The target is not among them although it is
            // resolved, because a controller only points back at it; the next controller is null
            // here and adds nothing.
            std::vector<NiObject*> owned;
            for (uint32_t i : own.links)
                if (i != kNone) owned.push_back(objects[i].Get());
            EXPECT_EQ(Pointers(block->OwnedLinks()), owned);
        }
    }
}

TEST(PropertyController, AccessorsGiveTheLinksRead) {
    ObjectList objects = Scene();
    Bytes light = ControllerBytes(kNone, kTarget);
    light.u32(kPointInterp).u16(77);
    auto color = CastBlock<NiLightColorController>(
        RoundTrip("NiLightColorController", light, V(20, 0, 0, 5), objects, kControllerLinks + 1));
    ASSERT_TRUE(color);
    EXPECT_EQ(color->GetInterpolator().Get(), objects[kPointInterp].Get());
    // This version stores no data link, so the member stays null after the read.
    EXPECT_FALSE(color->GetData());

    Bytes path = ControllerBytes(kNone, kTarget);
    path.u32(2).u32(3).u32(4).u16(5).u32(kPosData).u32(kFloatData);
    auto p = CastBlock<NiPathController>(
        RoundTrip("NiPathController", path, V(4, 2, 2, 0), objects, kControllerLinks + 2));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->GetPosData().Get(), objects[kPosData].Get());
    EXPECT_EQ(p->GetFloatData().Get(), objects[kFloatData].Get());
    // Clearing one link leaves only the position data, which shows that null links are not
    // reported as owned.
    p->SetFloatData({});
    EXPECT_EQ(p->OwnedLinks().size(), 1u);

    NiUVController uv;
    uv.SetData(AsBlock<NiUVData>(objects[kUVData]));
    EXPECT_EQ(uv.GetData().Get(), objects[kUVData].Get());
}

// Its data link is refused where the version stores none, as it would be lost.
TEST(PropertyController, LightColorShortMovesBetweenItsTwoPlaces) {
    ObjectList objects = Scene();
    // The cast gives both list elements one type, which the braced list needs for its type to be
    // deduced.
    for (uint32_t data : {kNone, uint32_t(kPosData)}) {
        SCOPED_TRACE(data);
        Bytes old = ControllerBytes(kNone, kTarget);
        old.u16(77).u32(data);
        auto color =
            RoundTrip("NiLightColorController", old, V(10, 1, 0, 0), objects, kControllerLinks + 1);
        ASSERT_TRUE(color);
        Bytes oldest = ControllerBytes(kNone, kTarget);
        oldest.u32(data);
        EXPECT_EQ(Written(*color, V(4, 2, 2, 0), objects), oldest.str());
        // The interpolator was never read from the old file, so it is written as null, with the
        // short now behind it.
        Bytes newer = ControllerBytes(kNone, kTarget);
        newer.u32(kNone).u16(77);
        // Between the two, the block holds nothing of its own.
        for (const auto& [v, bytes] :
             {std::pair{V(10, 2, 0, 0), newer.str()},
              std::pair{V(10, 1, 0, 106), ControllerBytes(kNone, kTarget).str()}}) {
            if (data == kNone) {
                EXPECT_EQ(Written(*color, v, objects), bytes);
                continue;
            }
            // With a data link set, both newer versions must throw, and the message names the
            // member, the block's index in the list (2) and its class.
            try {
                Written(*color, v, objects);
                ADD_FAILURE() << "the data link was dropped";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()),
                          "Cannot write a block of class NiLightColorController at version " +
                              VersionText(v) +
                              ": files of that version do not store its \"Data\", so its link to "
                              "block " + std::to_string(uint32_t(kPosData)) + " (NiPosData) would be lost.");
            }
        }
    }
}

// Each case gives a complete layout for its version, so the read succeeds and the error can only
// come from resolving. The last case uses index 9, one past the end of the scene, and expects the
// same message as a link to the wrong class.
TEST(PropertyController, LinksOfTheWrongClassFailTheResolve) {
    struct Case {
        const char* name;
        FileVersion v;
        std::function<void(Bytes&)> own;
    } cases[] = {
        {"NiAlphaController", V(10, 1, 0, 0), [](Bytes& b) { b.u32(kPosData); }},
        {"NiVisController", V(4, 2, 2, 0), [](Bytes& b) { b.u32(kFloatData); }},
        {"NiFlipController", V(20, 0, 0, 5),
         [](Bytes& b) { b.u32(kNone).u32(0).u32(1).u32(kNode); }},
        {"NiUVController", V(20, 0, 0, 5), [](Bytes& b) { b.u16(0).u32(kFloatData); }},
        {"NiLightColorController", V(20, 0, 0, 5), [](Bytes& b) { b.u32(kFloatInterp).u16(0); }},
        {"NiLightDimmerController", V(20, 0, 0, 5), [](Bytes& b) { b.u32(kFloatData); }},
        {"NiLookAtController", V(20, 0, 0, 5), [](Bytes& b) { b.u16(0).u32(kTexture); }},
        {"NiPathController", V(4, 2, 2, 0),
         [](Bytes& b) { b.u32(0).u32(0).u32(0).u16(0).u32(kFloatData).u32(kFloatData); }},
        {"NiPathController", V(4, 2, 2, 0),
         [](Bytes& b) { b.u32(0).u32(0).u32(0).u16(0).u32(kPosData).u32(9); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = ControllerBytes(kNone, kTarget);
        c.own(b);
        ExpectResolveError(c.name, b, c.v, Scene(), kCastError);
    }
}

TEST(PropertyController, FlipListingShowsEveryFieldAndCutsTheSources) {
    ObjectList objects = Scene();
    Bytes b = ControllerBytes(kNone, kTarget);
    b.u32(kFloatInterp).u32(3).u32(30);
    for (int i = 0; i < 30; ++i)
        b.u32(i == 0 ? kTexture : kNone);
    // The 31 own links are the interpolator and the 30 sources, 29 of them null.
    auto flip = RoundTrip("NiFlipController", b, V(10, 2, 0, 0), objects, kControllerLinks + 31);
    ASSERT_TRUE(flip);
    std::string expected = ControllerListing(objects[kTarget].Get()) +
                           "  Interpolator:  " + objects[kFloatInterp]->IdText() +
                           "\n"
                           "  Texture Slot:  3\n"
                           "  Unknown Int 2:  0\n"
                           "  Delta:  0\n"
                           "  Num Sources:  30\n"
                           "    Sources[0]:  " +
                           objects[kTexture]->IdText() + "\n";
    // The short listing stops after index 20, so it shows 21 sources before the truncation line.
    // The second loop extends this same string to index 29 for the verbose listing, so the short
    // check has to come first.
    for (int i = 1; i <= 20; ++i)
        expected += "    Sources[" + std::to_string(i) + "]:  NULL\n";
    EXPECT_EQ(flip->AsText(false),
              expected + "<Data Truncated. Use verbose mode to see complete listing.>\n");
    for (int i = 21; i < 30; ++i)
        expected += "    Sources[" + std::to_string(i) + "]:  NULL\n";
    EXPECT_EQ(flip->AsText(true), expected);
}

TEST(PropertyController, ListingsShowFieldsTheVersionLacks) {
    ObjectList objects = Scene();
    // The header text contains the target's address, so every case must resolve against this one
    // list and not a new Scene().
    const std::string header = ControllerListing(objects[kTarget].Get());
    struct Case {
        const char* name;
        FileVersion v;
        std::string own;
        // Counts the class's own links in the bytes, null ones too: the
        // NiTextureTransformController case has 1 for its null interpolator, while its data link
        // is listed but not stored at 20.0.0.5.
        size_t links;
        std::string listing;
    } cases[] = {
        // Neither version holds any field of these two.
        {"NiLightColorController", V(10, 1, 0, 106), "", 0,
         "  Unknown Short:  0\n  Data:  NULL\n  Interpolator:  NULL\n"},
        {"NiFloatExtraDataController", V(10, 2, 0, 0), "", 0,
         "  Unknown Link:  NULL\n  Unknown String:  \n"},
        {"NiMaterialColorController", V(4, 2, 2, 0), Bytes().u32(kPosData).str(), 1,
         "  Interpolator:  NULL\n  Unknown:  0\n  Data:  " + objects[kPosData]->IdText() + "\n"},
        // A byte is listed as a number.
        {"NiTextureTransformController", V(20, 0, 0, 5),
         Bytes().u32(kNone).u8(200).u32(4).u32(6).str(), 1,
         "  Interpolator:  NULL\n  Unknown2:  200\n  Texture Slot:  4\n  Operation:  6\n"
         "  Data:  NULL\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = ControllerBytes(kNone, kTarget);
        // The case's bytes are already encoded, so they are appended as they stand.
        b.text(c.own);
        auto block = RoundTrip(c.name, b, c.v, objects, kControllerLinks + c.links);
        ASSERT_TRUE(block);
        EXPECT_EQ(block->AsText(false), header + c.listing);
    }
}

} // namespace
