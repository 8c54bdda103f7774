// Every scene-graph base class, at each version that changes its layout:
// bytes -> Read -> ResolveLinks -> Write gives the same bytes, taking exactly
// the link indices it pushed and binding each to the block it names.
#include "SceneBaseSupport.h"

#include "blocks/anim/NiTimeController.h"
#include "blocks/collision/NiCollisionData.h"
#include "blocks/collision/NiCollisionObject.h"
#include "blocks/scene/NiAlphaProperty.h"
#include "blocks/scene/NiDynamicEffect.h"
#include "blocks/scene/NiMaterialProperty.h"
#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiNodeVariants.h"
#include "blocks/scene/NiValueExtraData.h"
#include "blocks/scene/NiWireframeProperty.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

using namespace Vornik;
using namespace SceneBaseTest;

namespace {

// The block list every case links into; entry 0 is the block under test.
enum : uint32_t {
    // Numbering starts at 1 because slot 0 is reserved for the block under test. These values are
    // written into the byte fixtures as link indices, so each must match the slot that Objects
    // fills; kCount is 10 and sizes the list.
    kString = 1,
    kInteger,
    kController,
    kMaterial,
    kCollData,
    kCollObject,
    kChildNode,
    kChildBillboard,
    kEffect,
    kCount
};

// Builds a new list on each call, because resolving links changes the listed blocks: a child, for
// one, gets its parent set. Sharing a list would carry those changes from one case into the next.
ObjectList Objects(BlockRef<NiObject> block) {
    ObjectList objects(kCount);
    objects[0] = block;
    objects[kString] = CreateBlock("NiStringExtraData");
    objects[kInteger] = CreateBlock("NiIntegerExtraData");
    // Made with new, like the collision object and the effect below, because CreateBlock returns
    // an empty reference for these three class names.
    objects[kController] = BlockRef<NiObject>(new NiTimeController);
    objects[kMaterial] = CreateBlock("NiMaterialProperty");
    objects[kCollData] = CreateBlock("NiCollisionData");
    objects[kCollObject] = BlockRef<NiObject>(new NiCollisionObject);
    objects[kChildNode] = CreateBlock("NiNode");
    objects[kChildBillboard] = CreateBlock("NiBillboardNode");
    objects[kEffect] = BlockRef<NiObject>(new NiDynamicEffect);
    return objects;
}

// One row of the round-trip table. The bytes are both the input and the expected output, so they
// must hold exactly the fields that the class has at version v, in file order.
struct Case {
    std::string what;
    FileVersion v;
    std::function<NiObject*()> make;
    Bytes bytes;
    // How many link indices Read must push. Empty links (kNone) count too, since they take a place
    // on the stack like any other index.
    size_t pushed;
};

// Defers construction, so the table holds no blocks and each call gives a new one. The result is a
// raw pointer that the caller has to put into a BlockRef.
template <class T> std::function<NiObject*()> Make() {
    return [] { return static_cast<NiObject*>(new T); };
}

// A named block with every link form its version has.
Net FullNet(const std::string& name) {
    Net n;
    n.name = name;
    n.extra = kString;
    n.list = {kString, kInteger};
    n.controller = kController;
    return n;
}

Av FullAv(bool box) {
    Av a;
    // The empty second entry checks that a property list keeps its gaps: it must be pushed,
    // resolved to an empty reference and written back as kNone.
    a.properties = {kMaterial, kNone};
    a.hasBox = box;
    a.collisionData = kCollData;
    a.collisionObject = kCollObject;
    return a;
}

// NiObjectNET, NiAVObject and NiNode fields; the children hold no empty
// entry (reading drops those), the effects do (they stay).
Case NodeCase(const std::string& cls, FileVersion v, std::function<NiObject*()> make, bool box,
              const std::function<void(Bytes&)>& own = nullptr, size_t ownLinks = 0) {
    Net n = FullNet("Scene Root");
    Av a = FullAv(box);
    Bytes b;
    PutNet(b, v, n);
    PutAv(b, v, a);
    PutNode(b, {kChildNode, kChildBillboard}, {kEffect, kNone});
    // The class's own fields follow those of NiNode. Any link indices that the callback writes
    // must be given in ownLinks, or the expected count comes out too low.
    if (own) own(b);
    return {cls, v, std::move(make), b, NetLinks(v, n) + AvLinks(v, a) + 4 + ownLinks};
}

Case NetCase(const std::string& cls, FileVersion v, std::function<NiObject*()> make,
             const std::function<void(Bytes&)>& own) {
    Net n = FullNet("prop");
    Bytes b;
    PutNet(b, v, n);
    own(b);
    return {cls, v, std::move(make), b, NetLinks(v, n)};
}

Case ExtraCase(const std::string& cls, FileVersion v, std::function<NiObject*()> make,
               const std::function<void(Bytes&)>& own) {
    Bytes b;
    PutExtra(b, v, "entry", kInteger);
    own(b);
    return {cls, v, std::move(make), b, v <= V(4, 2, 2, 0) ? 1u : 0u};
}

// Appends the 293 bytes that the three Fx classes share, and returns the builder so that
// FxRadioButton can chain its own fields on.
Bytes& Fx(Bytes& b) {
    b.u8(0xC3);
    for (int i = 0; i < 292; ++i)
        b.u8(static_cast<uint8_t>(i * 7 + 1));
    return b;
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    // The layouts of NiObjectNET and NiAVObject change at 4.2.2.0/4.2.2.1,
    // 10.0.1.0, 10.2.0.0/10.2.0.1 and 20.0.0.3/20.0.0.4.
    for (FileVersion v : {V(4, 0, 0, 2), V(4, 2, 2, 0), V(4, 2, 2, 1), V(5, 0, 0, 1),
                          V(10, 0, 1, 0), V(10, 1, 0, 0), V(10, 2, 0, 0), V(10, 2, 0, 1),
                          V(20, 0, 0, 3), V(20, 0, 0, 4), V(20, 0, 0, 5)})
        for (bool box : {false, true})
            if (!box || v <= V(4, 2, 2, 0))
                cases.push_back(NodeCase("NiNode", v, Make<NiNode>(), box));

    for (FileVersion v : {V(10, 0, 1, 0), V(10, 1, 0, 0)})
        cases.push_back(
            NodeCase("NiBillboardNode", v, Make<NiBillboardNode>(), false, [v](Bytes& b) {
                if (v >= V(10, 1, 0, 0)) b.u16(0x8003);
            }));
    // This class and the next two pass no callback: at these versions their bytes are exactly
    // those of a NiNode, and only the type name differs.
    cases.push_back(NodeCase("AvoidNode", V(20, 0, 0, 5), Make<AvoidNode>(), false));
    cases.push_back(NodeCase("NiBSAnimationNode", V(4, 0, 0, 2), Make<NiBSAnimationNode>(), true));
    cases.push_back(NodeCase("NiBSParticleNode", V(10, 1, 0, 0), Make<NiBSParticleNode>(), false));
    cases.push_back(
        NodeCase("FxWidget", V(4, 0, 0, 2), Make<FxWidget>(), false, [](Bytes& b) { Fx(b); }));
    cases.push_back(
        NodeCase("FxButton", V(20, 0, 0, 5), Make<FxButton>(), false, [](Bytes& b) { Fx(b); }));
    cases.push_back(NodeCase(
        "FxRadioButton", V(10, 0, 1, 0), Make<FxRadioButton>(), false,
        [](Bytes& b) {
            // The fourth number, 3, is the length of the link list that follows. The list has an
            // empty entry in the middle, which must survive the round trip and is included in the
            // 3 own links passed below.
            Fx(b).u32(11).u32(22).u32(33).u32(3);
            b.u32(kCollData).u32(kNone).u32(kString);
        },
        3));

    // NiDynamicEffect: its own fields change at 4.0.0.2/4.0.0.3, 10.1.0.0 and 10.2.0.0.
    struct EffectLayout {
        FileVersion v;
        bool flag;
    };
    // The first two rows share a version and differ only in the flag, because the flag decides
    // whether another four bytes follow it.
    for (EffectLayout e : {EffectLayout{V(4, 0, 0, 2), false}, EffectLayout{V(4, 0, 0, 2), true},
                           EffectLayout{V(4, 0, 0, 3), false}, EffectLayout{V(10, 0, 1, 0), false},
                           EffectLayout{V(10, 1, 0, 0), false}, EffectLayout{V(10, 2, 0, 0), false},
                           EffectLayout{V(20, 0, 0, 5), false}}) {
        Net n = FullNet("light");
        Av a = FullAv(false);
        Bytes b;
        PutNet(b, e.v, n);
        PutAv(b, e.v, a);
        size_t own = 0;
        if (e.v <= V(4, 0, 0, 2)) {
            Bool(b, e.v, e.flag);
            // Present only when the flag is set. It has to come back unchanged as a plain number:
            // own stays 0, so pushing it as a link index would fail the count.
            if (e.flag) b.u32(0xDEADBEEF);
        }
        if (e.v >= V(10, 2, 0, 0)) b.u8(1);
        if (e.v >= V(10, 1, 0, 0)) {
            b.u32(3).u32(kChildNode).u32(kNone).u32(kEffect);
            own = 3;
        }
        cases.push_back({"NiDynamicEffect", e.v, Make<NiDynamicEffect>(), b,
                         NetLinks(e.v, n) + AvLinks(e.v, a) + own});
    }

    // NiMaterialProperty's flags stop after 10.0.1.2.
    for (FileVersion v : {V(4, 0, 0, 2), V(10, 0, 1, 2), V(10, 0, 1, 3), V(20, 0, 0, 5)})
        cases.push_back(NetCase("NiMaterialProperty", v, Make<NiMaterialProperty>(), [v](Bytes& b) {
            if (v <= V(10, 0, 1, 2)) b.u16(0xC001);
            // Twelve different values, 0.125 up to 1.5, so that two swapped floats cannot go
            // unnoticed on the way back.
            for (int i = 0; i < 12; ++i)
                b.f32(0.125f * static_cast<float>(i + 1));
            b.f32(12.5f).f32(0.75f);
        }));
    for (FileVersion v : {V(4, 0, 0, 2), V(20, 0, 0, 5)}) {
        cases.push_back(NetCase("NiAlphaProperty", v, Make<NiAlphaProperty>(),
                                [](Bytes& b) { b.u16(0xC2ED).u8(200); }));
        cases.push_back(NetCase("NiWireframeProperty", v, Make<NiWireframeProperty>(),
                                [](Bytes& b) { b.u16(0x8003); }));
    }

    // NiExtraData: the next link up to 4.2.2.0, nothing up to 10.0.0.0, a
    // name from 10.0.1.0.
    for (FileVersion v : {V(4, 2, 2, 0), V(10, 0, 0, 0), V(10, 0, 1, 0)})
        cases.push_back(ExtraCase("NiStringExtraData", v, Make<NiStringExtraData>(), [v](Bytes& b) {
            if (v <= V(4, 2, 2, 0)) b.u32(99); // kept as read, never compared
            b.str("hello");
        }));
    for (FileVersion v : {V(4, 0, 0, 2), V(20, 0, 0, 5)}) {
        // The value 2 shows that the byte is kept as read. If it were reduced to true or false, it
        // would be written back as 1 and the comparison would fail.
        cases.push_back(ExtraCase("NiBooleanExtraData", v, Make<NiBooleanExtraData>(),
                                  [](Bytes& b) { b.u8(2); }));
        cases.push_back(ExtraCase("NiIntegerExtraData", v, Make<NiIntegerExtraData>(),
                                  [](Bytes& b) { b.u32(0xFEEDF00D); }));
        cases.push_back(ExtraCase("NiFloatExtraData", v, Make<NiFloatExtraData>(),
                                  [](Bytes& b) { b.f32(-2.5f); }));
        cases.push_back(ExtraCase("NiColorExtraData", v, Make<NiColorExtraData>(),
                                  [](Bytes& b) { b.f32(0.1f).f32(0.2f).f32(0.3f).f32(0.4f); }));
        cases.push_back(ExtraCase("NiVectorExtraData", v, Make<NiVectorExtraData>(),
                                  [](Bytes& b) { b.f32(1).f32(2).f32(3).f32(4); }));
        cases.push_back(
            ExtraCase("BSXFlags", v, Make<BSXFlags>(), [](Bytes& b) { b.u32(0x80000041); }));
    }

    {
        Bytes b;
        // Two links, one at each end of the fields: the first names another controller, the last
        // the target, which must be a named block.
        b.u32(kController).u16(0x48).f32(1.5f).f32(0.25f).f32(0).f32(3.5f).u32(kChildNode);
        cases.push_back({"NiTimeController", V(10, 0, 1, 0), Make<NiTimeController>(), b, 2});
    }
    {
        Bytes b;
        b.u32(kChildNode).u16(0x1234).u32(kCollData);
        cases.push_back({"NiCollisionObject", V(20, 0, 0, 5), Make<NiCollisionObject>(), b, 2});
    }
    // The collision type picks the volume: 0 a uint32 and a Float3, 2 eight
    // floats, 1 fifteen floats, anything else nothing.
    for (uint32_t type : {0u, 1u, 2u, 3u}) {
        Bytes b;
        // These 13 bytes are the same for every type, and the target is the only link. For type 3
        // they are the whole block, so reading must stop right after the type.
        b.u32(kChildNode).u32(77).u8(0xF0).u32(type);
        if (type == 0) b.u32(5).f32(1).f32(2).f32(3);
        if (type == 2)
            for (int i = 0; i < 8; ++i)
                b.f32(static_cast<float>(i));
        if (type == 1)
            for (int i = 0; i < 15; ++i)
                b.f32(static_cast<float>(-i));
        cases.push_back({"NiCollisionData", V(10, 0, 1, 0), Make<NiCollisionData>(), b, 1});
    }
    return cases;
}

TEST(SceneBaseRoundTrip, EveryClassAtEveryLayout) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(testing::Message() << c.what << " at " << std::hex << c.v);
        // The reference takes ownership of the new block before anything else can throw, and the
        // list made below shares it as entry 0.
        BlockRef<NiObject> block(c.make());
        EXPECT_EQ(block->TypeObject().Name(), c.what);
        const ObjectList objects = Objects(block);
        try {
            ReadResolveWrite(*block, c.bytes, c.v, objects, c.pushed);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            // After an exception the block may be only partly read or linked, so its owned links
            // are not checked and the loop goes on with the next case.
            continue;
        }
        // Owned links hold only blocks of the list, never block 0 (no case links to itself).
        for (const auto& owned : block->OwnedLinks()) {
            EXPECT_NE(owned.Get(), nullptr);
            // The search starts at entry 1, so a block that reports itself among its owned links
            // fails here as well.
            EXPECT_NE(std::find(objects.begin() + 1, objects.end(), owned), objects.end());
        }
    }
}

