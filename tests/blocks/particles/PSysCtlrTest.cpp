// Particle-system controllers and the emitter controller's key data:
// layouts per version, link binding and casts, accessors, listing.
#include "../scene/EffectTestSupport.h"

#include "blocks/anim/NiInterpolator.h"
#include "blocks/particles/PSysControllers.h"
#include "blocks/scene/NiNode.h"
#include "core/NifFile.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

using namespace Vornik;
using namespace EffectTest;

namespace {

// Link values in the test bytes are positions in this list, so the order is part of the test data:
// a link written as 4 must find the float interpolator. Each call builds new blocks, which lets a
// test compare pointers and reference counts without another test's links showing up in them.
ObjectList LinkTargets() {
    return {CreateBlock("NiParticleSystem"),      // 0: the controllers' target
            CreateBlock("NiPSysEmitterCtlrData"), // 1
            CreateBlock("NiBoolInterpolator"),    // 2
            CreateBlock("NiPSysUpdateCtlr"),      // 3: a next controller
            CreateBlock("NiFloatInterpolator"),   // 4
            CreateBlock("NiNode"),                // 5
            CreateBlock("NiFloatData"),           // 6
            CreateBlock("NiVisData")};            // 7
}

// The time-controller header naming block 3 as next and block 0 as target,
// and from 10.2.0.0 the parent's interpolator link to block 4.
Bytes TimeControllerPart(FileVersion v, size_t& links, bool interpolator) {
    Bytes b;
    // In order: next controller, flags, frequency, phase, start time, stop time, target. The five
    // middle values differ, so a swapped pair shows in the listing.
    b.u32(3).u16(8).f32(1).f32(0.5f).f32(0.25f).f32(2).u32(0);
    // Next controller and target. The caller adds its own links to this count before handing it to
    // RoundTrip.
    links = 2;
    if (interpolator && v >= V(10, 2, 0, 0)) {
        b.u32(4);
        ++links;
    }
    return b;
}

// Keeps the order OwnedLinks gives, which the tests compare as well as the contents. The pointers
// hold no reference, so the blocks must stay alive through the caller's list.
std::vector<NiObject*> Owned(NiObject& block) {
    std::vector<NiObject*> got;
    for (auto& r : block.OwnedLinks())
        got.push_back(r.Get());
    return got;
}

const FileVersion kVersions[] = {V(4, 0, 0, 2),    V(10, 1, 0, 0),   V(10, 1, 0, 103),
                                 V(10, 1, 0, 104), V(10, 1, 0, 106), V(10, 2, 0, 0),
                                 V(20, 0, 0, 5)};

// The modifier controllers of one value each, with the block their key data
// link takes ("Data", up to 10.1.0.103), and the plain controllers.
struct Family {
    // Given to CreateBlock and also expected word for word in the refusal message, so it must be
    // the registered type name.
    const char* name;
    bool apsys;      // a single-interpolator controller with a modifier name
    int dataTarget;  // the index in LinkTargets() of its data class, or -1
    // Read where dataTarget is not -1. A float controller gets the visibility data (7) here and
    // the active controller the float data (6).
    int wrongTarget; // a keyed data block of the other class
} const kFamily[] = {
    {"NiPSysEmitterDeclinationCtlr", true, 6, 7},
    {"NiPSysEmitterDeclinationVarCtlr", true, 6, 7},
    {"NiPSysEmitterInitialRadiusCtlr", true, 6, 7},
    {"NiPSysEmitterLifeSpanCtlr", true, 6, 7},
    {"NiPSysEmitterSpeedCtlr", true, 6, 7},
    {"NiPSysGravityStrengthCtlr", true, 6, 7},
    {"NiPSysModifierActiveCtlr", true, 7, 6},
    {"NiPSysResetOnLoopCtlr", false, -1, -1},
    {"NiPSysUpdateCtlr", false, -1, -1},
};

// The test for -1 comes first, so a true result also means that dataTarget can be used as an
// index.
bool StoresData(const Family& c, FileVersion v) {
    return c.dataTarget >= 0 && v <= V(10, 1, 0, 103);
}

// Null has two meanings here: the controller has no data link of either class, or its link is
// empty. The round-trip test relies on both, as it expects null for the plain controllers and at
// versions without the link.
NiObject* DataOf(NiObject& block) {
    if (auto c = dynamic_cast<PSysCtlrDataLink<NiFloatData>*>(&block)) return c->GetData().Get();
    if (auto c = dynamic_cast<PSysCtlrDataLink<NiVisData>*>(&block)) return c->GetData().Get();
    return nullptr;
}

// Sets the data link of a modifier controller, of whichever class it takes.
void SetDataOf(NiObject& block, const BlockRef<NiObject>& data) {
    // The cast picks the setter by the controller's own class. Passing null data clears the link,
    // and a block with neither kind of link is left as it was.
    if (auto c = dynamic_cast<PSysCtlrDataLink<NiFloatData>*>(&block))
        c->SetData(CastBlock<NiFloatData>(data));
    else if (auto c = dynamic_cast<PSysCtlrDataLink<NiVisData>*>(&block))
        c->SetData(CastBlock<NiVisData>(data));
}

TEST(PSysCtlr, ModifierControllersRoundTripAtEachLayout) {
    for (const auto& c : kFamily) {
        for (FileVersion v : kVersions) {
            // The same bytes are expected for both user versions, so a layout that depended on the
            // user version would fail one of the two runs.
            for (UserVersion user : {0u, 11u}) {
                SCOPED_TRACE(testing::Message()
                             << c.name << " " << std::hex << v << " user " << user);
                size_t links = 0;
                Bytes b = TimeControllerPart(v, links, c.apsys);
                // The two plain controllers end with the time-controller part, so a name here
                // would be left over as unread bytes.
                if (c.apsys) b.str("Gravity");
                const bool data = StoresData(c, v);
                if (data) b.u32(uint32_t(c.dataTarget));
                ObjectList objects = LinkTargets();
                auto block = RoundTrip(c.name, b, v, objects, links + data, user);
                ASSERT_TRUE(block);
                EXPECT_TRUE(CastBlock<NiTimeController>(block));
                EXPECT_EQ(bool(CastBlock<APSysCtlr>(block)), c.apsys);
                if (auto ctlr = CastBlock<APSysCtlr>(block)) {
                    EXPECT_EQ(ctlr->GetModifierName(), "Gravity");
                }
                EXPECT_EQ(DataOf(*block), data ? objects[size_t(c.dataTarget)].Get() : nullptr);
                std::vector<NiObject*> owned{objects[3].Get()};
                // A count of 3 means that TimeControllerPart wrote the interpolator link, as the
                // data link is not part of this number.
                if (links == 3) owned.push_back(objects[4].Get());
                if (data) owned.push_back(objects[size_t(c.dataTarget)].Get());
                EXPECT_EQ(Owned(*block), owned);
                // Every modifier controller lists its data link last, at every version.
                if (c.dataTarget >= 0) {
                    const std::string tail =
                        "  Modifier Name:  Gravity\n  Data:  " +
                        (data ? objects[size_t(c.dataTarget)]->IdText() : std::string("NULL")) +
                        "\n";
                    const std::string text = block->AsText(false);
                    // Stops the test before the unsigned subtraction below could wrap around on a
                    // text shorter than the tail.
                    ASSERT_GE(text.size(), tail.size());
                    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
                }
            }
        }
    }
}

// A link to a block of another class than the link takes: the keyed data
// of the other kind for a modifier controller, a node for the emitter
// controller's data or visibility interpolator.
TEST(PSysCtlr, LinksOfTheWrongClassAreRefused) {
    struct Case {
        const char* name;
        FileVersion v;
        uint32_t target;
    };
    std::vector<Case> cases = {{"NiPSysEmitterCtlr", V(10, 1, 0, 0), 5},
                               {"NiPSysEmitterCtlr", V(20, 0, 0, 5), 5}};
    for (const auto& c : kFamily)
        if (c.dataTarget >= 0)
            for (FileVersion v : {V(4, 0, 0, 2), V(10, 1, 0, 0), V(10, 1, 0, 103)})
                cases.push_back({c.name, v, uint32_t(c.wrongTarget)});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << std::hex << c.v);
        size_t links = 0;
        // All the cases are single-interpolator controllers, so the flag is true throughout.
        Bytes b = TimeControllerPart(c.v, links, true);
        b.str("Gravity").u32(c.target);
        auto block = CreateBlock(c.name);
        InStream in(b.str());
        LinkStack stack;
        // Reading just collects the link numbers; their classes are checked in ResolveLinks. The
        // read stays outside the try block so that an error thrown by it is not taken for the
        // expected refusal.
        block->Read(in, stack, c.v, 0);
        ObjectList objects = LinkTargets();
        try {
            block->ResolveLinks(objects, stack, c.v, 0);
            ADD_FAILURE() << "resolved";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Link could not be cast to required type during file read. "
                                   "This NIF file may be invalid or improperly understood.");
        }
    }
}

