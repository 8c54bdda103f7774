// Controller blocks: the shared timing header, the interpolator link that
// only newer files carry, keyframe-data links, weak targets, and chains of
// controllers through a whole file.
#include "blocks/anim/NiInterpolators.h"
#include "blocks/anim/NiKeyframeController.h"
#include "blocks/anim/NiKeyframeData.h"
#include "blocks/anim/NiTransformController.h"
#include "blocks/scene/EffectTestSupport.h"
#include "blocks/scene/NiNode.h"
#include "core/NifFile.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

using namespace Vornik;
using EffectTest::Addr;
using EffectTest::kNone;
using EffectTest::RoundTrip;
using VornikTest::Bytes;

// Tests below compare the whole text, so any change to the wording of the thrown message has to be
// repeated here.
const char* const kCastError = "Link could not be cast to required type during file read. "
                               "This NIF file may be invalid or improperly understood.";

// Block indices of the list the fixtures resolve against.
enum : uint32_t { kTargetNode, kNextCtlr, kInterp, kKfData, kTfData, kOtherNode, kCount };

// The order must match the enum above, since fixtures name blocks by those indices. kCount is 6,
// one past the last block. Each call creates new blocks, so pointers from two calls never compare
// equal.
ObjectList Objects() {
    return {CreateBlock("NiNode"),
            CreateBlock("NiTransformController"),
            CreateBlock("NiTransformInterpolator"),
            CreateBlock("NiKeyframeData"),
            CreateBlock("NiTransformData"),
            CreateBlock("NiNode")};
}

// Distinct timing values, so that a field read one place off shows.
Bytes Header(uint32_t next, uint32_t target) {
    // 26 bytes: next link, 16-bit flags, four floats for frequency, phase, start and stop time,
    // then the target link. What a class adds of its own is appended after the target.
    Bytes b;
    return b.u32(next).u16(0x0048).f32(1.5f).f32(-0.25f).f32(2.0f).f32(7.5f).u32(target);
}

// One class at one version, with its bytes and a check to run once the links are bound.
struct RoundTripCase {
    const char* name;
    FileVersion version;
    Bytes bytes;
    // Number of link slots read: the two of the header plus those of the class. None links count,
    // so a header without links still gives 2, and two extra targets raise it to 4.
    size_t pushed;
    // Receives the block and the list it was resolved against, so that links can be compared by
    // identity.
    std::function<void(NiObject&, const ObjectList&)> bound;
};

