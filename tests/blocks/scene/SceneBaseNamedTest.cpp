// Named blocks: the two forms of extra data, the controller chain, the
// one-value extra data classes and the material, alpha and wireframe
// properties, with their listings.
#include "SceneBaseSupport.h"

#include "blocks/anim/NiTimeController.h"
#include "blocks/scene/NiAlphaProperty.h"
#include "blocks/scene/NiMaterialProperty.h"
#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiObjectNET.h"
#include "blocks/scene/NiValueExtraData.h"
#include "blocks/scene/NiWireframeProperty.h"
#include "core/Archive.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

using namespace Vornik;
using namespace SceneBaseTest;

namespace {

int gReleased = 0;
// Adds one count when the block is destroyed, also when the last reference is a BlockRef to the
// base class, as Extra hands out.
struct CountedExtra : NiStringExtraData {
    ~CountedExtra() override { ++gReleased; }
};
struct CountedController : NiTimeController {
    ~CountedController() override { ++gReleased; }
};

BlockRef<NiExtraData> Extra(const std::string& name) {
    BlockRef<NiExtraData> e(new CountedExtra);
    e->SetName(name);
    return e;
}

std::vector<std::string> Names(const std::list<BlockRef<NiExtraData>>& list) {
    std::vector<std::string> names;
    for (const auto& e : list)
        names.push_back(e->GetName());
    return names;
}

// Raw pointers in walk order, for comparing identity. They hold no reference, so they must be used
// while the owner or the test still holds the controllers.
std::vector<NiTimeController*> Chain(const NiObjectNET& o) {
    std::vector<NiTimeController*> chain;
    for (const auto& c : o.GetControllers())
        chain.push_back(c.Get());
    return chain;
}

TEST(SceneBaseNamed, ExtraDataFormsFollowTheVersion) {
    BlockRef<NiObjectNET> o(new NiObjectNET);
    auto e1 = Extra("e1"), e2 = Extra("e2"), h1 = Extra("h1"), h2 = Extra("h2");
    o->AddExtraData(e1, V(10, 0, 1, 0));
    o->AddExtraData(e2, V(20, 0, 0, 5));
    o->AddExtraData(h2, V(10, 0, 0, 0));
    o->AddExtraData(h1, V(4, 0, 0, 2));
    EXPECT_EQ(h1->GetNextExtraData().Get(), h2.Get());
    EXPECT_EQ(Names(o->GetExtraData()), (std::vector<std::string>{"e1", "e2", "h1", "h2"}));

    // Below 10.0.1.0 the list goes in front of the chain in reverse order.
    auto e3 = Extra("e3");
    o->AddExtraData(e3, V(10, 0, 1, 0));
    // The list is e1, e2, e3 here. Putting its entries one at a time in front of h1 -> h2 leaves
    // e3 foremost.
    o->MoveExtraDataForVersion(V(4, 0, 0, 2));
    EXPECT_EQ(Names(o->GetExtraData()), (std::vector<std::string>{"e3", "e2", "e1", "h1", "h2"}));
    EXPECT_EQ(Written(*o, V(10, 0, 1, 0)),
              Bytes().str("").u32(0).u32(kNone).str()); // the list is empty

    // From 10.0.1.0 the chain is appended to the list and unhooked.
    o->AddExtraData(e1, V(20, 0, 0, 5));
    o->MoveExtraDataForVersion(V(20, 0, 0, 4));
    EXPECT_EQ(Names(o->GetExtraData()),
              (std::vector<std::string>{"e1", "e3", "e2", "e1", "h1", "h2"}));
    for (const auto& e : o->GetExtraData())
        EXPECT_FALSE(e->GetNextExtraData());
}

uint32_t Index(const ObjectList& objects, const NiObject& block) {
    for (uint32_t i = 0; i < objects.size(); ++i)
        if (objects[i].Get() == &block) return i;
    return 0xFFFFFFFF;
}

TEST(SceneBaseNamed, ChainReadFromAnOldFileIsNotWrittenAsAListUnlessMoved) {
    // An owner and three chained entries as a 4.0.0.2 file holds them.
    const FileVersion old = V(4, 0, 0, 2);
    ObjectList objects{BlockRef<NiObject>(new NiObjectNET)};
    for (int i = 0; i < 3; ++i)
        objects.push_back(CreateBlock("NiIntegerExtraData"));
    Bytes owner;
    PutNet(owner, old, Net{"owner", 1, {}, kNone});
    LinkStack links = ReadFrom(*objects[0], owner, old);
    for (uint32_t i = 1; i <= 3; ++i) {
        Bytes e;
        PutExtra(e, old, "", i < 3 ? i + 1 : kNone).u32(i * 10);
        LinkStack more = ReadFrom(*objects[i], e, old);
        links.insert(links.end(), more.begin(), more.end());
    }
    // Resolving waits until each block has been read, as entry 1 links forward to block 2. An
    // empty stack afterwards shows that no link was left over.
    for (auto& block : objects)
        block->ResolveLinks(objects, links, old, 0);
    EXPECT_TRUE(links.empty());
    for (uint32_t i = 1; i <= 3; ++i) {
        auto owned = objects[i]->OwnedLinks();
        ASSERT_EQ(owned.size(), i < 3 ? 1u : 0u);
        if (i < 3) {
            EXPECT_EQ(owned.front().Get(), objects[i + 1].Get());
        }
    }
    // Unmoved, the chain has no place in a 20.0.0.4 file: the write is
    // refused rather than leave the entries out.
    auto& o = static_cast<NiObjectNET&>(*objects[0]);
    const FileVersion now = V(20, 0, 0, 4);
    // Expects the write to throw with the full message: the block's number and type, the version,
    // the label of the field that has no place there, and the block whose link would be lost. The
    // target's type is fixed in the text, so it fits only targets that are NiIntegerExtraData.
    auto refused = [&](NiObject& block, FileVersion v, const char* label, uint32_t target) {
        try {
            Written(block, v, objects);
            ADD_FAILURE() << label << " was dropped";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot write block " + std::to_string(Index(objects, block)) + " (" +
                          block.TypeObject().Name() + ") at version " + VersionText(v) +
                          ": files of that version do not store its \"" + label +
                          "\", so its link to block " + std::to_string(target) +
                          " (NiIntegerExtraData) would be lost.");
        }
    };
    refused(o, now, "Extra Data", 1);
    o.MoveExtraDataForVersion(now);
    Bytes converted;
    PutNet(converted, now, Net{"owner", kNone, {1, 2, 3}, kNone});
    EXPECT_EQ(Written(o, now, objects), converted.str());
    // Entries written at 20.x carry names and no next links, and the reverse at 4.x.
    auto& entry = static_cast<NiExtraData&>(*objects[1]);
    // The move unhooked the next links, so one is set again to have something the newer form
    // cannot hold.
    entry.SetNextExtraData(AsBlock<NiExtraData>(objects[2]));
    entry.SetName("x");
    refused(entry, V(20, 0, 0, 5), "Next Extra Data", 2);
    EXPECT_EQ(Written(entry, old, objects), Bytes().u32(2).u32(10).str());
    entry.SetNextExtraData(nullptr);
    EXPECT_EQ(Written(entry, V(20, 0, 0, 5), objects), Bytes().str("x").u32(10).str());
    // Between the forms neither is stored.
    refused(o, V(5, 0, 0, 1), "Extra Data List", 1);
    NiObjectNET empty;
    empty.SetName("owner");
    EXPECT_EQ(Written(empty, V(5, 0, 0, 1), objects), Bytes().str("owner").u32(kNone).str());
}

TEST(SceneBaseNamed, RemoveExtraDataTakesEveryOccurrence) {
    BlockRef<NiObjectNET> o(new NiObjectNET);
    auto a = Extra("a"), b = Extra("b"), c = Extra("c");
    // a is placed twice in the list and, below, once at the head of the chain, so a single
    // RemoveExtraData call has to clear three places.
    for (auto& e : {a, b, a})
        o->AddExtraData(e, V(20, 0, 0, 5));
    o->AddExtraData(c, V(4, 0, 0, 2));
    o->AddExtraData(a, V(4, 0, 0, 2)); // chain a -> c
    o->RemoveExtraData(a);
    EXPECT_EQ(Names(o->GetExtraData()), (std::vector<std::string>{"b", "c"}));
    // The removed entry keeps its own next link.
    EXPECT_EQ(a->GetNextExtraData().Get(), c.Get());
    o->ClearExtraData();
    EXPECT_TRUE(o->GetExtraData().empty());
}

TEST(SceneBaseNamed, ControllerChain) {
    BlockRef<NiTimeController> c1(new NiTimeController), c2(new NiTimeController);
    {
        BlockRef<NiObjectNET> o(new NiObjectNET);
        o->AddController(c1);
        // A new controller goes to the front of the chain, and AddController points its target at
        // the owner.
        o->AddController(c2);
        EXPECT_EQ(Chain(*o), (std::vector<NiTimeController*>{c2.Get(), c1.Get()}));
        EXPECT_EQ(c1->GetTarget().Get(), o.Get());
        EXPECT_EQ(c2->GetTarget().Get(), o.Get());
        o->RemoveController(c1);
        EXPECT_EQ(Chain(*o), (std::vector<NiTimeController*>{c2.Get()}));
        EXPECT_FALSE(c2->GetNextController());
        EXPECT_FALSE(c1->GetTarget());
    }
    {
        BlockRef<NiObjectNET> o(new NiObjectNET);
        o->AddController(c1);
        o->AddController(c2);
        o->RemoveController(c2);
        EXPECT_EQ(Chain(*o), (std::vector<NiTimeController*>{c1.Get()}));
        // The removed controller keeps its next link.
        EXPECT_EQ(c2->GetNextController().Get(), c1.Get());
        c2->SetNextController(BlockRef<NiTimeController>());
        o->AddController(c2);
    }
    // Releasing the owner detached both: no target points at freed memory.
    EXPECT_FALSE(c1->GetTarget());
    EXPECT_FALSE(c2->GetTarget());
}

TEST(SceneBaseNamed, LoopingChainsEndEveryWalkAndAreFreed) {
    gReleased = 0;
    {
        BlockRef<NiObjectNET> o(new NiObjectNET);
        auto e1 = Extra("e1"), e2 = Extra("e2");
        o->AddExtraData(e2, V(4, 0, 0, 2));
        o->AddExtraData(e1, V(4, 0, 0, 2));
        e2->SetNextExtraData(e1); // e1 -> e2 -> e1
        EXPECT_EQ(Names(o->GetExtraData()), (std::vector<std::string>{"e1", "e2"}));
        // An entry that is in neither form makes the search go through the whole loop, which has
        // to end and change nothing. This block is the first of the two extra releases counted at
        // the end.
        o->RemoveExtraData(Extra("other"));
        EXPECT_EQ(Names(o->GetExtraData()), (std::vector<std::string>{"e1", "e2"}));
        // Taking e2 out links e1 to what followed e2, which is e1 itself.
        o->RemoveExtraData(e2);
        EXPECT_EQ(Names(o->GetExtraData()), (std::vector<std::string>{"e1"}));
        o->RemoveExtraData(e1); // e1 -> e1 after the first removal
        EXPECT_TRUE(o->GetExtraData().empty());
        // Sets up e1 -> e2 -> e1 afresh. The clear empties what the last step left, such as the
        // list that MoveExtraDataForVersion fills between the two calls.
        auto loop = [&] {
            o->ClearExtraData();
            o->AddExtraData(e1, V(4, 0, 0, 2));
            e1->SetNextExtraData(e2);
            e2->SetNextExtraData(e1);
        };
        loop();
        o->MoveExtraDataForVersion(V(20, 0, 0, 5));
        EXPECT_EQ(Names(o->GetExtraData()), (std::vector<std::string>{"e1", "e2"}));
        // The loop is left in place so that the owner goes out of scope with it; references in a
        // ring keep each other alive unless one link is cut.
        loop();

        BlockRef<NiTimeController> c1(new CountedController), c2(new CountedController);
        o->AddController(c1);
        o->AddController(c1); // c1 now names itself
        EXPECT_EQ(Chain(*o), (std::vector<NiTimeController*>{c1.Get()}));
        o->RemoveController(c1);
        EXPECT_TRUE(Chain(*o).empty());
        o->AddController(c2);
        o->AddController(c1);
        c2->SetNextController(c1); // c1 -> c2 -> c1
        EXPECT_EQ(Chain(*o), (std::vector<NiTimeController*>{c1.Get(), c2.Get()}));
        o->RemoveController(BlockRef<NiTimeController>(new CountedController));
        EXPECT_EQ(Chain(*o), (std::vector<NiTimeController*>{c1.Get(), c2.Get()}));
    }
    // The owner's release cut both loops: e1, e2, c1, c2, and the two
    // blocks made only to be removed.
    EXPECT_EQ(gReleased, 6);
}

TEST(SceneBaseNamed, VeryLongChainsReleaseWithoutDeepRecursion) {
    // Long enough that releasing the next block from inside each destructor, one nested in the
    // other, would be expected to overflow the stack.
    const int n = 100000;
    gReleased = 0;
    {
        BlockRef<NiObjectNET> o(new NiObjectNET);
        // The owner's chains keep the only references, so leaving the scope releases all 200000
        // blocks.
        for (int i = 0; i < n; ++i)
            o->AddExtraData(BlockRef<NiExtraData>(new CountedExtra), V(4, 0, 0, 2));
        for (int i = 0; i < n; ++i)
            o->AddController(BlockRef<NiTimeController>(new CountedController));
    }
    EXPECT_EQ(gReleased, 2 * n);
}

TEST(SceneBaseNamed, IdTextNamesTheBlock) {
    // The owner is held as NiObjectNET but the text gives the type it was created as. An unset
    // name leaves the braces empty.
    BlockRef<NiObjectNET> o(new NiNode);
    EXPECT_EQ(o->IdText(), Addr(o.Get()) + "(NiNode) {}");
    o->SetName("Bip01");
    EXPECT_EQ(o->IdText(), Addr(o.Get()) + "(NiNode) {Bip01}");
    BlockRef<NiExtraData> e(new NiBooleanExtraData);
    e->SetName("flag");
    EXPECT_EQ(e->IdText(), Addr(e.Get()) + "(NiBooleanExtraData) {flag}");
}

TEST(SceneBaseNamed, ExtraDataListingIsTruncatedWithoutVerbose) {
    BlockRef<NiObjectNET> o(new NiObjectNET);
    std::vector<BlockRef<NiExtraData>> entries;
    for (int i = 0; i < 25; ++i) {
        entries.push_back(Extra(std::string("e").append(std::to_string(i))));
        o->AddExtraData(entries.back(), V(20, 0, 0, 5));
    }
    std::string expected = "  Name:  \n  Extra Data:  NULL\n  Num Extra Data List:  25\n";
    // Entries 0 to 20 are listed, 21 lines of the 25, then the truncation mark; the count line
    // above still says 25.
    for (int i = 0; i <= 20; ++i)
        expected +=
            "    Extra Data List[" + std::to_string(i) + "]:  " + entries[i]->IdText() + "\n";
    expected += std::string(kTruncated) + "\n  Controller:  NULL\n";
    EXPECT_EQ(o->AsText(false), expected);
    EXPECT_NE(o->AsText(true).find("Extra Data List[24]:  " + entries[24]->IdText()),
              std::string::npos);
}

TEST(SceneBaseNamed, StringExtraDataBytesRemaining) {
    NiStringExtraData s;
    s.SetData("abc");
    EXPECT_EQ(Written(s, V(4, 2, 2, 0)), Bytes().u32(kNone).u32(7).str("abc").str());
    EXPECT_EQ(Written(s, V(10, 0, 1, 0)), Bytes().str("").str("abc").str());
    // Read from a file that has no count, it is written with what the
    // string takes at an old version.
    NiStringExtraData fromNew;
    ReadFrom(fromNew, Bytes().str("n").str("hello"), V(20, 0, 0, 5));
    // 4 + 5 = 9 for hello, worked out because the file read gave no count; the listing shows the
    // same number.
    EXPECT_EQ(Written(fromNew, V(4, 2, 2, 0)), Bytes().u32(kNone).u32(9).str("hello").str());
    EXPECT_EQ(
        fromNew.AsText(false),
        "  Name:  n\n  Next Extra Data:  NULL\n  Bytes Remaining:  9\n  String Data:  hello\n");
    // A count a file gave is kept, whatever it says: real files hold 0 there
    // as often as the string's size.
    NiStringExtraData fromOld;
    ReadFrom(fromOld, Bytes().u32(kNone).u32(0).str("hello"), V(4, 0, 0, 2));
    EXPECT_EQ(Written(fromOld, V(4, 0, 0, 2)), Bytes().u32(kNone).u32(0).str("hello").str());
}

TEST(SceneBaseNamed, OneValueExtraData) {
    NiBooleanExtraData b;
    // The byte read is 2. GetData reports it as true, while the listing and the write keep the 2;
    // SetData(true) below replaces it with 1.
    ReadFrom(b, Bytes().u32(kNone).u8(2), V(4, 0, 0, 2));
    EXPECT_TRUE(b.GetData());
    EXPECT_EQ(b.AsText(false), "  Name:  \n  Next Extra Data:  NULL\n  Boolean Data:  2\n");
    EXPECT_EQ(Written(b, V(4, 0, 0, 2)), Bytes().u32(kNone).u8(2).str());
    b.SetData(true);
    EXPECT_EQ(Written(b, V(20, 0, 0, 5)), Bytes().str("").u8(1).str());
    b.SetData(false);
    EXPECT_FALSE(b.GetData());

    // An empty name and 16 zero bytes. NiVectorExtraData also writes four floats, one more than
    // the three its SetData takes.
    const std::string fourZeros = Bytes().str("").zeros(16).str();
    EXPECT_EQ(Written(*BlockRef<NiObject>(new NiColorExtraData), V(20, 0, 0, 5)), fourZeros);
    EXPECT_EQ(Written(*BlockRef<NiObject>(new NiVectorExtraData), V(20, 0, 0, 5)), fourZeros);

    NiVectorExtraData vec;
    vec.SetData(Float3(1, 2, 3));
    EXPECT_EQ(vec.GetData(), Float3(1, 2, 3));
    BSXFlags x;
    x.SetFlags(0x41);
    EXPECT_EQ(x.AsText(false), "  Name:  \n  Next Extra Data:  NULL\n  Flags:  65\n");
}

TEST(SceneBaseNamed, MaterialFlagsStopAfter10012ButAreAlwaysListed) {
    NiMaterialProperty m;
    m.SetName("mat");
    m.SetFlags(3);
    m.SetAmbientColor({0.5f, 0.25f, 1});
    m.SetDiffuseColor({1, 1, 1});
    m.SetGlossiness(12.5f);
    m.SetAlpha(0.75f);
    const std::string net = Bytes().str("mat").u32(0).u32(kNone).str();
    const std::string colours = Bytes()
                                    .f32(0.5f)
                                    .f32(0.25f)
                                    .f32(1)
                                    .f32(1)
                                    .f32(1)
                                    .f32(1)
                                    .zeros(24)
                                    .f32(12.5f)
                                    .f32(0.75f)
                                    .str();
    EXPECT_EQ(Written(m, V(10, 0, 1, 2)), net + Bytes().u16(3).str() + colours);
    EXPECT_EQ(Written(m, V(20, 0, 0, 5)), net + colours);
    NiMaterialProperty read;
    ReadFrom(read, net + colours, V(10, 0, 1, 3));
    EXPECT_EQ(read.GetFlags(), 0);
    EXPECT_EQ(read.GetAmbientColor().g, 0.25f);
    EXPECT_EQ(read.GetAlpha(), 0.75f);
    EXPECT_EQ(read.AsText(false), "  Name:  mat\n"
                                  "  Extra Data:  NULL\n"
                                  "  Num Extra Data List:  0\n"
                                  "  Controller:  NULL\n"
                                  "  Flags:  0\n"
                                  "  Ambient Color:  {R:   0.5 G:  0.25 B:     1}\n"
                                  "  Diffuse Color:  {R:     1 G:     1 B:     1}\n"
                                  "  Specular Color:  {R:     0 G:     0 B:     0}\n"
                                  "  Emissive Color:  {R:     0 G:     0 B:     0}\n"
                                  "  Glossiness:  12.5\n"
                                  "  Alpha:  0.75\n");
}

TEST(SceneBaseNamed, AlphaFlagFields) {
    NiAlphaProperty a;
    // 237 is binary 11101101. Bit 0 is 1, bits 1 to 4 are 0110 = 6, bits 5 to 8 are 0111 = 7, and
    // the higher bits are 0. IsFlagBit13Clear is inverted, so a 0 there reads as true.
    EXPECT_EQ(a.GetFlags(), 237);
    EXPECT_TRUE(a.GetFlagBit0());
    EXPECT_EQ(a.GetFlagBits1To4(), 6);
    EXPECT_EQ(a.GetFlagBits5To8(), 7);
    EXPECT_FALSE(a.GetFlagBit9());
    EXPECT_EQ(a.GetFlagBits10To12(), 0);
    EXPECT_TRUE(a.IsFlagBit13Clear());
    // Each step changes one field of the default 237. Clearing bits 5 to 8 takes off 7 * 32 = 224
    // and leaves 13. Values too wide for their field are masked: 0x13 in four bits becomes 3, so
    // 237 - 12 + 6 = 231, and 0xF or -1 in three bits becomes 7. SetFlagBit13Clear(false) sets the
    // bit and adds 8192.
    struct Step {
        std::function<void(NiAlphaProperty&)> set;
        uint16_t flags;
    } steps[] = {
        {[](NiAlphaProperty& p) { p.SetFlagBits5To8(0); }, 13},
        {[](NiAlphaProperty& p) { p.SetFlagBits1To4(0x13); }, 231},
        {[](NiAlphaProperty& p) { p.SetFlagBit13Clear(false); }, 8429},
        {[](NiAlphaProperty& p) { p.SetFlagBit0(false); }, 236},
        {[](NiAlphaProperty& p) { p.SetFlagBit9(true); }, 237 | 0x200},
        {[](NiAlphaProperty& p) { p.SetFlagBits10To12(0xF); }, 237 | 0x1C00},
        {[](NiAlphaProperty& p) { p.SetFlagBits10To12(-1); }, 237 | 0x1C00},
    };
    for (const auto& s : steps) {
        NiAlphaProperty p;
        s.set(p);
        EXPECT_EQ(p.GetFlags(), s.flags);
    }
    NiAlphaProperty p;
    p.SetFlagBits1To4(0x13);
    EXPECT_EQ(p.GetFlagBits1To4(), 3);

    // Bits 14 and 15 survive every field setter and a write and read.
    p.SetFlags(0xC000);
    // Filling each field adds 0x1, 0x1E, 0x1E0, 0x200, 0x1C00 and 0x2000, together 0x3FFF; with
    // the starting 0xC000 that makes 0xFFFF.
    p.SetFlagBit0(true);
    p.SetFlagBits1To4(15);
    p.SetFlagBits5To8(15);
    p.SetFlagBit9(true);
    p.SetFlagBits10To12(7);
    p.SetFlagBit13Clear(false);
    EXPECT_EQ(p.GetFlags(), 0xFFFF);
    // The reverse direction: emptying each field must leave exactly bits 14 and 15, 0xC000, which
    // the listing prints as 49152.
    p.SetFlagBit13Clear(true);
    p.SetFlagBits10To12(0);
    p.SetFlagBits5To8(0);
    p.SetFlagBits1To4(0);
    p.SetFlagBit0(false);
    p.SetFlagBit9(false);
    EXPECT_EQ(p.GetFlags(), 0xC000);
    p.SetThreshold(200);
    NiAlphaProperty back;
    ReadFrom(back, Written(p, V(20, 0, 0, 5)), V(20, 0, 0, 5));
    EXPECT_EQ(back.GetFlags(), 0xC000);
    EXPECT_EQ(back.GetThreshold(), 200);
    EXPECT_NE(back.AsText(false).find("\n  Flags:  49152\n  Threshold:  200\n"), std::string::npos);
}

TEST(SceneBaseNamed, WireframeBit0) {
    NiWireframeProperty w;
    w.SetFlags(2);
    EXPECT_EQ(w.GetFlags() & 1, 0);
    w.SetFlags(3);
    EXPECT_EQ(w.GetFlags() & 1, 1);
    EXPECT_EQ(Written(w, V(4, 0, 0, 2)), Bytes().str("").u32(kNone).u32(kNone).u16(3).str());
}

TEST(SceneBaseNamed, ControllerListing) {
    NiTimeController c;
    c.SetFlags(72);
    c.SetFrequency(1.5f);
    c.SetStopTime(3.5f);
    BlockRef<NiNode> target(new NiNode);
    // SetTarget takes a raw pointer; the local BlockRef keeps the node alive while the target is
    // listed by address.
    c.SetTarget(target.Get());
    EXPECT_EQ(c.GetTarget().Get(), target.Get());
    EXPECT_EQ(c.AsText(false), "  Next Controller:  NULL\n"
                               "  Flags:  72\n"
                               "  Frequency:  1.5\n"
                               "  Phase:  0\n"
                               "  Start Time:  0\n"
                               "  Stop Time:  3.5\n"
                               "  Target:  " +
                                   Addr(target.Get()) + "\n");
    c.SetTarget(nullptr);
    EXPECT_NE(c.AsText(false).find("  Target:  " + Addr(nullptr) + "\n"), std::string::npos);
}

} // namespace