// A modifier controller's data reaches a file written up to 10.1.0.103 and
// reads back; a write at a version that stores no such link is refused
// before anything is written, as the data would be lost.
TEST(PSysCtlr, ModifierControllerDataIsWrittenOrRefused) {
    for (const auto& c : kFamily) {
        // The plain controllers have no data link that could be lost.
        if (c.dataTarget < 0) continue;
        for (FileVersion v :
             {V(10, 1, 0, 0), V(10, 1, 0, 103), V(10, 1, 0, 104), V(10, 2, 0, 0), V(20, 0, 0, 5)}) {
            SCOPED_TRACE(testing::Message() << c.name << " " << std::hex << v);
            BlockRef<NiNode> root(new NiNode);
            BlockRef<NiTimeController> ctlr = CastBlock<NiTimeController>(CreateBlock(c.name));
            ASSERT_TRUE(ctlr);
            // The list is a temporary and is gone after this statement; the copied reference keeps
            // the one block alive.
            BlockRef<NiObject> data = LinkTargets()[size_t(c.dataTarget)];
            SetDataOf(*ctlr, data);
            // Makes sure that the setter took the data. With an empty link the write would succeed
            // at the later versions too and there would be nothing to refuse.
            ASSERT_EQ(DataOf(*ctlr), data.Get());
            // The write numbers the blocks from the root: node 0, controller 1, data 2. The
            // refusal message below names these numbers.
            root->AddController(ctlr);
            OutStream out;
            // Four marker bytes ahead of the file. After a refused write they must be the whole
            // content of the stream, and a successful read has to skip them.
            out.WriteBytes("kept", 4);
            if (v <= V(10, 1, 0, 103)) {
                WriteStream(out, root, v, 0);
                InStream in(out.str().substr(4));
                auto back = CastBlock<NiNode>(ReadWrittenTree(in).Get());
                ASSERT_TRUE(back);
                ASSERT_EQ(back->GetControllers().size(), 1u);
                NiObject* read = DataOf(*back->GetControllers().front());
                ASSERT_TRUE(read);
                // The block read back is a new object, so the class name is compared and not the
                // pointer.
                EXPECT_EQ(read->TypeObject().Name(), data->TypeObject().Name());
                continue;
            }
            try {
                WriteStream(out, root, v, 0);
                ADD_FAILURE() << "written";
            } catch (const std::runtime_error& e) {
                // The message names the controller, the version, the listed name of the link and
                // the block it leads to, so it changes with the data class: NiVisData for the
                // active controller, NiFloatData for the others.
                EXPECT_EQ(
                    std::string(e.what()),
                    "Cannot write block 1 (" + std::string(c.name) + ") at version " +
                        VersionText(v) + ": files of that version do not store its \"Data\", so its " +
                        "link to block 2 (" + data->TypeObject().Name() + ") would be lost.");
            }
            EXPECT_EQ(out.str(), "kept");
            // Without its data the controller is written at any of them.
            SetDataOf(*ctlr, nullptr);
            ASSERT_EQ(DataOf(*ctlr), nullptr);
            // The same tree is written again to a fresh stream, which also shows that the refused
            // write left the tree usable.
            OutStream without;
            EXPECT_NO_THROW(WriteStream(without, root, v, 0));
        }
    }
}