TEST(ControllerBlocks, RoundTripPerClassAndLayout) {
    // One list serves all cases and stays alive throughout, which the weak targets need: they do
    // not keep their blocks alive themselves.
    const ObjectList objects = Objects();
    auto headerBound = [](NiObject& b, const ObjectList& o) {
        // The cast is unchecked, so this helper may only be used for classes derived from
        // NiTimeController.
        auto& c = static_cast<NiTimeController&>(b);
        EXPECT_EQ(c.GetNextController().Get(), o[kNextCtlr].Get());
        EXPECT_EQ(c.GetTarget().Get(), o[kTargetNode].Get());
        EXPECT_EQ(c.GetFlags(), 0x0048);
        EXPECT_EQ(c.GetFrequency(), 1.5f);
        EXPECT_EQ(c.GetPhase(), -0.25f);
        EXPECT_EQ(c.GetStartTime(), 2.0f);
        EXPECT_EQ(c.GetStopTime(), 7.5f);
    };
    const RoundTripCase cases[] = {
        {"NiTransformController", V(10, 1, 0, 0), Header(kNextCtlr, kTargetNode), 2,
         [&](NiObject& b, const ObjectList& o) {
             headerBound(b, o);
             // The bytes at this version end with the target, so the interpolator has to stay
             // null.
             EXPECT_FALSE(static_cast<NiTransformController&>(b).GetInterpolator());
         }},
        {"NiTransformController", V(10, 2, 0, 0), Header(kNextCtlr, kTargetNode).u32(kInterp), 3,
         [&](NiObject& b, const ObjectList& o) {
             headerBound(b, o);
             EXPECT_EQ(static_cast<NiTransformController&>(b).GetInterpolator().Get(),
                       o[kInterp].Get());
         }},
        {"NiKeyframeController", V(4, 0, 0, 2), Header(kNextCtlr, kTargetNode).u32(kKfData), 3,
         [&](NiObject& b, const ObjectList& o) {
             headerBound(b, o);
             EXPECT_EQ(static_cast<NiKeyframeController&>(b).GetData().Get(), o[kKfData].Get());
         }},
        // The data link stays in files that also have interpolators; a
        // transform data block is keyframe data too.
        {"NiKeyframeController", V(20, 0, 0, 5), Header(kNextCtlr, kTargetNode).u32(kTfData), 3,
         [&](NiObject& b, const ObjectList& o) {
             // Index 4 is the transform data. The link must keep that very block although its
             // declared class is the keyframe data.
             EXPECT_EQ(static_cast<NiKeyframeController&>(b).GetData().Get(), o[kTfData].Get());
         }},
        {"BSKeyframeController", V(20, 0, 0, 5),
         Header(kNone, kTargetNode).u32(kKfData).u32(kTfData), 4,
         [&](NiObject& b, const ObjectList& o) {
             auto& c = static_cast<BSKeyframeController&>(b);
             EXPECT_EQ(c.GetData().Get(), o[kKfData].Get());
             auto owned = b.OwnedLinks();
             // The next controller is none here and adds no entry, which leaves the two data
             // links. The second one is checked through this list, where it comes last.
             ASSERT_EQ(owned.size(), 2u);
             EXPECT_EQ(owned.back().Get(), o[kTfData].Get());
         }},
        {"NiMultiTargetTransformController", V(20, 0, 0, 5),
         Header(kNextCtlr, kTargetNode).u16(2).u32(kOtherNode).u32(kTargetNode), 4,
         [&](NiObject& b, const ObjectList& o) {
             headerBound(b, o);
             // The extra targets are weak: only the next controller is owned.
             auto owned = b.OwnedLinks();
             ASSERT_EQ(owned.size(), 1u);
             EXPECT_EQ(owned.front().Get(), o[kNextCtlr].Get());
         }},
        {"NiMultiTargetTransformController", V(10, 1, 0, 0), Header(kNone, kNone).u16(0), 2,
         [&](NiObject& b, const ObjectList&) {
             EXPECT_FALSE(static_cast<NiTimeController&>(b).GetTarget());
             // Neither a none link nor an empty target list leaves a null entry among the owned
             // links.
             EXPECT_TRUE(b.OwnedLinks().empty());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.version));
        auto block = RoundTrip(c.name, c.bytes, c.version, objects, c.pushed);
        // A failed round trip may give no block. Skipping the check then lets the remaining cases
        // run.
        if (block) c.bound(*block, objects);
    }
}

// The block is read at a version whose layout has no interpolator, but its listing still shows the
// field, as NULL.
TEST(ControllerBlocks, InterpolatorLinkIsListedInEveryVersion) {
    BlockRef<NiObject> block = CreateBlock("NiTransformController");
    Bytes bytes = Header(kNone, kNone);
    InStream in(bytes.str());
    LinkStack links;
    block->Read(in, links, V(10, 1, 0, 0), 0);
    // A temporary list is enough because both links are none, so nothing points into it
    // afterwards.
    block->ResolveLinks(Objects(), links, V(10, 1, 0, 0), 0);
    // Flags 0x0048 list in decimal as 72. The target is shown as an address even when null, while
    // the other links show NULL.
    EXPECT_EQ(block->AsText(false), "  Next Controller:  NULL\n"
                                    "  Flags:  72\n"
                                    "  Frequency:  1.5\n"
                                    "  Phase:  -0.25\n"
                                    "  Start Time:  2\n"
                                    "  Stop Time:  7.5\n"
                                    "  Target:  " +
                                        Addr(nullptr) +
                                        "\n"
                                        "  Interpolator:  NULL\n");
    // No target and no interpolator are written as "none".
    EXPECT_EQ(EffectTest::Written(*block, V(10, 2, 0, 0)), Header(kNone, kNone).u32(kNone).str());
}