TEST(SceneBaseRoundTrip, RegisteredClassesAreCreatableByName) {
    for (const char* name :
         {"NiNode", "AvoidNode", "NiBSAnimationNode", "NiBSParticleNode", "NiBillboardNode",
          "FxWidget", "FxButton", "FxRadioButton", "NiMaterialProperty", "NiAlphaProperty",
          "NiWireframeProperty", "NiStringExtraData", "NiBooleanExtraData", "NiIntegerExtraData",
          "NiFloatExtraData", "NiColorExtraData", "NiVectorExtraData", "BSXFlags",
          "NiCollisionData"}) {
        BlockRef<NiObject> block = CreateBlock(name);
        // Stops the test on an empty reference, since the next line would dereference it.
        ASSERT_TRUE(block) << name;
        EXPECT_EQ(block->TypeObject().Name(), name);
    }
    for (const char* name : {"NiObjectNET", "NiAVObject", "NiExtraData", "NiProperty",
                             "NiDynamicEffect", "NiTimeController", "NiCollisionObject"})
        EXPECT_FALSE(CreateBlock(name)) << name;
}

// The links of a full node bind to exactly the blocks the indices name.
TEST(SceneBaseRoundTrip, NodeLinksBindToTheNamedBlocks) {
    const FileVersion v = V(20, 0, 0, 5);
    Case c = NodeCase("NiNode", v, Make<NiNode>(), false);
    // Built directly instead of through c.make, because the checks below need the NiNode getters;
    // only the bytes and the link count of the case are used.
    BlockRef<NiNode> node(new NiNode);
    const ObjectList objects = Objects(node);
    ReadResolveWrite(*node, c.bytes, v, objects, c.pushed);
    auto extra = node->GetExtraData();
    ASSERT_EQ(extra.size(), 2u);
    EXPECT_EQ(extra.front().Get(), objects[kString].Get());
    EXPECT_EQ(extra.back().Get(), objects[kInteger].Get());
    ASSERT_EQ(node->GetControllers().size(), 1u);
    EXPECT_EQ(node->GetControllers().front().Get(), objects[kController].Get());
    auto props = node->GetProperties();
    // The size is asserted before indexing. Both entries must be there, the second one empty,
    // because gaps in the property list are kept.
    ASSERT_EQ(props.size(), 2u);
    EXPECT_EQ(props[0].Get(), objects[kMaterial].Get());
    EXPECT_FALSE(props[1]);
    auto children = node->GetChildren();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].Get(), objects[kChildNode].Get());
    EXPECT_EQ(children[1].Get(), objects[kChildBillboard].Get());
    for (const auto& child : children)
        EXPECT_EQ(child->GetParent().Get(), node.Get());
    auto effects = node->GetEffects();
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0].Get(), objects[kEffect].Get());
    EXPECT_FALSE(effects[1]);
    // Reading never sets an effect's parent.
    EXPECT_FALSE(effects[0]->GetParent());
    std::vector<NiObject*> owned;
    for (const auto& o : node->OwnedLinks())
        owned.push_back(o.Get());
    // Fixes the order as well as the content: extra data, controllers, properties, collision
    // object, children, effects. Of the 10 indices pushed, the two empty ones are left out, which
    // leaves 8.
    EXPECT_EQ(owned,
              (std::vector<NiObject*>{objects[kString].Get(), objects[kInteger].Get(),
                                      objects[kController].Get(), objects[kMaterial].Get(),
                                      objects[kCollObject].Get(), objects[kChildNode].Get(),
                                      objects[kChildBillboard].Get(), objects[kEffect].Get()}));
    EXPECT_FLOAT_EQ(node->GetLocalTranslation().z, 3.25f);
    EXPECT_FLOAT_EQ(node->GetLocalScale(), 0.5f);
    // Rotation columns come first in the file.
    EXPECT_FLOAT_EQ(node->GetLocalRotation().m[1][0], 1.0f);
    // PutAv writes 0 1 0, -1 0 0, 0 0 1. Read as columns, the second number lands in row 1 of
    // column 0 and the fourth in row 0 of column 1; a transposed read would swap the two signs.
    EXPECT_FLOAT_EQ(node->GetLocalRotation().m[0][1], -1.0f);
}