TEST(PSysCtlr, EmitterControllerLinksFollowTheVersion) {
    for (FileVersion v : kVersions) {
        SCOPED_TRACE(testing::Message() << std::hex << v);
        size_t links = 0;
        Bytes b = TimeControllerPart(v, links, true);
        b.str("Emitter");
        const bool data = v <= V(10, 1, 0, 0);
        const bool visibility = v >= V(10, 2, 0, 0);
        if (data) b.u32(1);
        if (visibility) b.u32(2);
        ObjectList objects = LinkTargets();
        auto block = RoundTrip("NiPSysEmitterCtlr", b, v, objects, links + data + visibility);
        auto ctlr = CastBlock<NiPSysEmitterCtlr>(block);
        ASSERT_TRUE(ctlr);
        EXPECT_EQ(ctlr->GetModifierName(), "Emitter");
        // The cast to the base class gives both sides one pointer type, since the list holds
        // NiObject references.
        EXPECT_EQ(static_cast<NiObject*>(ctlr->GetData().Get()), data ? objects[1].Get() : nullptr);
        EXPECT_EQ(static_cast<NiObject*>(ctlr->GetVisibilityInterpolator().Get()),
                  visibility ? objects[2].Get() : nullptr);
        // Both links are listed in every version, "Data" first.
        const std::string text = ctlr->AsText(false);
        const std::string tail = "  Modifier Name:  Emitter\n  Data:  " +
                                 (data ? objects[1]->IdText() : std::string("NULL")) +
                                 "\n  Visibility Interpolator:  " +
                                 (visibility ? objects[2]->IdText() : std::string("NULL")) + "\n";
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    }
}

