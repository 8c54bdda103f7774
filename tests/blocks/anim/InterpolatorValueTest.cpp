// Value interpolators: their values, the bytes only one version carries, the
// two boolean widths, and links that must name the right data class.
#include "blocks/anim/KeyedData.h"
#include "blocks/anim/NiInterpolators.h"
#include "blocks/anim/NiKeyframeData.h"
#include "blocks/scene/EffectTestSupport.h"
#include "blocks/scene/NiNode.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

using namespace Vornik;
using EffectTest::kNone;
using EffectTest::RoundTrip;
using VornikTest::Bytes;

// The wrong-class test compares this text whole, so rewording the library's message in any way
// fails that test until this copy is changed too.
const char* const kCastError = "Link could not be cast to required type during file read. "
                               "This NIF file may be invalid or improperly understood.";

// Each enumerator is a position in the list built by Objects() and also the number written into a
// stream as a link. kFloatData is 2, so u32(2) must resolve to the third block there. Reordering
// one without the other makes links resolve to the wrong class.
enum : uint32_t { kTfData, kKfData, kFloatData, kPosData, kBoolData, kNode, kP3Interp, kFInterp };

// Builds one fresh block per enumerator, in the enumerators' order. The tests compare resolved
// links with these blocks by pointer, so a test must resolve and compare against the same list.
ObjectList Objects() {
    return {CreateBlock("NiTransformData"),      CreateBlock("NiKeyframeData"),
            CreateBlock("NiFloatData"),          CreateBlock("NiPosData"),
            CreateBlock("NiBoolData"),           CreateBlock("NiNode"),
            CreateBlock("NiPoint3Interpolator"), CreateBlock("NiFloatInterpolator")};
}

Bytes Transform(FileVersion v, uint32_t data) {
    Bytes b;
    b.f32(1).f32(2).f32(3).f32(0.5f).f32(0.5f).f32(-0.5f).f32(0.5f).f32(1.25f);
    if (v == V(10, 1, 0, 106)) b.u8(7).u8(200).u8(0);
    return b.u32(data);
}

