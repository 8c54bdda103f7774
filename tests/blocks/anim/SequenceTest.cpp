// Controller sequences, controller managers, text keys and the keyframe
// stream helper: their layouts at each version, links, listings and the
// sequence's record-building operations.
#include "blocks/anim/NiBlendInterpolators.h"
#include "blocks/anim/NiControllerManager.h"
#include "blocks/anim/NiControllerSequence.h"
#include "blocks/anim/NiSequenceStreamHelper.h"
#include "blocks/anim/NiTextKeyExtraData.h"
#include "blocks/anim/NiTransformController.h"
#include "blocks/anim/Palettes.h"
#include "blocks/scene/EffectTestSupport.h"
#include "blocks/scene/NiMaterialProperty.h"
#include "blocks/scene/NiNode.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Vornik;
using EffectTest::Addr;
using EffectTest::kNextBlocksLink;
using EffectTest::kNone;
using EffectTest::MapOf;
using VornikTest::Bytes;

namespace {

// Exercises the blocks by building byte strings by hand, reading them, resolving links and
// comparing the rewritten bytes and the text listing with exact expectations. SequenceBytes and
// PutRecord lay out a sequence for a given version and count the link indices it should push;
// SequenceGraph supplies the blocks those indices name; RoundTrip runs read, resolve and write in
// that order, since resolving consumes what reading pushed. The byte builders and the version
// conditions in the checks mirror one another, so a layout change has to be made in both. Later
// tests build sequences in memory through AddController, AddInterpolator and SetTextKey.
TEST(SequenceFamily, ClassesStandInTheClassTree) {
    const char* names[] = {"NiBlendInterpolator",
                           "NiBlendBoolInterpolator",
                           "NiBlendFloatInterpolator",
                           "NiBlendPoint3Interpolator",
                           "NiBlendTransformInterpolator",
                           "NiPathInterpolator",
                           "NiBSplineInterpolator",
                           "NiBSplineCompFloatInterpolator",
                           "NiBSplineCompPoint3Interpolator",
                           "NiBSplineCompTransformInterpolator",
                           "NiBSplineData",
                           "NiBSplineBasisData",
                           "NiControllerSequence",
                           "NiControllerManager",
                           "NiStringPalette",
                           "NiDefaultAVObjectPalette",
                           "NiTextKeyExtraData",
                           "NiSequenceStreamHelper"};
    const auto& built = BlockRegistry::Instance().BuiltTypes();
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const auto* entry = FindInClassTree(name);
        ASSERT_NE(entry, nullptr);
        // The registry is searched by name because it holds type objects, while the class tree
        // holds plain entries. A class listed in the tree but never entered in the registry leaves
        // this null and stops the test before type is dereferenced.
        const ObjectType* type = nullptr;
        for (const auto* t : built)
            if (t->Name() == name) type = t;
        ASSERT_NE(type, nullptr) << "not entered in the registry";
        ASSERT_NE(type->Parent(), nullptr);
        EXPECT_EQ(type->Parent()->Name(), entry->parent);
        BlockRef<NiObject> made = CreateBlock(name);
        // CreateBlock gives a null ref for a class that cannot be made, so this checks both
        // directions: a class marked registered must be created, and one not marked must not be.
        EXPECT_EQ(static_cast<bool>(made), entry->registered);
        if (made) {
            // Compares addresses, not names: the block must report the very type object found in
            // the registry, so a second object with the same name would fail.
            EXPECT_EQ(&made->TypeObject(), type);
        }
    }
}

// Reads a block of `className` from `bytes` at (v, u), checks the indices it
// pushed and that resolving takes exactly those, and writes it back.
BlockRef<NiObject> RoundTrip(const std::string& className, const std::string& bytes, FileVersion v,
                             UserVersion u, const ObjectList& objects, size_t pushed) {
    // A null ref goes back to the caller when the class cannot be created, so callers test the
    // result before casting it. ADD_FAILURE with a return is used because gtest's ASSERT macros
    // need a function returning void.
    BlockRef<NiObject> block = CreateBlock(className);
    if (!block) {
        ADD_FAILURE() << className << " is not registered";
        return block;
    }
    InStream in(bytes);
    LinkStack links;
    block->Read(in, links, v, u);
    EXPECT_TRUE(in.AtEnd()) << in.Remaining() << " bytes left unread";
    EXPECT_EQ(links.size(), pushed);
    // Stands for the first link of the block that would follow in a file. If resolving takes one
    // index too many the stack ends up empty, and if it takes one too few two are left; the size
    // check below catches both.
    links.push_back(kNextBlocksLink);
    block->ResolveLinks(objects, links, v, u);
    EXPECT_EQ(links.size(), 1u);
    OutStream out;
    // Writing needs the block-to-index map because links were turned into pointers by
    // ResolveLinks. Getting the same bytes back therefore also shows that each stored link was
    // bound to the block at its index.
    block->Write(out, MapOf(objects), v, u);
    EXPECT_EQ(out.str(), bytes);
    return block;
}

// Flattens the owned links to raw pointers so that tests can compare content and order with one
// EXPECT_EQ. The pointers hold nothing alive; the ObjectList of the calling test has to outlive
// them.
std::vector<NiObject*> Owned(NiObject& block) {
    std::vector<NiObject*> got;
    for (auto& r : block.OwnedLinks())
        got.push_back(r.Get());
    return got;
}