TEST(ControllerBlocks, ListingsOfLinksAndExtraTargets) {
    const ObjectList objects = Objects();
    auto multi = RoundTrip("NiMultiTargetTransformController",
                           Header(kNextCtlr, kTargetNode).u16(2).u32(kOtherNode).u32(kTargetNode),
                           V(20, 0, 0, 5), objects, 4);
    ASSERT_TRUE(multi);
    // The next controller is listed by its id text and the target by its address. This head is
    // shared by the three listings below, which is why all three fixtures use the same header
    // links.
    const std::string head = "  Next Controller:  " + objects[kNextCtlr]->IdText() +
                             "\n"
                             "  Flags:  72\n"
                             "  Frequency:  1.5\n"
                             "  Phase:  -0.25\n"
                             "  Start Time:  2\n"
                             "  Stop Time:  7.5\n"
                             "  Target:  " +
                             Addr(objects[kTargetNode].Get()) + "\n";
    // Extra targets keep their file order and are listed by address, like the main target.
    EXPECT_EQ(multi->AsText(false), head +
                                        "  Num Extra Targets:  2\n"
                                        "    Extra Targets[0]:  " +
                                        Addr(objects[kOtherNode].Get()) +
                                        "\n"
                                        "    Extra Targets[1]:  " +
                                        Addr(objects[kTargetNode].Get()) + "\n");

    auto empty = RoundTrip("NiMultiTargetTransformController",
                           Header(kNextCtlr, kTargetNode).u16(0), V(20, 0, 0, 5), objects, 2);
    ASSERT_TRUE(empty);
    // With no extra targets the count line remains and no element line follows.
    EXPECT_EQ(empty->AsText(false), head + "  Num Extra Targets:  0\n");

    // The first data link is none and the second is set, so the listing would show if the two were
    // exchanged. The none link is still among the 4 counted.
    auto bs =
        RoundTrip("BSKeyframeController", Header(kNextCtlr, kTargetNode).u32(kNone).u32(kKfData),
                  V(20, 0, 0, 5), objects, 4);
    ASSERT_TRUE(bs);
    EXPECT_EQ(bs->AsText(false),
              head + "  Data:  NULL\n  Data 2:  " + objects[kKfData]->IdText() + "\n");
}

TEST(ControllerBlocks, LinksOfTheWrongClassAreRefused) {
    struct Bad {
        const char* name;
        FileVersion version;
        Bytes bytes;
    };
    // Apart from the one wrong link, all links in these cases are none, so the error can only come
    // from the link the case is about.
    const Bad cases[] = {
        // next controller is an interpolator
        {"NiKeyframeController", V(10, 1, 0, 0), Header(kInterp, kNone).u32(kNone)},
        // target is not a named block
        {"NiKeyframeController", V(10, 1, 0, 0), Header(kNone, kKfData).u32(kNone)},
        // interpolator is keyframe data
        {"NiTransformController", V(10, 2, 0, 0), Header(kNone, kNone).u32(kKfData)},
        // data is an interpolator
        {"BSKeyframeController", V(10, 2, 0, 0), Header(kNone, kNone).u32(kNone).u32(kInterp)},
        // an extra target that is a controller, and one past the block list
        {"NiMultiTargetTransformController", V(10, 2, 0, 0),
         Header(kNone, kNone).u16(1).u32(kNextCtlr)},
        {"NiMultiTargetTransformController", V(10, 2, 0, 0),
         Header(kNone, kNone).u16(1).u32(kCount)},
    };
    const ObjectList objects = Objects();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BlockRef<NiObject> block = CreateBlock(c.name);
        InStream in(c.bytes.str());
        LinkStack links;
        // Has to succeed even for index 6, which is past the list: indices are not checked until
        // they are resolved.
        block->Read(in, links, c.version, 0);
        try {
            // Has to throw a runtime_error. An out_of_range from plain list indexing is a
            // logic_error, would pass the handler below and fail the test.
            block->ResolveLinks(objects, links, c.version, 0);
            ADD_FAILURE() << "resolved";
        } catch (const std::runtime_error& e) {
            // An index past the list gives the same message as a block of the wrong class.
            EXPECT_STREQ(e.what(), kCastError);
        }
    }
}

// The count is 16 bits wide, and its largest value, 65535, would need 262140 bytes of links where
// only 4 follow. Read must refuse it before any link is resolved.
TEST(ControllerBlocks, ExtraTargetCountIsCheckedAgainstTheBytesLeft) {
    BlockRef<NiObject> block = CreateBlock("NiMultiTargetTransformController");
    Bytes bytes = Header(kNone, kNone).u16(0xFFFF).u32(0);
    InStream in(bytes.str());
    LinkStack links;
    EXPECT_THROW(block->Read(in, links, V(20, 0, 0, 5), 0), std::runtime_error);
}