// Reads each stream, writes it back through RoundTrip, then lets the case look at the bound block.
// The pushed number counts links as stored, empty ones included: a kNone data link still counts 1,
// and the look-at block counts 4 with one of its links empty.
TEST(InterpolatorValue, RoundTripPerClassAndLayout) {
    struct Case {
        const char* name;
        FileVersion version;
        Bytes bytes;
        size_t pushed;
        std::function<void(NiObject&, const ObjectList&)> bound;
    };
    // Field order is short, look-at link, float, translation, rotation with w first, scale, then
    // three interpolator links. The middle link is left empty so that the owned links below have a
    // gap to skip.
    Bytes lookAt;
    lookAt.u16(9).u32(kNode).f32(0.75f).f32(1).f32(2).f32(3).f32(1).f32(0).f32(0).f32(0).f32(2);
    lookAt.u32(kP3Interp).u32(kNone).u32(kFInterp);
    const Case cases[] = {
        {"NiTransformInterpolator", V(10, 1, 0, 0), Transform(V(10, 1, 0, 0), kTfData), 1,
         [](NiObject& b, const ObjectList& o) {
             // The static_cast is unchecked, so the class name in the case must match the type
             // named here.
             auto& i = static_cast<NiTransformInterpolator&>(b);
             EXPECT_EQ(i.GetData().Get(), o[kTfData].Get());
             EXPECT_EQ(i.GetTranslation().y, 2.0f);
             // The stream holds 0.5, 0.5, -0.5, 0.5 as w, x, y, z. Only y is negative, so a reader
             // that took w last would find 0.5 here.
             EXPECT_EQ(i.GetRotation().y, -0.5f);
             EXPECT_EQ(i.GetScale(), 1.25f);
         }},
        {"NiTransformInterpolator", V(10, 1, 0, 106), Transform(V(10, 1, 0, 106), kTfData), 1,
         [](NiObject& b, const ObjectList& o) {
             EXPECT_EQ(static_cast<NiTransformInterpolator&>(b).GetData().Get(), o[kTfData].Get());
         }},
        {"NiTransformInterpolator", V(10, 2, 0, 0), Transform(V(10, 2, 0, 0), kNone), 1,
         [](NiObject& b, const ObjectList&) {
             // An empty link resolves to a null reference and is left out of OwnedLinks, not
             // returned there as a null entry.
             EXPECT_FALSE(static_cast<NiTransformInterpolator&>(b).GetData());
             EXPECT_TRUE(b.OwnedLinks().empty());
         }},
        {"NiFloatInterpolator", V(10, 2, 0, 0), Bytes().f32(-3.5f).u32(kFloatData), 1,
         [](NiObject& b, const ObjectList& o) {
             auto& i = static_cast<NiFloatInterpolator&>(b);
             EXPECT_EQ(i.GetFloatValue(), -3.5f);
             EXPECT_EQ(i.GetData().Get(), o[kFloatData].Get());
         }},
        {"NiPoint3Interpolator", V(20, 0, 0, 5), Bytes().f32(4).f32(5).f32(6).u32(kPosData), 1,
         [](NiObject& b, const ObjectList& o) {
             auto& i = static_cast<NiPoint3Interpolator&>(b);
             EXPECT_EQ(i.GetPoint3Value().z, 6.0f);
             EXPECT_EQ(i.GetData().Get(), o[kPosData].Get());
         }},
        // The versioned boolean: four bytes up to 4.1.0.1, one after.
        {"NiBoolInterpolator", V(4, 1, 0, 0), Bytes().u32(1).u32(kBoolData), 1,
         [](NiObject& b, const ObjectList& o) {
             auto& i = static_cast<NiBoolInterpolator&>(b);
             EXPECT_TRUE(i.GetBoolValue());
             EXPECT_EQ(i.GetData().Get(), o[kBoolData].Get());
         }},
        {"NiBoolInterpolator", V(10, 2, 0, 0), Bytes().u8(1).u32(kBoolData), 1, nullptr},
        // The timeline value is one byte in every version, kept as read.
        {"NiBoolTimelineInterpolator", V(4, 1, 0, 0), Bytes().u8(2).u32(kBoolData), 1,
         [](NiObject& b, const ObjectList& o) {
             auto& i = static_cast<NiBoolTimelineInterpolator&>(b);
             // The value 2 shows that the byte is not reduced to true or false, which would lose
             // it on writing.
             EXPECT_EQ(i.GetBoolValue(), 2);
             EXPECT_EQ(i.GetData().Get(), o[kBoolData].Get());
         }},
        {"NiBoolTimelineInterpolator", V(10, 2, 0, 0), Bytes().u8(1).u32(kNone), 1, nullptr},
        {"NiLookAtInterpolator", V(20, 0, 0, 5), lookAt, 4,
         [](NiObject& b, const ObjectList& o) {
             auto& i = static_cast<NiLookAtInterpolator&>(b);
             EXPECT_EQ(i.GetLookAt().Get(), o[kNode].Get());
             EXPECT_EQ(i.GetScale(), 2.0f);
             // Look At first, then the interpolator links, empty ones skipped.
             auto owned = b.OwnedLinks();
             // The references are turned into plain pointers so that one comparison checks both
             // order and count: three entries from four stored links.
             std::vector<NiObject*> got;
             for (auto& r : owned)
                 got.push_back(r.Get());
             EXPECT_EQ(got, (std::vector<NiObject*>{o[kNode].Get(), o[kP3Interp].Get(),
                                                    o[kFInterp].Get()}));
         }},
    };
    // One list serves all the cases, since the callbacks compare links by address with the blocks
    // they were resolved from.
    const ObjectList objects = Objects();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.version));
        auto block = RoundTrip(c.name, c.bytes, c.version, objects, c.pushed);
        // Both checks are needed: the callbacks dereference the block, and calling an empty
        // std::function throws. A case with nullptr checks the round trip alone.
        if (block && c.bound) c.bound(*block, objects);
    }
}