TEST(PSysCtlr, EmitterControllerOwnsItsLinksAfterTheParents) {
    BlockRef<NiPSysEmitterCtlr> ctlr(new NiPSysEmitterCtlr);
    ObjectList objects = LinkTargets();
    // The setters run in another order than the expected list, with visibility before data. The
    // order of the owned links thus comes from the class and not from the calls.
    ctlr->SetNextController(CastBlock<NiTimeController>(objects[3]));
    ctlr->SetVisibilityInterpolator(CastBlock<NiInterpolator>(objects[2]));
    ctlr->SetData(CastBlock<NiPSysEmitterCtlrData>(objects[1]));
    EXPECT_EQ(Owned(*ctlr),
              (std::vector<NiObject*>{objects[3].Get(), objects[1].Get(), objects[2].Get()}));
    ctlr->SetData(BlockRef<NiPSysEmitterCtlrData>());
    // The list holds the remaining reference, so clearing the link must have released the
    // controller's.
    EXPECT_EQ(objects[1]->RefCount(), 1);
}

struct KeyCase {
    uint32_t keyType; // 0: no keys
    // Size of one key with its time. Type 1 takes time and value, 2 x 4 = 8 bytes; type 2 adds two
    // tangents for 16; type 3 adds three floats for 20.
    size_t keyBytes;
};

TEST(PSysCtlrData, RoundTripsForEachKeyForm) {
    const KeyCase cases[] = {{0, 0}, {1, 8}, {2, 16}, {3, 20}, {5, 8}};
    for (const auto& c : cases) {
        for (size_t visKeys : {0u, 2u}) {
            SCOPED_TRACE(testing::Message() << c.keyType << " " << visKeys);
            Bytes b;
            const uint32_t numKeys = c.keyType ? 2 : 0;
            b.u32(numKeys);
            // A track without keys stores the count alone. Writing the type there would shift the
            // visibility count by four bytes.
            if (numKeys) b.u32(c.keyType);
            // Key k holds k * 10, k * 10 + 1 and so on. The second key of type 3 is 10 to 14, so
            // no value of one key turns up in the other.
            for (uint32_t k = 0; k < numKeys; ++k)
                for (size_t i = 0; i < c.keyBytes / 4; ++i)
                    b.f32(float(k * 10 + i));
            b.u32(uint32_t(visKeys));
            // A visibility key is a float time and a single byte, five bytes in the file. Values
            // from 200 up would turn negative if the byte were read as signed.
            for (size_t k = 0; k < visKeys; ++k)
                b.f32(float(k)).u8(uint8_t(200 + k));
            // The 8 bytes are the two counts. Type 3 with two visibility keys makes 8 + 4 + 2 x 20
            // + 2 x 5 = 62, and no keys at all makes 8.
            EXPECT_EQ(b.size(), 8 + (numKeys ? 4 : 0) + numKeys * c.keyBytes + visKeys * 5);
            auto block = RoundTrip("NiPSysEmitterCtlrData", b, V(10, 1, 0, 0), {}, 0);
            auto data = CastBlock<NiPSysEmitterCtlrData>(block);
            ASSERT_TRUE(data);
            EXPECT_EQ(data->GetFloatKeys().keys.size(), numKeys);
            // With no keys the file holds no type, and the track must then report 0.
            EXPECT_EQ(uint32_t(data->GetFloatKeys().keyType), c.keyType);
            ASSERT_EQ(data->GetVisibilityKeys().size(), visKeys);
            if (visKeys) {
                EXPECT_EQ(data->GetVisibilityKeys()[1].time, 1.0f);
                EXPECT_EQ(data->GetVisibilityKeys()[1].data, 201);
            }
            EXPECT_TRUE(data->OwnedLinks().empty());
        }
    }
}

// The counts in the file must come from the key vectors, whatever count a caller left in the
// track.
TEST(PSysCtlrData, CountsFollowTheKeysOnWrite) {
    BlockRef<NiPSysEmitterCtlrData> data(new NiPSysEmitterCtlrData);
    std::vector<AnimKey<uint8_t>> keys(3);
    keys[2].time = 0.5f;
    keys[2].data = 9;
    data->SetVisibilityKeys(keys);
    KeyTrack<float> track;
    track.numKeys = 7; // stale: the keys decide
    track.keyType = KeyType::TBC_KEY;
    track.keys.resize(1);
    // Continuity is the last of the five floats of a key of this type, so the 3 must come out in
    // the fifth place.
    track.keys[0].continuity = 3;
    data->SetFloatKeys(track);
    const std::string bytes = Written(*data, V(10, 1, 0, 0));
    Bytes expected;
    expected.u32(1).u32(3).f32(0).f32(0).f32(0).f32(0).f32(3);
    // The ten zero bytes are the first two visibility keys, left at their defaults: 2 x (4 + 1).
    expected.u32(3).zeros(10).f32(0.5f).u8(9);
    EXPECT_EQ(bytes, expected.str());
    // The stale 7 is gone from the block too, not just from the bytes.
    EXPECT_EQ(data->GetFloatKeys().numKeys, 1u);
}