// The blocks a sequence's links name, by index.
enum : uint32_t { kTextKeys = 1, kController, kInterpolator, kPalette, kManager, kAny, kCount };

// Puts one block of a fitting class in each slot the enum names. Slot 0 holds a sequence that no
// link in SequenceBytes names, so an index wrongly read as zero binds to a block the checks do not
// expect.
ObjectList SequenceGraph() {
    ObjectList objects(kCount);
    objects[0] = BlockRef<NiObject>(new NiControllerSequence);
    auto keys = BlockRef<NiTextKeyExtraData>(new NiTextKeyExtraData);
    keys->SetName("Walk Keys");
    objects[kTextKeys] = keys;
    objects[kController] = BlockRef<NiObject>(new NiTransformController);
    objects[kInterpolator] = BlockRef<NiObject>(new NiBlendTransformInterpolator);
    objects[kPalette] = BlockRef<NiObject>(new NiStringPalette);
    objects[kManager] = BlockRef<NiObject>(new NiControllerManager);
    objects[kAny] = CreateBlock("NiNode");
    return objects;
}

bool HasPriority(FileVersion v, UserVersion u) {
    return v >= V(10, 1, 0, 106) && (u == 10 || u == 11);
}

// One record per version layout, with values distinct enough that a field
// read at the wrong place shows: record 0 links everything, record 1 nothing.
void PutRecord(Bytes& b, FileVersion v, UserVersion u, int r) {
    const bool full = r == 0;
    if (v <= V(10, 1, 0, 0)) b.str(full ? "Bip01" : "Bip01 Head");
    if (v <= V(10, 1, 0, 106)) b.u32(full ? kController : kNone);
    if (v >= V(10, 2, 0, 0)) b.u32(full ? kInterpolator : kNone);
    if (v >= V(10, 1, 0, 106)) b.u32(full ? kAny : kNone);
    // Belongs to this single version, hence the equality test. 0xFFFF is the largest short, so a
    // signed listing would show -1; UnknownShortListsUnsigned relies on this value.
    if (v == V(10, 1, 0, 106)) b.u32(full ? kAny : kNone).u16(full ? 0xFFFF : 3);
    // 200 does not fit in a signed byte, so the listing of record 1 shows whether the priority is
    // treated as unsigned.
    if (HasPriority(v, u)) b.u8(full ? 30 : 200);
    if (v >= V(10, 2, 0, 0)) b.u32(full ? kPalette : kNone);
    const char* names[] = {"Bip01", "NiMaterialProperty", "NiTransformController", "Var1", "Var2"};
    for (int i = 0; i < 5; ++i) {
        if (v == V(10, 1, 0, 106)) b.str(full ? names[i] : "");
        if (v >= V(10, 2, 0, 0)) b.u32(full ? uint32_t(i * 6) : kNone);
    }
}

size_t RecordLinks(FileVersion v, int r) {
    (void)r;
    return (v <= V(10, 1, 0, 106)) + (v >= V(10, 2, 0, 0)) + (v >= V(10, 1, 0, 106)) +
           (v == V(10, 1, 0, 106)) + (v >= V(10, 2, 0, 0));
}

Bytes SequenceBytes(FileVersion v, UserVersion u, size_t& pushed) {
    Bytes b;
    b.str("Walk");
    pushed = 0;
    if (v <= V(10, 1, 0, 0)) {
        b.str("Walk Keys").u32(kTextKeys);
        ++pushed;
    }
    b.u32(2);
    if (v >= V(10, 1, 0, 106)) b.u32(3);
    for (int r = 0; r < 2; ++r) {
        PutRecord(b, v, u, r);
        pushed += RecordLinks(v, r);
    }
    if (v >= V(10, 1, 0, 106)) {
        b.f32(0.75f).u32(kTextKeys).u32(2);
        if (v == V(10, 1, 0, 106)) b.u32(77);
        b.f32(1.5f).f32(0.25f).f32(2.5f);
        if (v == V(10, 2, 0, 0)) b.f32(0.5f);
        if (v == V(10, 1, 0, 106)) b.u8(9);
        // The manager is a weak link, yet its index is read and pushed like the others, so it
        // counts towards pushed together with the text keys.
        b.u32(kManager).str("Unknown");
        pushed += 2;
        if (v >= V(10, 2, 0, 0)) {
            b.u32(kPalette);
            ++pushed;
        }
    }
    return b;
}