// Files of 10.2.0.0 and 20.0.0.4 (user version 0) store the name of the node
// looked at where the other versions store a float; the name is given when
// the link is empty, and empty when the link names the node.
TEST(InterpolatorValue, LookAtNameOrFloatByVersion) {
    // Appends what follows the name or float in each layout: translation, rotation and scale, then
    // three empty links. The argument is taken by value, so the same prefix can serve several
    // cases unchanged.
    auto tail = [](Bytes b) {
        b.f32(-3.4e38f).f32(-3.4e38f).f32(-3.4e38f).f32(0.7f).f32(0.7f).f32(0.002f).f32(0.002f);
        b.f32(-3.4e38f).u32(kNone).u32(kNone).u32(kNone);
        return b;
    };
    Bytes named;
    named.u16(4).u32(kNone).str("Camera04 SWOOP.Target");
    Bytes linked;
    // The final zero word is read as an empty name, and the listing expected for this case has
    // nothing after the label.
    linked.u16(4).u32(kNode).u32(0);
    Bytes floated;
    floated.u16(4).u32(kNode).f32(0.75f);
    struct Case {
        FileVersion version;
        UserVersion user;
        Bytes bytes;
        bool linksNode;
        const char* line; // the listing line the value gives
    };
    const Case cases[] = {
        {V(10, 2, 0, 0), 0, tail(named), false, "  Look At Name:  Camera04 SWOOP.Target\n"},
        {V(20, 0, 0, 4), 0, tail(named), false, "  Look At Name:  Camera04 SWOOP.Target\n"},
        {V(20, 0, 0, 4), 0, tail(linked), true, "  Look At Name:  \n"},
        {V(10, 1, 0, 106), 0, tail(floated), true, "  Unknown Float:  0.75\n"},
        {V(20, 0, 0, 4), 11, tail(floated), true, "  Unknown Float:  0.75\n"},
        {V(20, 0, 0, 5), 0, tail(floated), true, "  Unknown Float:  0.75\n"},
    };
    const ObjectList objects = Objects();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version << " user " << c.user);
        auto block = CastBlock<NiLookAtInterpolator>(
            RoundTrip("NiLookAtInterpolator", c.bytes, c.version, objects, 4, c.user));
        // A fatal check, because the lines below dereference the block. It ends the whole test, so
        // later cases do not run.
        ASSERT_TRUE(block);
        EXPECT_EQ(block->GetLookAt().Get(), c.linksNode ? objects[kNode].Get() : nullptr);
        EXPECT_EQ(block->GetScale(), -3.4e38f);
        // Only the line for the field that was read is searched for. Whether the other field is
        // listed as well is not checked here.
        EXPECT_NE(block->AsText(false).find(c.line), std::string::npos) << block->AsText(false);
    }
}

TEST(InterpolatorValue, TransformListing) {
    const ObjectList objects = Objects();
    auto block = RoundTrip("NiTransformInterpolator", Transform(V(10, 1, 0, 106), kTfData),
                           V(10, 1, 0, 106), objects, 1);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->AsText(false), "  Translation:  (     1,     2,     3)\n"
                                    "  Rotation:  [   0.5,(   0.5,  -0.5,   0.5)]\n"
                                    "  Scale:  1.25\n"
                                    "    Unknown Bytes[0]:  7\n"
                                    "    Unknown Bytes[1]:  200\n"
                                    "    Unknown Bytes[2]:  0\n"
                                    "  Data:  " +
                                        objects[kTfData]->IdText() + "\n");
    // A new block lists every field, the version-only bytes included.
    NiTransformInterpolator fresh;
    // The default rotation is all zeros, w included, so it is not the identity rotation.
    EXPECT_EQ(fresh.AsText(true), "  Translation:  (     0,     0,     0)\n"
                                  "  Rotation:  [     0,(     0,     0,     0)]\n"
                                  "  Scale:  0\n"
                                  "    Unknown Bytes[0]:  0\n"
                                  "    Unknown Bytes[1]:  0\n"
                                  "    Unknown Bytes[2]:  0\n"
                                  "  Data:  NULL\n");
}