TEST(PSysCtlrData, Listing) {
    BlockRef<NiPSysEmitterCtlrData> data(new NiPSysEmitterCtlrData);
    // Without keys the interpolation line is left out, in step with the file layout.
    EXPECT_EQ(data->AsText(false), "  Num Keys:  0\n  Num Visibility Keys?:  0\n");
    KeyTrack<float> track;
    track.keyType = KeyType::QUADRATIC_KEY;
    track.keys.resize(1);
    track.keys[0].data = 1;
    track.keys[0].forwardTangent = 0.5f;
    data->SetFloatKeys(track);
    std::vector<AnimKey<uint8_t>> keys(1);
    keys[0].time = 2;
    keys[0].data = 255;
    data->SetVisibilityKeys(keys);
    // A key prints all its fields whatever the key type, so bias and continuity show up for a
    // quadratic key and tangents for a visibility key. Only the first line of a key is indented,
    // and the byte 255 prints as a number, not as a character.
    EXPECT_EQ(data->AsText(false), "  Num Keys:  1\n"
                                   "    Interpolation:  QUADRATIC_KEY\n"
                                   "    Keys[0]:  Time:  0\n"
                                   "Data:  1\n"
                                   "Forward Tangent:  0.5\n"
                                   "Backward Tangent:  0\n"
                                   "Bias:  0\n"
                                   "Continuity:  0\n"
                                   "\n"
                                   "  Num Visibility Keys?:  1\n"
                                   "    Visibility Keys?[0]:  Time:  2\n"
                                   "Data:  255\n"
                                   "Forward Tangent:  0\n"
                                   "Backward Tangent:  0\n"
                                   "Bias:  0\n"
                                   "Continuity:  0\n"
                                   "\n");
}

TEST(PSysCtlr, EmitterControllerListing) {
    // At this version the data link is stored and both interpolator links are not, so the listing
    // must show the two as NULL.
    const FileVersion v = V(10, 1, 0, 0);
    size_t links = 0;
    Bytes b = TimeControllerPart(v, links, true);
    b.str("Emitter").u32(1);
    ObjectList objects = LinkTargets();
    auto block = RoundTrip("NiPSysEmitterCtlr", b, v, objects, links + 1);
    ASSERT_TRUE(block);
    // The target is listed by address, while the owned links are listed by their id text.
    EXPECT_EQ(block->AsText(false), "  Next Controller:  " + objects[3]->IdText() +
                                        "\n"
                                        "  Flags:  8\n"
                                        "  Frequency:  1\n"
                                        "  Phase:  0.5\n"
                                        "  Start Time:  0.25\n"
                                        "  Stop Time:  2\n"
                                        "  Target:  " +
                                        Addr(objects[0].Get()) +
                                        "\n"
                                        "  Interpolator:  NULL\n"
                                        "  Modifier Name:  Emitter\n"
                                        "  Data:  " +
                                        objects[1]->IdText() +
                                        "\n"
                                        "  Visibility Interpolator:  NULL\n");
}

TEST(PSysCtlr, ClassTree) {
    // The shared base class is not registered for creation, so asking for it by name gives a null
    // reference.
    EXPECT_FALSE(CreateBlock("APSysCtlr"));
    EXPECT_EQ(APSysCtlr::TYPE.Parent(), &NiSingleInterpolatorController::TYPE);
    EXPECT_EQ(NiPSysEmitterCtlrData::TYPE.Parent(), &NiObject::TYPE);
    // These two skip APSysCtlr, which is why their rows in kFamily carry no modifier name and no
    // data.
    EXPECT_EQ(NiPSysResetOnLoopCtlr::TYPE.Parent(), &NiTimeController::TYPE);
    EXPECT_EQ(NiPSysUpdateCtlr::TYPE.Parent(), &NiTimeController::TYPE);
    EXPECT_EQ(NiPSysEmitterCtlr::TYPE.Parent(), &APSysCtlr::TYPE);
}

} // namespace