TEST(SequenceController, RoundTripsAtEveryLayoutAndBindsEachLink) {
    // The versions sit on and between the points where the layout changes, and the user versions
    // cover records with and without a priority byte on both sides of 10.2.0.0.
    struct Case {
        FileVersion v;
        UserVersion u;
    } cases[] = {
        {V(4, 0, 0, 2), 0},    {V(10, 1, 0, 0), 0},    {V(10, 1, 0, 50), 0},
        {V(10, 1, 0, 106), 0}, {V(10, 1, 0, 106), 10}, {V(10, 2, 0, 0), 0},
        {V(10, 2, 0, 0), 11},  {V(20, 0, 0, 4), 11},   {V(20, 0, 0, 5), 12},
    };
    for (const auto& c : cases) {
        // std::hex stays in force on the stream until changed, so std::dec is needed for the user
        // version to print as decimal.
        SCOPED_TRACE(testing::Message() << std::hex << c.v << " user " << std::dec << c.u);
        ObjectList objects = SequenceGraph();
        size_t pushed = 0;
        const Bytes bytes = SequenceBytes(c.v, c.u, pushed);
        BlockRef<NiObject> block =
            RoundTrip("NiControllerSequence", bytes, c.v, c.u, objects, pushed);
        ASSERT_TRUE(block);
        auto& seq = static_cast<NiControllerSequence&>(*block);
        const bool storesKeys = c.v <= V(10, 1, 0, 0) || c.v >= V(10, 1, 0, 106);
        EXPECT_EQ(seq.GetTextKeys().Get(), storesKeys ? objects[kTextKeys].Get() : nullptr);
        const auto records = seq.GetControllerData();
        ASSERT_EQ(records.size(), 2u);
        const ControlledBlock& r = records[0];
        // From here each field is expected to hold its stored value where the version has it and
        // its default otherwise. A value that lands in a field the version does not store means
        // the reader took a wrong branch.
        EXPECT_EQ(r.controller.Get(),
                  c.v <= V(10, 1, 0, 106) ? objects[kController].Get() : nullptr);
        EXPECT_EQ(r.interpolator.Get(),
                  c.v >= V(10, 2, 0, 0) ? objects[kInterpolator].Get() : nullptr);
        EXPECT_EQ(r.unknownLink1.Get(), c.v >= V(10, 1, 0, 106) ? objects[kAny].Get() : nullptr);
        EXPECT_EQ(r.unknownLink2.Get(), c.v == V(10, 1, 0, 106) ? objects[kAny].Get() : nullptr);
        EXPECT_EQ(r.stringPalette.Get(), c.v >= V(10, 2, 0, 0) ? objects[kPalette].Get() : nullptr);
        EXPECT_EQ(r.priority, HasPriority(c.v, c.u) ? 30 : 0);
        EXPECT_EQ(r.targetName, c.v <= V(10, 1, 0, 0) ? "Bip01" : "");
        EXPECT_EQ(r.controllerType, c.v == V(10, 1, 0, 106) ? "NiTransformController" : "");
        // Variable offset 2 is the last of the five offsets, 4 * 6 = 24, so it is right only if
        // the fields before it took the correct number of bytes.
        EXPECT_EQ(r.variableOffset2, c.v >= V(10, 2, 0, 0) ? 24u : 0u);
        EXPECT_EQ(records[1].targetName, c.v <= V(10, 1, 0, 0) ? "Bip01 Head" : "");
        EXPECT_EQ(seq.GetStopTime(), c.v >= V(10, 1, 0, 106) ? 2.5f : 0.0f);
        // The manager is a back-pointer: listed by address, never owned.
        const std::string text = block->AsText(false);
        const bool hasManager = c.v >= V(10, 1, 0, 106);
        EXPECT_NE(
            text.find("  Manager:  " + Addr(hasManager ? objects[kManager].Get() : nullptr) + "\n"),
            std::string::npos);
        for (NiObject* owned : Owned(*block))
            EXPECT_NE(owned, objects[kManager].Get());
    }
}

TEST(SequenceController, OwnedLinksFollowFieldOrderWhateverTheVersion) {
    ObjectList objects = SequenceGraph();
    size_t pushed = 0;
    const Bytes bytes = SequenceBytes(V(10, 2, 0, 0), 11, pushed);
    BlockRef<NiObject> block =
        RoundTrip("NiControllerSequence", bytes, V(10, 2, 0, 0), 11, objects, pushed);
    ASSERT_TRUE(block);
    // The text keys come first although at this version their link is stored after the records.
    // Then come record 0's links and the sequence's own palette, which is the same block as the
    // record's: a block linked twice is listed twice. Record 1's null links and the manager add
    // nothing.
    EXPECT_EQ(Owned(*block),
              (std::vector<NiObject*>{objects[kTextKeys].Get(), objects[kInterpolator].Get(),
                                      objects[kAny].Get(), objects[kPalette].Get(),
                                      objects[kPalette].Get()}));
}