TEST(InterpolatorValue, OtherListings) {
    const ObjectList objects = Objects();
    auto b = RoundTrip("NiBoolInterpolator", Bytes().u32(1).u32(kNone), V(4, 0, 0, 2), objects, 1);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->AsText(false), "  Bool Value:  1\n  Data:  NULL\n");
    auto t = RoundTrip("NiBoolTimelineInterpolator", Bytes().u8(200).u32(kBoolData), V(20, 0, 0, 5),
                       objects, 1);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->AsText(false),
              "  Bool Value:  200\n  Data:  " + objects[kBoolData]->IdText() + "\n");
    // This block is never read, so no version has picked between name and float, and the listing
    // shows both.
    NiLookAtInterpolator lookAt;
    lookAt.SetLookAt(CastBlock<NiNode>(objects[kNode]));
    EXPECT_EQ(lookAt.AsText(false), "  Unknown Short:  0\n"
                                    "  Look At:  " +
                                        objects[kNode]->IdText() +
                                        "\n"
                                        "  Look At Name:  \n"
                                        "  Unknown Float:  0\n"
                                        "  Translation:  (     0,     0,     0)\n"
                                        "  Rotation:  [     0,(     0,     0,     0)]\n"
                                        "  Scale:  0\n"
                                        "  Unknown Link 1:  NULL\n"
                                        "  Unknown Link 2:  NULL\n"
                                        "  Unknown Link 3:  NULL\n");
}

// Reading and resolving are separate steps: Read takes the link numbers onto the stack without
// checking their targets, and ResolveLinks looks them up in the list and checks the class.
TEST(InterpolatorValue, DataLinksMustNameTheirOwnDataClass) {
    struct Bad {
        const char* name;
        Bytes bytes;
    };
    const Bad cases[] = {
        // keyframe data that is not transform data
        {"NiTransformInterpolator", Transform(V(10, 2, 0, 0), kKfData)},
        {"NiFloatInterpolator", Bytes().f32(0).u32(kPosData)},
        {"NiPoint3Interpolator", Bytes().f32(0).f32(0).f32(0).u32(kFloatData)},
        {"NiBoolInterpolator", Bytes().u8(0).u32(kFloatData)},
        {"NiBoolTimelineInterpolator", Bytes().u8(0).u32(kTfData)},
        // the second float interpolator link names a point interpolator
        {"NiLookAtInterpolator",
         Bytes().u16(0).u32(kNone).zeros(36).u32(kNone).u32(kP3Interp).u32(kNone)},
    };
    const ObjectList objects = Objects();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BlockRef<NiObject> block = CreateBlock(c.name);
        InStream in(c.bytes.str());
        LinkStack links;
        block->Read(in, links, V(10, 2, 0, 0), 0);
        // Consuming the whole stream shows that the layout was right, so the error below comes
        // from the link and not from misplaced bytes.
        EXPECT_TRUE(in.AtEnd());
        try {
            block->ResolveLinks(objects, links, V(10, 2, 0, 0), 0);
            ADD_FAILURE() << "resolved";
        } catch (const std::runtime_error& e) {
            // Other failures may also be runtime_error, so the exact text is what ties this one to
            // the class check. An exception of another type is not caught and fails the test.
            EXPECT_STREQ(e.what(), kCastError);
        }
    }
}

} // namespace