// A node's chain written as a file and read back: order, targets and the
// links behind each controller survive. A version that stores no
// interpolator refuses to write one, which would be lost; without it the
// chain writes there too.
TEST(ControllerBlocks, ChainThroughAWholeFile) {
    for (FileVersion v : {V(4, 0, 0, 2), V(10, 0, 1, 0), V(10, 1, 0, 0), V(10, 2, 0, 0),
                          V(20, 0, 0, 5)}) {
        SCOPED_TRACE(v);
        BlockRef<NiNode> node(new NiNode);
        BlockRef<NiKeyframeController> keyframe(new NiKeyframeController);
        BlockRef<NiKeyframeData> keys(new NiKeyframeData);
        // A single key is enough to tell the data that was read back from an empty default block.
        keys->SetScaleKeys({AnimKey<float>{0.5f, 2.0f}});
        keyframe->SetData(keys);
        keyframe->SetStopTime(3.0f);
        BlockRef<NiTransformController> transform(new NiTransformController);
        BlockRef<NiTransformInterpolator> interp(new NiTransformInterpolator);
        // Gives the interpolator a link of its own, so that the newer versions also test a block
        // two links behind the controller.
        interp->SetData(BlockRef<NiTransformData>(new NiTransformData));
        transform->SetInterpolator(interp);
        node->AddController(keyframe);
        // A new controller goes to the front of the chain, so the transform controller, added
        // last, comes before the keyframe controller.
        node->AddController(transform);

        OutStream out;
        if (v < V(10, 2, 0, 0)) {
            try {
                WriteStream(out, node, v, 0);
                ADD_FAILURE() << "wrote an interpolator the version does not store";
            } catch (const std::runtime_error& e) {
                // The text also fixes the block numbers, 1 for the controller and 4 for the
                // interpolator, so a change in write order breaks this comparison too.
                EXPECT_EQ(std::string(e.what()),
                          "Cannot write block 1 (NiTransformController) at version " +
                              VersionText(v) +
                              ": files of that version do not store its \"Interpolator\", so its "
                              "link to block 4 (NiTransformInterpolator) would be lost.");
            }
            // The refusal has to come before the first byte is written. The same stream is used
            // for the second write, and leftovers would spoil the file.
            EXPECT_EQ(out.Tell(), 0u);
            // Only the older versions lose the interpolator here. The newer ones write it below
            // and expect it back.
            transform->SetInterpolator(nullptr);
        }
        WriteStream(out, node, v, 0);
        InStream in(out.str());
        BlockRef<NiObject> root = ReadStream(in);
        auto read = CastBlock<NiNode>(root);
        ASSERT_TRUE(read);
        auto chain = read->GetControllers();
        // Keeps front and back below from being used on an empty chain, and makes sure that they
        // are two different controllers.
        ASSERT_EQ(chain.size(), 2u);
        auto first = CastBlock<NiTransformController>(chain.front());
        auto second = CastBlock<NiKeyframeController>(chain.back());
        ASSERT_TRUE(first);
        ASSERT_TRUE(second);
        // The target must be the node that was read, not the original one, which is still alive at
        // this point.
        EXPECT_EQ(first->GetTarget().Get(), read.Get());
        EXPECT_EQ(second->GetTarget().Get(), read.Get());
        EXPECT_EQ(second->GetStopTime(), 3.0f);
        ASSERT_TRUE(second->GetData());
        // Checks the content behind the link, since a data block that came back empty would still
        // make the link non-null.
        EXPECT_EQ(second->GetData()->GetScaleKeys().size(), 1u);
        if (v >= V(10, 2, 0, 0)) {
            auto readInterp = CastBlock<NiTransformInterpolator>(first->GetInterpolator());
            ASSERT_TRUE(readInterp);
            EXPECT_TRUE(readInterp->GetData());
        } else {
            EXPECT_FALSE(first->GetInterpolator());
        }
    }
}