TEST(SequenceController, ListsEveryFieldOnceWithTwoRecords) {
    ObjectList objects = SequenceGraph();
    size_t pushed = 0;
    const Bytes bytes = SequenceBytes(V(10, 2, 0, 0), 11, pushed);
    BlockRef<NiObject> block =
        RoundTrip("NiControllerSequence", bytes, V(10, 2, 0, 0), 11, objects, pushed);
    ASSERT_TRUE(block);
    const std::string interp = objects[kInterpolator]->IdText();
    const std::string any = objects[kAny]->IdText();
    const std::string palette = objects[kPalette]->IdText();
    // The listing shows fields of every layout, not just those stored at the version read, so
    // absent ones appear with defaults. The text keys name stays empty although the linked block
    // is called "Walk Keys": resolving the link does not fill it in. A null offset prints as
    // 4294967295, the unsigned form of kNone.
    const std::string expected = "  Name:  Walk\n"
                                 "  Text Keys Name:  \n"
                                 "  Text Keys:  " +
                                 objects[kTextKeys]->IdText() +
                                 "\n"
                                 "  Num Controlled Blocks:  2\n"
                                 "  Unknown Int 1:  3\n"
                                 "    Target Name:  \n"
                                 "    Controller:  NULL\n"
                                 "    Interpolator:  " +
                                 interp +
                                 "\n"
                                 "    Unknown Link 1:  " +
                                 any +
                                 "\n"
                                 "    Unknown Link 2:  NULL\n"
                                 "    Unknown Short 0:  0\n"
                                 "    Priority?:  30\n"
                                 "    String Palette:  " +
                                 palette +
                                 "\n"
                                 "    Node Name:  \n"
                                 "    Node Name Offset:  0\n"
                                 "    Property Type:  \n"
                                 "    Property Type Offset:  6\n"
                                 "    Controller Type:  \n"
                                 "    Controller Type Offset:  12\n"
                                 "    Variable 1:  \n"
                                 "    Variable Offset 1:  18\n"
                                 "    Variable 2:  \n"
                                 "    Variable Offset 2:  24\n"
                                 "    Target Name:  \n"
                                 "    Controller:  NULL\n"
                                 "    Interpolator:  NULL\n"
                                 "    Unknown Link 1:  NULL\n"
                                 "    Unknown Link 2:  NULL\n"
                                 "    Unknown Short 0:  0\n"
                                 "    Priority?:  200\n"
                                 "    String Palette:  NULL\n"
                                 "    Node Name:  \n"
                                 "    Node Name Offset:  4294967295\n"
                                 "    Property Type:  \n"
                                 "    Property Type Offset:  4294967295\n"
                                 "    Controller Type:  \n"
                                 "    Controller Type Offset:  4294967295\n"
                                 "    Variable 1:  \n"
                                 "    Variable Offset 1:  4294967295\n"
                                 "    Variable 2:  \n"
                                 "    Variable Offset 2:  4294967295\n"
                                 "  Weight:  0.75\n"
                                 "  Cycle Type:  2\n"
                                 "  Unknown Int 0:  0\n"
                                 "  Frequency:  1.5\n"
                                 "  Start Time:  0.25\n"
                                 "  Stop Time:  2.5\n"
                                 "  Unknown Float 2:  0.5\n"
                                 "  Unknown Byte:  0\n"
                                 "  Manager:  " +
                                 Addr(objects[kManager].Get()) +
                                 "\n"
                                 "  Unknown String:  Unknown\n"
                                 "  String Palette:  " +
                                 palette + "\n";
    EXPECT_EQ(block->AsText(false), expected);
    // Verbose mode changes nothing here because two records are too few to be truncated.
    EXPECT_EQ(block->AsText(true), expected);
}

TEST(SequenceController, UnknownShortListsUnsigned) {
    ObjectList objects = SequenceGraph();
    size_t pushed = 0;
    const Bytes bytes = SequenceBytes(V(10, 1, 0, 106), 0, pushed);
    BlockRef<NiObject> block =
        RoundTrip("NiControllerSequence", bytes, V(10, 1, 0, 106), 0, objects, pushed);
    ASSERT_TRUE(block);
    const std::string text = block->AsText(false);
    EXPECT_NE(text.find("    Unknown Short 0:  65535\n    Priority?:  0\n"), std::string::npos);
    EXPECT_NE(text.find("    Node Name:  Bip01\n    Node Name Offset:  0\n"), std::string::npos);
    EXPECT_NE(text.find("  Unknown Int 0:  77\n"), std::string::npos);
    EXPECT_NE(text.find("  Unknown Byte:  9\n"), std::string::npos);
}

TEST(SequenceController, ResolveRefusesLinksOfTheWrongClass) {
    // A node where the text keys, a controller and the (weak) manager belong.
    struct Case {
        FileVersion v;
        size_t at; // which pushed index to replace
    } cases[] = {{V(10, 1, 0, 0), 0}, {V(10, 1, 0, 0), 1}, {V(20, 0, 0, 4), 7}};
    for (const auto& c : cases) {
        ObjectList objects = SequenceGraph();
        size_t pushed = 0;
        const Bytes bytes = SequenceBytes(c.v, 0, pushed);
        NiControllerSequence seq;
        InStream in(bytes);
        LinkStack links;
        seq.Read(in, links, c.v, 0);
        ASSERT_LT(c.at, links.size());
        // The replacement is made between Read and ResolveLinks because reading just collects
        // indices; the class of the target is checked when the index is turned into a link. The
        // index itself is in range, so the failure can come from the class alone.
        links[c.at] = kAny; // a node
        try {
            seq.ResolveLinks(objects, links, c.v, 0);
            ADD_FAILURE() << "resolved";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(),
                         "Link could not be cast to required type during file read. This NIF "
                         "file may be invalid or improperly understood.");
        }
    }
}

// A record count is held against what its records need at the least, not
// against one byte per record.
TEST(SequenceController, ARecordCountTheBytesCannotHoldIsRefused) {
    struct Case {
        FileVersion v;
        uint32_t count;
        size_t bytesLeft;
        bool refused;
    } cases[] = {
        {V(20, 0, 0, 4), 1000, 3000, true},
        {V(20, 0, 0, 4), 100, 3300, false},
        {V(10, 1, 0, 50), 1000, 3000, true},
        {V(10, 1, 0, 50), 700, 3000, false},
    };
    for (const auto& c : cases) {
        Bytes b;
        // Zero bytes are enough filler because the links are never resolved here: a zero index is
        // merely pushed, and a zero string length gives an empty string.
        b.str("Walk").u32(c.count).zeros(c.bytesLeft);
        NiControllerSequence seq;
        InStream in(b.str());
        LinkStack links;
        if (c.refused) {
            try {
                seq.Read(in, links, c.v, 0);
                ADD_FAILURE() << c.count << " records read";
            } catch (const std::runtime_error& e) {
                // The message has to name the count field, which tells this early refusal apart
                // from a plain read past the end of the data.
                EXPECT_NE(std::string(e.what()).find("Num Controlled Blocks"), std::string::npos)
                    << e.what();
            }
        } else {
            EXPECT_NO_THROW(seq.Read(in, links, c.v, 0));
        }
    }
}