TEST(SceneBaseRoundTrip, LinksOfTheWrongClassAreRefused) {
    // Each entry is well formed and holds one link whose index is in the list but names a block of
    // the wrong class, so the class check is what must reject it.
    struct Refusal {
        const char* what;
        FileVersion v;
        std::function<NiObject*()> make;
        Bytes bytes;
    };
    std::vector<Refusal> refusals;
    {
        Net n; // an extra-data index naming a node
        n.extra = kChildNode;
        Bytes b;
        PutNet(b, V(4, 0, 0, 2), n);
        PutAv(b, V(4, 0, 0, 2), Av());
        PutNode(b, {}, {});
        refusals.push_back({"extra data", V(4, 0, 0, 2), Make<NiNode>(), b});
    }
    {
        Net n; // a controller index naming an extra data
        n.controller = kString;
        Bytes b;
        PutNet(b, V(20, 0, 0, 5), n);
        PutAv(b, V(20, 0, 0, 5), Av());
        PutNode(b, {}, {});
        refusals.push_back({"controller", V(20, 0, 0, 5), Make<NiNode>(), b});
    }
    {
        Bytes b; // a child index naming a property
        PutNet(b, V(20, 0, 0, 5), Net());
        PutAv(b, V(20, 0, 0, 5), Av());
        PutNode(b, {kMaterial}, {});
        refusals.push_back({"child", V(20, 0, 0, 5), Make<NiNode>(), b});
    }
    {
        Bytes b; // an effect index naming a plain node
        PutNet(b, V(20, 0, 0, 5), Net());
        PutAv(b, V(20, 0, 0, 5), Av());
        PutNode(b, {}, {kChildNode});
        refusals.push_back({"effect", V(20, 0, 0, 5), Make<NiNode>(), b});
    }
    {
        Bytes b; // a next extra data naming a node
        PutExtra(b, V(4, 2, 2, 0), "", kChildNode);
        // The integer's own value. It completes the block, as ReadFrom expects all bytes to be
        // used up.
        b.u32(1);
        refusals.push_back({"next extra data", V(4, 2, 2, 0), Make<NiIntegerExtraData>(), b});
    }
    {
        Bytes b; // a controller target that is not named
        b.u32(kNone).u16(0).f32(0).f32(0).f32(0).f32(0).u32(kController);
        refusals.push_back({"target", V(20, 0, 0, 5), Make<NiTimeController>(), b});
    }
    {
        Bytes b; // a collision data's target that is a property
        // Type 3 carries no volume, so the block ends here and the target is its only link.
        b.u32(kMaterial).u32(0).u8(0).u32(3);
        refusals.push_back({"target node", V(20, 0, 0, 5), Make<NiCollisionData>(), b});
    }
    for (auto& r : refusals) {
        SCOPED_TRACE(r.what);
        BlockRef<NiObject> block(r.make());
        const ObjectList objects = Objects(block);
        // Reading must succeed even with the wrong link, since it only collects indices; the class
        // can be checked only once ResolveLinks has the block list.
        LinkStack links = ReadFrom(*block, r.bytes, r.v);
        try {
            block->ResolveLinks(objects, links, r.v, 0);
            // Reached only when the wrong link was taken without an exception. An exception that
            // is not a runtime_error is not caught here and fails the test by itself.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), kCastError);
        }
    }
}

} // namespace