TEST(ControllerBlocks, ControllersNeverKeepTheirTargetAlive) {
    // Both controllers are declared outside the inner scope so that they outlive the node and can
    // be asked for their target afterwards.
    BlockRef<NiTransformController> head(new NiTransformController);
    BlockRef<NiKeyframeController> behind(new NiKeyframeController);
    {
        BlockRef<NiNode> node(new NiNode);
        node->AddController(behind);
        node->AddController(head);
        // The one reference is the local variable. Both controllers point back to the node without
        // counting, otherwise node and controllers would keep each other alive.
        EXPECT_EQ(node->RefCount(), 1);
        // One reference is the local variable and the other is the next link of head, which was
        // put in front of this controller.
        EXPECT_EQ(behind->RefCount(), 2);
        // Assigning the block already held must neither leak a reference nor release the block on
        // the way.
        head->SetNextController(behind); // the block it holds: nothing changes
        EXPECT_EQ(behind->RefCount(), 2);
        EXPECT_EQ(head->GetTarget().Get(), node.Get());
        EXPECT_EQ(behind->GetTarget().Get(), node.Get());
    }
    // Once the node is gone the weak targets read as null instead of pointing to freed memory.
    EXPECT_FALSE(head->GetTarget());
    EXPECT_FALSE(behind->GetTarget());
}

} // namespace

namespace {

// Compares two descriptions of the same classes, the class tree and the registry: a class has to
// be in both, with the same parent.
TEST(ControllerBlocks, ClassesOfTheFamilyStandInTheClassTree) {
    const char* names[] = {"NiSingleInterpolatorController",
                           "NiKeyframeController",
                           "BSKeyframeController",
                           "NiTransformController",
                           "NiMultiTargetTransformController",
                           "AKeyedData",
                           "NiKeyframeData",
                           "NiTransformData",
                           "NiFloatData",
                           "NiPosData",
                           "NiColorData",
                           "NiBoolData",
                           "NiUVData",
                           "NiVisData",
                           "NiInterpolator",
                           "NiTransformInterpolator",
                           "NiFloatInterpolator",
                           "NiPoint3Interpolator",
                           "NiBoolInterpolator",
                           "NiBoolTimelineInterpolator",
                           "NiLookAtInterpolator"};
    const auto& built = Vornik::BlockRegistry::Instance().BuiltTypes();
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const auto* entry = Vornik::FindInClassTree(name);
        // Ends the whole test rather than this one name, because entry is used below.
        ASSERT_NE(entry, nullptr);
        const Vornik::ObjectType* type = nullptr;
        // The registry hands out a plain list of types, so each name is searched for in turn.
        for (const auto* t : built)
            if (t->Name() == name) type = t;
        ASSERT_NE(type, nullptr) << "not entered in the registry";
        ASSERT_NE(type->Parent(), nullptr);
        EXPECT_EQ(type->Parent()->Name(), entry->parent);
        // Works in both directions: a class marked as registered must be creatable by name, and
        // one that is not marked must give no block.
        EXPECT_EQ(static_cast<bool>(Vornik::CreateBlock(name)), entry->registered);
    }
}

} // namespace

namespace {

// Real files name shapes and lights among the extra targets, not only nodes;
// a block that is no scene object is still refused.
TEST(ControllerBlocks, ExtraTargetsAreAnySceneObject) {
    ObjectList objects = Objects();
    // Appended after the six standard blocks, so the shape gets index 6 and the light index 7. The
    // constants below depend on this order.
    objects.push_back(CreateBlock("NiTriShape"));
    objects.push_back(CreateBlock("NiPointLight"));
    const uint32_t shape = kCount, light = kCount + 1;
    auto multi = RoundTrip("NiMultiTargetTransformController",
                           Header(kNextCtlr, kTargetNode).u16(2).u32(shape).u32(light), V(20, 0, 0, 4),
                           objects, 4);
    ASSERT_TRUE(multi);
    EXPECT_NE(multi->AsText(false).find("    Extra Targets[0]:  " + Addr(objects[shape].Get())),
              std::string::npos);
    auto block = CreateBlock("NiMultiTargetTransformController");
    // A count of one with keyframe data as the target. The bytes are well formed, so Read accepts
    // them and the refusal is left to ResolveLinks.
    InStream in(Header(kNextCtlr, kTargetNode).u16(1).u32(kKfData).str());
    LinkStack links;
    block->Read(in, links, V(20, 0, 0, 4), 0);
    try {
        block->ResolveLinks(objects, links, V(20, 0, 0, 4), 0);
        ADD_FAILURE() << "keyframe data taken as a target";
    } catch (const std::runtime_error& e) {
        // The wider target class does not change the error: it is the same text as for other links
        // of the wrong class.
        EXPECT_STREQ(e.what(), kCastError);
    }
}

} // namespace