TEST(SequenceController, BuiltInMemoryListsWeightOneAndItsRecordCount) {
    NiControllerSequence seq;
    // The ref returned by CreateBlock is a temporary that lasts to the end of the full expression,
    // so the new ref is made from the raw pointer while the node is still held. Keeping the raw
    // pointer in a separate statement would lose that.
    auto node = BlockRef<NiNode>(static_cast<NiNode*>(CreateBlock("NiNode").Get()));
    node->SetName("Bip01");
    BlockRef<NiTimeController> controller(new NiTransformController);
    // Attaching to the node gives the controller its target, which the sequence's AddController
    // requires and takes the names from. This has to come before the next line.
    node->AddController(controller);
    seq.AddController(controller);
    // Adding the same controller again appends a second record; duplicates are not merged, so the
    // count listed below is 2.
    seq.AddController(controller);
    const std::string text = seq.AsText(false);
    EXPECT_NE(text.find("  Num Controlled Blocks:  2\n"), std::string::npos);
    EXPECT_NE(text.find("  Weight:  1\n"), std::string::npos);
    EXPECT_NE(text.find("  Manager:  " + Addr(nullptr) + "\n"), std::string::npos);
    EXPECT_NE(text.find("  Text Keys:  NULL\n"), std::string::npos);
}

TEST(SequenceController, AddControllerRecordsNamesInline) {
    NiControllerSequence seq;
    auto material = BlockRef<NiMaterialProperty>(new NiMaterialProperty);
    material->SetName("Skin");
    // A manager is used here simply as a controller of another class than the one on the node, so
    // that the two records must show different controller types.
    BlockRef<NiTimeController> onMaterial(new NiControllerManager);
    material->AddController(onMaterial);
    seq.AddController(onMaterial);
    auto node = BlockRef<NiNode>(static_cast<NiNode*>(CreateBlock("NiNode").Get()));
    node->SetName("Bip01");
    BlockRef<NiTimeController> onNode(new NiTransformController);
    node->AddController(onNode);
    seq.AddController(onNode);

    const auto records = seq.GetControllerData();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].controller.Get(), onMaterial.Get());
    EXPECT_EQ(records[0].targetName, "Skin");
    // The target's name goes into both the target name, used by the oldest layouts, and the node
    // name, used by the inline-name layout.
    EXPECT_EQ(records[0].nodeName, "Skin");
    EXPECT_EQ(records[0].propertyType, "NiMaterialProperty");
    EXPECT_EQ(records[0].controllerType, "NiControllerManager");
    // The property type is filled in when the target is a property, as with the material above;
    // for a node it stays empty.
    EXPECT_EQ(records[1].propertyType, "");
    EXPECT_EQ(records[1].controllerType, "NiTransformController");
    // AddController leaves the interpolator, the palette and the offsets alone, since its record
    // carries the names as text.
    EXPECT_FALSE(records[1].interpolator);
    EXPECT_FALSE(records[1].stringPalette);
    EXPECT_EQ(records[1].nodeNameOffset, 0u);
}

TEST(SequenceController, AddInterpolatorSharesTheFirstRecordsPalette) {
    NiControllerSequence seq;
    auto node = BlockRef<NiNode>(static_cast<NiNode*>(CreateBlock("NiNode").Get()));
    node->SetName("Bip01");
    auto material = BlockRef<NiMaterialProperty>(new NiMaterialProperty);
    material->SetName("Skin");
    // Makes a controller that meets both demands of AddInterpolator: it has an interpolator, and
    // adding it to the target gives it a target.
    auto make = [](NiObjectNET& target) {
        BlockRef<NiSingleInterpolatorController> c(new NiTransformController);
        c->SetInterpolator(BlockRef<NiInterpolator>(new NiBlendTransformInterpolator));
        target.AddController(c);
        return c;
    };
    // First and third share the node as target, so the third record brings no new names and shows
    // whether strings already in the palette are reused.
    auto first = make(*node), second = make(*material), third = make(*node);
    seq.AddInterpolator(first, 5);
    seq.AddInterpolator(second, 6);
    seq.AddInterpolator(third, 7);

    const auto records = seq.GetControllerData();
    ASSERT_EQ(records.size(), 3u);
    ASSERT_TRUE(records[0].stringPalette);
    for (const auto& r : records)
        EXPECT_EQ(r.stringPalette.Get(), records[0].stringPalette.Get());
    // The length is given because the text holds NUL bytes, at which a plain C string would stop.
    // "Bip01" starts at 0 and takes 6 bytes with its NUL, "NiTransformController" starts at 6 and
    // takes 22, "Skin" starts at 28 and takes 5, and "NiMaterialProperty" starts at 33 and takes
    // 19, ending at 52.
    EXPECT_EQ(records[0].stringPalette->GetPalette(),
              std::string("Bip01\0NiTransformController\0Skin\0NiMaterialProperty\0", 52));
    EXPECT_EQ(records[0].nodeNameOffset, 0u);
    EXPECT_EQ(records[0].controllerTypeOffset, 6u);
    EXPECT_EQ(records[1].nodeNameOffset, 28u);
    EXPECT_EQ(records[1].propertyTypeOffset, 33u);
    // The second record points back at the controller type stored by the first, so a repeated
    // string costs no new palette space.
    EXPECT_EQ(records[1].controllerTypeOffset, 6u);
    EXPECT_EQ(records[2].nodeNameOffset, 0u);
    EXPECT_EQ(records[2].priority, 7);
    EXPECT_EQ(records[1].interpolator.Get(), second->GetInterpolator().Get());
    // A record made from an interpolator leaves the controller link and the inline names empty;
    // the names live in the palette and are reached through the offsets.
    EXPECT_FALSE(records[1].controller);
    EXPECT_EQ(records[1].nodeName, "");
    EXPECT_EQ(records[1].variableOffset1, 0u);
    const auto palette = records[0].stringPalette;
    EXPECT_EQ(palette->GetSubStr(int16_t(records[1].propertyTypeOffset)), "NiMaterialProperty");
}

TEST(SequenceController, AddInterpolatorAfterAnInlineRecordMakesItsOwnPalette) {
    NiControllerSequence seq;
    auto node = BlockRef<NiNode>(static_cast<NiNode*>(CreateBlock("NiNode").Get()));
    node->SetName("Bip01");
    BlockRef<NiSingleInterpolatorController> c(new NiTransformController);
    c->SetInterpolator(BlockRef<NiInterpolator>(new NiBlendTransformInterpolator));
    node->AddController(c);
    // The first record is made inline and so has no palette. AddInterpolator therefore finds
    // nothing to share there and has to create a palette for the new record.
    seq.AddController(c);
    seq.AddInterpolator(c, 1);
    const auto records = seq.GetControllerData();
    ASSERT_EQ(records.size(), 2u);
    ASSERT_TRUE(records[1].stringPalette);
    EXPECT_EQ(records[1].stringPalette->GetSubStr(int16_t(records[1].controllerTypeOffset)),
              "NiTransformController");
}

TEST(SequenceController, RefusalsChangeNothing) {
    const std::string nullController =
        "Attempted to add a null controller to NiControllerSequence block.";
    const std::string noTarget =
        "Controller must have a target to be added to a NiControllerSequence.";
    const std::string noInterpolator =
        "Controller must have an interpolator attached to be added to a "
        "NiControllerSequence with the AddInterpolator function.";
    NiControllerSequence seq;
    // Has neither a target nor an interpolator. AddInterpolator must complain about the
    // interpolator for it, which fixes the order of the two checks; withInterp has the
    // interpolator and so gets as far as the missing target.
    BlockRef<NiSingleInterpolatorController> detached(new NiTransformController);
    BlockRef<NiSingleInterpolatorController> withInterp(new NiTransformController);
    withInterp->SetInterpolator(BlockRef<NiInterpolator>(new NiBlendTransformInterpolator));
    struct Case {
        std::function<void()> call;
        std::string message;
    } cases[] = {
        {[&] { seq.AddController(BlockRef<NiTimeController>()); }, nullController},
        {[&] { seq.AddController(detached); }, noTarget},
        {[&] { seq.AddInterpolator(BlockRef<NiSingleInterpolatorController>(), 0); },
         nullController},
        {[&] { seq.AddInterpolator(detached, 0); }, noInterpolator},
        {[&] { seq.AddInterpolator(withInterp, 0); }, noTarget},
        {[&] { seq.AddInterpolator(withInterp->GetInterpolator(), "Bip01", 0); },
         "The AddInterpolator function cannot be implemented until prolems in the XML are solved."},
        {[&] { seq.SetTextKey(BlockRef<NiTextKeyExtraData>()); },
         "Attempted to set a null text key block on NiControllerSequence block."},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no error: " << c.message;
        } catch (const std::runtime_error& e) {
            // The message is a std::string, so this compares the whole text rather than pointers,
            // and any change of wording in the block must be repeated above.
            EXPECT_EQ(e.what(), c.message);
        }
        // Checked after every call on the one shared sequence: a refusal that had already appended
        // a record or set the text keys would be seen at once and would also spoil the later
        // cases.
        EXPECT_TRUE(seq.GetControllerData().empty());
        EXPECT_FALSE(seq.GetTextKeys());
    }
}

TEST(SequenceController, SetTextKeyTakesTheBlocksName) {
    NiControllerSequence seq;
    BlockRef<NiTextKeyExtraData> keys(new NiTextKeyExtraData);
    keys->SetName("Walk Keys");
    seq.SetTextKey(keys);
    EXPECT_EQ(seq.GetTextKeys().Get(), keys.Get());
    EXPECT_NE(seq.AsText(false).find(
                  "  Text Keys Name:  Walk Keys\n  Text Keys:  " + keys->IdText() + "\n"),
              std::string::npos);
    Bytes expected;
    expected.str("").str("Walk Keys").u32(3).u32(0);
    // Three null entries push the keys to index 3, so a link written as 0 or as null cannot pass
    // for the right one.
    ObjectList objects{BlockRef<NiObject>(), BlockRef<NiObject>(), BlockRef<NiObject>(), keys};
    EXPECT_EQ(EffectTest::Written(seq, V(10, 1, 0, 0), objects), expected.str());
}

// ---------------------------------------------------------------------------

Bytes ControllerHead(uint32_t target) {
    Bytes b;
    b.u32(kNone).u16(8).f32(1).f32(0).f32(0).f32(3.5f).u32(target);
    return b;
}

TEST(SequenceManager, RoundTripsWithTheVersionedBool) {
    for (FileVersion v : {V(4, 0, 0, 2), V(10, 1, 0, 106), V(20, 0, 0, 4)}) {
        SCOPED_TRACE(testing::Message() << std::hex << v);
        ObjectList objects{CreateBlock("NiNode"), BlockRef<NiObject>(new NiControllerSequence),
                           BlockRef<NiObject>(new NiControllerSequence),
                           BlockRef<NiObject>(new NiDefaultAVObjectPalette)};
        Bytes b = ControllerHead(0);
        // The flag's width depends on the version, so the helper writes it. The three sequence
        // links are block 2, null and block 1: out of order and with a gap, so that a reader that
        // sorts or drops nulls fails the round trip.
        EffectTest::Bool(b, v, true).u32(3).u32(2).u32(kNone).u32(1).u32(3);
        // 2 indices from the base controller, 3 sequences with the null one counted, and 1 for the
        // palette.
        BlockRef<NiObject> block = RoundTrip("NiControllerManager", b, v, 0, objects, 2 + 3 + 1);
        ASSERT_TRUE(block);
        // The null sequence is left out and the stored order is kept. The target in slot 0 is
        // missing too: it is reachable through GetTarget but is not an owned link.
        EXPECT_EQ(Owned(*block),
                  (std::vector<NiObject*>{objects[2].Get(), objects[1].Get(), objects[3].Get()}));
        EXPECT_EQ(static_cast<NiTimeController&>(*block).GetTarget().Get(), objects[0].Get());
        const std::string tail = "  Cumulative:  1\n"
                                 "  Num Controller Sequences:  3\n"
                                 "    Controller Sequences[0]:  " +
                                 objects[2]->IdText() +
                                 "\n"
                                 "    Controller Sequences[1]:  NULL\n"
                                 "    Controller Sequences[2]:  " +
                                 objects[1]->IdText() +
                                 "\n"
                                 "  Object Palette:  " +
                                 objects[3]->IdText() + "\n";
        // The manager's own fields are listed last, so comparing the end of the text pins them
        // exactly without repeating the base controller's lines; the final check makes sure those
        // lines come first.
        const std::string text = block->AsText(false);
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
        EXPECT_EQ(text.find("  Next Controller:  NULL\n"), 0u);
    }
}

TEST(SequenceManager, SequenceListIsTruncatedWithoutVerbose) {
    NiControllerManager manager;
    ObjectList objects;
    Bytes b = ControllerHead(kNone);
    b.u8(0).u32(22);
    for (uint32_t i = 0; i < 22; ++i) {
        objects.push_back(BlockRef<NiObject>(new NiControllerSequence));
        b.u32(i);
    }
    b.u32(kNone);
    InStream in(b.str());
    LinkStack links;
    manager.Read(in, links, V(20, 0, 0, 4), 0);
    manager.ResolveLinks(objects, links, V(20, 0, 0, 4), 0);
    const std::string brief = manager.AsText(false), full = manager.AsText(true);
    EXPECT_NE(brief.find("    Controller Sequences[20]:  "), std::string::npos);
    EXPECT_EQ(brief.find("    Controller Sequences[21]:  "), std::string::npos);
    // The notice must stand in place of the rest of the array and be followed directly by the next
    // field, so cutting the list short does not swallow what comes after it.
    EXPECT_NE(brief.find("<Data Truncated. Use verbose mode to see complete listing.>\n  Object "
                         "Palette:  NULL\n"),
              std::string::npos);
    EXPECT_NE(
        full.find("    Controller Sequences[21]:  " + objects[21]->IdText() + "\n  Object Palette"),
        std::string::npos);
}

// ---------------------------------------------------------------------------

TEST(SequenceTextKeys, RoundTripsAtBothLayoutsAndListsTheUnstoredInt) {
    for (FileVersion v : {V(4, 0, 0, 2), V(4, 2, 2, 0), V(10, 0, 1, 0), V(20, 0, 0, 5)}) {
        SCOPED_TRACE(testing::Message() << std::hex << v);
        Bytes b = EffectTest::ExtraBytes(v, "Keys");
        if (v <= V(4, 2, 2, 0)) b.u32(42);
        b.u32(2).f32(0.5f).str("start").f32(2).str("end");
        BlockRef<NiObject> block =
            RoundTrip("NiTextKeyExtraData", b, v, 0, {}, EffectTest::ExtraLinks(v));
        ASSERT_TRUE(block);
        auto& keys = static_cast<NiTextKeyExtraData&>(*block);
        ASSERT_EQ(keys.GetKeys().size(), 2u);
        EXPECT_EQ(keys.GetKeys()[1].data, "end");
        // The int is listed at every version, as 42 where it was stored and 0 where it was not.
        // Likewise the tangents, bias and continuity are printed for each key although the bytes
        // hold just a time and a text.
        const std::string own = std::string("  Unknown Int 1:  ") +
                                (v <= V(4, 2, 2, 0) ? "42" : "0") +
                                "\n"
                                "  Num Text Keys:  2\n"
                                "    Text Keys[0]:  Time:  0.5\nData:  start\nForward Tangent:  \n"
                                "Backward Tangent:  \nBias:  0\nContinuity:  0\n\n"
                                "    Text Keys[1]:  Time:  2\nData:  end\nForward Tangent:  \n"
                                "Backward Tangent:  \nBias:  0\nContinuity:  0\n\n";
        const std::string text = block->AsText(false);
        ASSERT_GE(text.size(), own.size());
        EXPECT_EQ(text.substr(text.size() - own.size()), own);
    }
}

TEST(SequenceTextKeys, SetKeysDrivesTheCountAndTheListingTruncates) {
    NiTextKeyExtraData keys;
    // 22 keys, numbered from 0, go one past what the brief listing shows: k20 is the last one
    // seen, and k21 appears in verbose mode.
    std::vector<AnimKey<std::string>> list(22);
    for (size_t i = 0; i < list.size(); ++i)
        list[i].data = std::string("k").append(std::to_string(i));
    keys.SetKeys(list);
    Bytes expected = EffectTest::ExtraBytes(V(10, 0, 1, 0), "");
    // The count is never set by hand, so the 22 in the written bytes must come from the list given
    // to SetKeys. The times were left untouched and are expected as 0.
    expected.u32(22);
    for (const auto& k : list)
        expected.f32(0).str(k.data);
    EXPECT_EQ(EffectTest::Written(keys, V(10, 0, 1, 0)), expected.str());
    const std::string text = keys.AsText(false);
    EXPECT_NE(text.find("  Num Text Keys:  22\n"), std::string::npos);
    EXPECT_NE(text.find("Data:  k20\n"), std::string::npos);
    EXPECT_EQ(text.find("Data:  k21\n"), std::string::npos);
    EXPECT_NE(keys.AsText(true).find("Data:  k21\n"), std::string::npos);
}

// ---------------------------------------------------------------------------

TEST(SequenceStreamHelper, ReadsAsANamedBlockAtEveryLayout) {
    for (FileVersion v : {V(4, 0, 0, 2), V(10, 0, 1, 0), V(20, 0, 0, 5)}) {
        ObjectList objects{BlockRef<NiObject>(new NiTextKeyExtraData),
                           BlockRef<NiObject>(new NiTransformController)};
        Bytes b;
        b.str("Walk");
        if (v <= V(4, 2, 2, 0)) b.u32(0);
        if (v >= V(10, 0, 1, 0)) b.u32(1).u32(0);
        b.u32(1);
        BlockRef<NiObject> block = RoundTrip("NiSequenceStreamHelper", b, v, 0, objects, 2);
        ASSERT_TRUE(block);
        EXPECT_EQ(Owned(*block), (std::vector<NiObject*>{objects[0].Get(), objects[1].Get()}));
        // A named block identifies itself by address, class in round brackets and name in braces,
        // which is the form other listings use when they link to it.
        EXPECT_EQ(block->IdText(), Addr(block.Get()) + "(NiSequenceStreamHelper) {Walk}");
    }
}

// Some blocks list their parent's part with the verbose flag off whatever
// they are asked; only a parent with a long array shows it.
TEST(SequenceStreamHelper, ListsItsParentWithoutVerboseEvenWhenAsked) {
    ObjectList objects;
    Bytes b;
    // Name, then a list of 22 extra data links, then a null controller link, as stored at
    // 10.0.1.0. These bytes are a complete stream helper and also the opening part of a node.
    b.str("Walk").u32(22);
    for (uint32_t i = 0; i < 22; ++i) {
        objects.push_back(BlockRef<NiObject>(new NiTextKeyExtraData));
        b.u32(i);
    }
    b.u32(kNone);
    for (const char* name : {"NiSequenceStreamHelper", "NiNode"}) {
        BlockRef<NiObject> block = CreateBlock(name);
        ASSERT_TRUE(block);
        const bool helper = std::string(name) == "NiSequenceStreamHelper";
        // A node goes on after its named part: the rest of an empty node's bytes.
        Bytes bytes = b;
        // Drops the first 12 bytes of an empty node, which are its empty name, zero list count and
        // controller link at four bytes each, because the bytes in b already supply that part.
        if (!helper) bytes.text(EffectTest::NodeBytes(V(10, 0, 1, 0), "").str().substr(12));
        InStream in(bytes.str());
        LinkStack links;
        block->Read(in, links, V(10, 0, 1, 0), 0);
        EXPECT_TRUE(in.AtEnd());
        block->ResolveLinks(objects, links, V(10, 0, 1, 0), 0);
        const std::string text = block->AsText(true);
        // Both blocks are asked for the verbose listing. The helper must still omit entry 21 and
        // print the truncation notice, while the node must show the entry and no notice; comparing
        // with helper states both expectations in one line.
        EXPECT_EQ(text.find("Extra Data List[21]") == std::string::npos, helper) << name;
        EXPECT_EQ(text.find("<Data Truncated.") != std::string::npos, helper) << name;
    }
}

} // namespace
