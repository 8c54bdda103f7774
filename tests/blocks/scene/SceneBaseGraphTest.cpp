// Scene objects and nodes: flags, transforms, properties, children and
// effects with their parent pointers, the skin-influence mark, listings, and
// releasing graphs (deep trees, effects that outlive their node).
#include "SceneBaseSupport.h"

#include "blocks/collision/NiCollisionData.h"
#include "blocks/collision/NiCollisionObject.h"
#include "blocks/scene/NiAVObject.h"
#include "blocks/scene/NiAlphaProperty.h"
#include "blocks/scene/NiDynamicEffect.h"
#include "blocks/scene/NiMaterialProperty.h"
#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiNodeVariants.h"
#include "core/Archive.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Vornik;
using namespace SceneBaseTest;

namespace {

// Flags default to 0, which leaves bit 3 clear, and a clear bit 3 marks the node as a skin
// influence. RemoveChild refuses such a child, so a test that removes a node has to create it with
// 0x0008.
BlockRef<NiNode> Node(const std::string& name, uint16_t flags = 0) {
    BlockRef<NiNode> n(new NiNode);
    n->SetName(name);
    n->SetFlags(flags);
    return n;
}

// Each row writes one field and compares the whole flag word, so a setter that disturbs a
// neighbouring bit fails. Writing 2 to bits 1 to 2 of 0x000F clears 0x0006, leaving 0x0009, then
// adds 2 << 1 = 4 to give 0x000D. The value 7 is cut to two bits, 3, so 0xFFF0 becomes 0xFFF6 and
// bit 3 stays clear.
TEST(SceneBaseGraph, FlagFields) {
    struct Case {
        uint16_t flags;
        std::function<void(NiAVObject&)> set;
        uint16_t after;
    } cases[] = {
        {0x000F, [](NiAVObject& o) { o.SetFlagBits1To2(2); }, 0x000D},
        {0x000F, [](NiAVObject& o) { o.SetFlagBit0(false); }, 0x000E},
        {0xFFF0, [](NiAVObject& o) { o.SetFlagBits1To2(7); }, 0xFFF6},
        {0x0000, [](NiAVObject& o) { o.SetFlagBit0(true); }, 0x0001},
        // The skin-influence mark is bit 3, held inverted.
        {0x000E, [](NiAVObject& o) { static_cast<NiNode&>(o).SetSkinInfluence(true); }, 0x0006},
        {0x0006, [](NiAVObject& o) { static_cast<NiNode&>(o).SetSkinInfluence(false); }, 0x000E},
        {0x0006, [](NiAVObject& o) { static_cast<NiNode&>(o).SetSkinInfluence(true); }, 0x0006},
        {0x000E, [](NiAVObject& o) { static_cast<NiNode&>(o).SetSkinInfluence(false); }, 0x000E},
    };
    for (const auto& c : cases) {
        // The skin-influence rows cast their NiAVObject down to NiNode, so the object under test
        // must really be a NiNode. A fresh one per row keeps the rows independent.
        NiNode n;
        n.SetFlags(c.flags);
        c.set(n);
        EXPECT_EQ(n.GetFlags(), c.after) << std::hex << c.flags;
    }
    NiNode n;
    n.SetFlags(0x0004);
    EXPECT_EQ(n.GetFlagBits1To2(), 2);
    EXPECT_FALSE(n.GetFlagBit0());
    EXPECT_TRUE(n.IsSkinInfluence());
    n.SetFlags(0x0009);
    EXPECT_TRUE(n.GetFlagBit0());
    EXPECT_FALSE(n.IsSkinInfluence());
}

Float3 WorldTranslation(const NiAVObject& o) { return o.GetWorldTransform().GetTranslation(); }

TEST(SceneBaseGraph, WorldTransformIsLocalTimesParentsWorld) {
    auto root = Node("root"), parent = Node("parent"), child = Node("child");
    root->AddChild(parent);
    parent->AddChild(child);
    // With no rotation yet, the child's (1, 0, 0) is scaled by the parent's 2 to (2, 0, 0) and
    // then shifted by (0, 2, 0). The parent's scale acts on the child's offset but not on the
    // parent's own translation.
    child->SetLocalTranslation(Float3(1, 0, 0));
    parent->SetLocalTranslation(Float3(0, 2, 0));
    parent->SetLocalScale(2);
    EXPECT_EQ(WorldTranslation(*child), Float3(2, 2, 0));
    EXPECT_TRUE(root->GetWorldTransform() == root->GetLocalTransform());
    // A rotation on the parent and a translation on the root: the wrong
    // order of the products gives (1, 2, 0) or misses the root's shift.
    parent->SetLocalRotation(Mat33(0, 1, 0, -1, 0, 0, 0, 0, 1)); // x -> y
    root->SetLocalTranslation(Float3(10, 0, 0));
    // The parent's rotation turns (1, 0, 0) into (0, 1, 0), its scale makes that (0, 2, 0), its
    // translation (0, 4, 0), and the root's shift gives (10, 4, 0).
    EXPECT_EQ(WorldTranslation(*child), Float3(10, 4, 0));
    EXPECT_EQ(child->GetParent().Get(), parent.Get());
}

TEST(SceneBaseGraph, ParentLoopIsRefused) {
    auto a = Node("a"), b = Node("b");
    // SetParent sets the back pointer without going through AddChild, which is how a loop can be
    // built here. GetWorldTransform climbs these pointers, so it must notice the repeat and throw
    // instead of climbing for ever.
    a->SetParent(b.Get());
    b->SetParent(a.Get());
    EXPECT_THROW(a->GetWorldTransform(), std::runtime_error);
    a->SetParent(a.Get());
    EXPECT_THROW(a->GetWorldTransform(), std::runtime_error);
    // The pointers were not made by AddChild, so they are cleared by hand before the two nodes are
    // released.
    a->SetParent(nullptr);
    b->SetParent(nullptr);
}

TEST(SceneBaseGraph, PropertyByExactType) {
    NiNode n;
    BlockRef<NiProperty> alpha(new NiAlphaProperty), m1(new NiMaterialProperty),
        m2(new NiMaterialProperty);
    // An empty reference is accepted as an entry. The lookup by type has to step over it, and it
    // still counts towards the three entries left at the end.
    n.AddProperty(BlockRef<NiProperty>());
    n.AddProperty(alpha);
    n.AddProperty(m1);
    n.AddProperty(m2);
    // The first entry of the requested class wins, so m1 is returned and not m2. Asking for the
    // base class NiProperty finds nothing, although three of the entries derive from it.
    EXPECT_EQ(n.GetPropertyByType(TypeObjectOf<NiMaterialProperty>()).Get(), m1.Get());
    EXPECT_FALSE(n.GetPropertyByType(TypeObjectOf<NiProperty>()));
    n.AddProperty(m1);
    // The list is now empty, alpha, m1, m2, m1. Both occurrences of m1 are taken out and the rest
    // keep their order, which leaves empty, alpha, m2 and puts m2 at index 2.
    n.RemoveProperty(m1);
    auto props = n.GetProperties();
    ASSERT_EQ(props.size(), 3u);
    EXPECT_EQ(props[2].Get(), m2.Get());
    n.ClearProperties();
    EXPECT_TRUE(n.GetProperties().empty());
}

TEST(SceneBaseGraph, EmptyChildrenAreDroppedButWrittenBackUntilTheChildrenChange) {
    const FileVersion v = V(20, 0, 0, 5);
    ObjectList objects{BlockRef<NiObject>(new NiNode), CreateBlock("NiNode"),
                       CreateBlock("NiNode")};
    Bytes b;
    PutNet(b, v, Net());
    PutAv(b, v, Av());
    PutNode(b, {1, kNone, 2}, {kNone});
    auto& node = static_cast<NiNode&>(*objects[0]);
    // Reading yields the links as indexes into objects, and ResolveLinks turns them into
    // references, so the children can be checked only after both steps.
    LinkStack links = ReadFrom(node, b, v);
    node.ResolveLinks(objects, links, v, 0);
    ASSERT_EQ(node.GetChildren().size(), 2u);
    EXPECT_EQ(node.GetEffects().size(), 1u); // an empty effect entry stays
    EXPECT_EQ(Written(node, v, objects), b.str()); // the file's own bytes
    EXPECT_NE(node.AsText(false).find("  Num Children:  2\n"), std::string::npos);
    // Once the children change, the count follows the list.
    auto kids = node.GetChildren();
    // The children are copied out first because clearing empties the node's list. Clearing must
    // come before the adds, since AddChild throws for a child that still has a parent. Afterwards
    // the gap is forgotten and the children are written as {1, 2} instead of {1, kNone, 2}, while
    // the empty effect is still written.
    node.ClearChildren();
    for (const auto& kid : kids) node.AddChild(kid);
    Bytes expected;
    PutNet(expected, v, Net());
    PutAv(expected, v, Av());
    PutNode(expected, {1, 2}, {kNone});
    EXPECT_EQ(Written(node, v, objects), expected.str());
    // A block listed by two nodes ends with the one resolved last as parent.
    auto& second = static_cast<NiNode&>(*objects[2]);
    LinkStack again = ReadFrom(
        second,
        [&] {
            Bytes s;
            PutNet(s, v, Net());
            PutAv(s, v, Av());
            PutNode(s, {1}, {});
            return s;
        }(),
        v);
    // objects[1] already has node as its parent here. ResolveLinks does not refuse that as
    // AddChild would; it moves the parent pointer to second.
    second.ResolveLinks(objects, again, v, 0);
    EXPECT_EQ(static_cast<NiNode&>(*objects[1]).GetParent().Get(), &second);
    second.ClearChildren();
    node.ClearChildren();
}

TEST(SceneBaseGraph, AddAndRemoveChildren) {
    auto root = Node("root"), other = Node("other");
    auto bone = Node("bone", 0x0000), free = Node("free", 0x0008);
    BlockRef<NiAVObject> effect(new NiDynamicEffect); // any object that is not a node
    root->AddChild(bone);
    root->AddChild(free);
    root->AddChild(effect);
    const char* twice = "You have attempted to add a child to a NiNode which already is the child "
                        "of another NiNode.";
    // The refusal and its text are the same whether the child is already under this node or under
    // a different one, as what counts is that the child has a parent.
    for (NiNode* to : {root.Get(), other.Get()}) {
        try {
            to->AddChild(bone);
            ADD_FAILURE() << "added twice";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), twice);
        }
    }
    try {
        root->RemoveChild(bone);
        ADD_FAILURE() << "removed a skin influence";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(
            e.what(),
            "You cannot remove a node child that is a skin influence.  Detatch the skin first.");
    }
    // The refused calls must leave no trace, neither in the list nor in the parent pointer.
    EXPECT_EQ(root->GetChildren().size(), 3u);
    EXPECT_EQ(bone->GetParent().Get(), root.Get());
    // A node that is not a child changes nothing, even an influence.
    root->RemoveChild(Node("stranger", 0));
    root->RemoveChild(free);
    EXPECT_FALSE(free->GetParent());
    root->RemoveChild(effect);
    EXPECT_FALSE(effect->GetParent());
    ASSERT_EQ(root->GetChildren().size(), 1u);
    // Only bone is left. ClearChildren lets go of it although RemoveChild refused, so the
    // skin-influence rule guards single removals and not clearing.
    root->ClearChildren();
    EXPECT_FALSE(bone->GetParent());
    EXPECT_TRUE(root->GetChildren().empty());
}

TEST(SceneBaseGraph, ReleasedNodeLeavesNoPointerToItself) {
    // These references are held outside the inner scope, so the effects and the child outlive the
    // node and their parent pointers can be inspected after it is gone.
    BlockRef<NiDynamicEffect> effect(new NiDynamicEffect), other(new NiDynamicEffect);
    BlockRef<NiNode> child = Node("child");
    {
        auto node = Node("node");
        node->AddEffect(effect);
        node->AddEffect(other);
        node->RemoveEffect(other);
        EXPECT_FALSE(other->GetParent());
        node->AddChild(child);
        EXPECT_EQ(effect->GetParent().Get(), node.Get());
        EXPECT_EQ(node->GetEffects().size(), 1u);
    }
    // Under AddressSanitizer a pointer left behind would be a use after free.
    EXPECT_FALSE(effect->GetParent());
    EXPECT_FALSE(child->GetParent());
    EXPECT_TRUE(effect->GetWorldTransform() == effect->GetLocalTransform());
    auto node = Node("again");
    node->AddEffect(effect);
    node->ClearEffects();
    EXPECT_FALSE(effect->GetParent());
    EXPECT_TRUE(node->GetEffects().empty());
}

// A file may list one child under two nodes; the one resolved last is its
// parent, and only that one lets go of it.
TEST(SceneBaseGraph, AChildKeepsItsParentWhenAnotherNodeListingItLetsGo) {
    // Each entry makes other give up the child differently: by dropping the last reference to
    // other, by clearing its list, or by removing the one child. None may reset a parent pointer
    // that names a different node.
    const std::function<void(BlockRef<NiNode>&, const BlockRef<NiNode>&)> ways[] = {
        [](BlockRef<NiNode>& other, const BlockRef<NiNode>&) { other = BlockRef<NiNode>(); },
        [](BlockRef<NiNode>& other, const BlockRef<NiNode>&) { other->ClearChildren(); },
        [](BlockRef<NiNode>& other, const BlockRef<NiNode>& child) { other->RemoveChild(child); },
    };
    for (const auto& letGo : ways) {
        // The child carries 0x0008 so that the RemoveChild case is not refused as a skin
        // influence.
        auto other = Node("other"), parent = Node("parent"), child = Node("child", 0x0008);
        other->AddChild(child);
        // Resetting the parent by hand gets past the check in AddChild, which would otherwise
        // throw on the second add. The child then sits under two nodes with the later one as its
        // parent, as after reading such a file.
        child->SetParent(nullptr);
        parent->AddChild(child);
        letGo(other, child);
        EXPECT_EQ(child->GetParent().Get(), parent.Get());
    }
}

int gNodesReleased = 0;
struct CountedNode : NiNode {
    ~CountedNode() override { ++gNodesReleased; }
};

// If each node's destructor released its children by direct recursion, the calls would nest 100000
// levels deep and could exhaust the stack. The final count also shows that nothing leaks: two
// nodes per level plus the root make 200001.
TEST(SceneBaseGraph, VeryDeepTreeReleasesWithoutDeepRecursion) {
    const int depth = 100000;
    gNodesReleased = 0;
    {
        BlockRef<NiNode> root(new CountedNode);
        NiNode* last = root.Get();
        for (int i = 0; i < depth; ++i) {
            BlockRef<NiNode> next(new CountedNode);
            last->AddChild(next);
            // A sibling at each level, so each node releases more than one child.
            last->AddChild(BlockRef<NiAVObject>(new CountedNode));
            // next goes out of scope at the end of each pass, but its parent's list keeps the node
            // alive, so the raw pointer stays valid for the next level.
            last = next.Get();
        }
    }
    EXPECT_EQ(gNodesReleased, 2 * depth + 1);
}

TEST(SceneBaseGraph, NodeListingWithBoxAndChildren) {
    const FileVersion v = V(4, 2, 2, 0);
    // Node returns a temporary. The list takes its own reference from the raw pointer before that
    // temporary is released at the end of the statement, so the block survives.
    ObjectList objects{BlockRef<NiObject>(new NiNode), BlockRef<NiObject>(Node("A").Get()),
                       BlockRef<NiObject>(new NiDynamicEffect)};
    Av av;
    av.hasBox = true;
    Bytes b;
    PutNet(b, v, Net{"Root", kNone, {}, kNone});
    PutAv(b, v, av);
    PutNode(b, {1, 2}, {});
    auto& node = static_cast<NiNode&>(*objects[0]);
    LinkStack links = ReadFrom(node, b, v);
    node.ResolveLinks(objects, links, v, 0);
    // Numbers in vectors and matrices are right-aligned to six columns, while single values such
    // as the scale are not padded. The text starts with a newline because matrix rows go below
    // their label.
    const std::string identity = "\n   |     1,     0,     0 |\n   |     0,     1,     0 |\n"
                                 "   |     0,     0,     1 |\n";
    const std::string expected = "  Name:  Root\n"
                                 "  Extra Data:  NULL\n"
                                 "  Num Extra Data List:  0\n"
                                 "  Controller:  NULL\n"
                                 "  Flags:  14\n"
                                 "  Translation:  (   1.5,    -2,  3.25)\n"
                                 "  Rotation:  \n"
                                 "   |     0,    -1,     0 |\n"
                                 "   |     1,     0,     0 |\n"
                                 "   |     0,     0,     1 |\n"
                                 "  Scale:  0.5\n"
                                 "  Velocity:  (     4,     5,     6)\n"
                                 "  Num Properties:  0\n"
                                 "  Has Bounding Box:  1\n"
                                 "    Unknown Int:  7\n"
                                 "    Translation:  (     8,     9,    10)\n"
                                 "    Rotation:  " +
                                 identity +
                                 "    Radius:  (    11,    12,    13)\n"
                                 "  Collision Data:  NULL\n"
                                 "  Collision Object:  NULL\n"
                                 "  Num Children:  2\n"
                                 "    Children[0]:  " +
                                 objects[1]->IdText() +
                                 "\n"
                                 "    Children[1]:  " +
                                 objects[2]->IdText() +
                                 "\n"
                                 "  Num Effects:  0\n";
    EXPECT_EQ(node.AsText(false), expected);
    node.ClearChildren();
    // Without the flag the box lines go; the "Has Bounding Box" line stays.
    const std::string plain = NiNode().AsText(false);
    EXPECT_NE(plain.find("  Has Bounding Box:  0\n  Collision Data:  NULL\n"), std::string::npos);
}

TEST(SceneBaseGraph, PropertiesListingIsTruncatedWithoutVerbose) {
    NiNode n;
    for (int i = 0; i < 30; ++i)
        n.AddProperty(BlockRef<NiProperty>());
    // Entries 0 to 20, which is 21 of the 30, are listed before the truncation line, while the
    // count line still gives 30. With verbose on, the list runs to entry 29 and goes straight on
    // to the next field.
    const std::string text = n.AsText(false);
    EXPECT_NE(text.find("  Num Properties:  30\n"), std::string::npos);
    EXPECT_NE(
        text.find("    Properties[20]:  NULL\n" + std::string(kTruncated) + "\n  Has Bounding Box"),
        std::string::npos);
    EXPECT_NE(n.AsText(true).find("    Properties[29]:  NULL\n  Has Bounding Box"),
              std::string::npos);
}

TEST(SceneBaseGraph, VariantListings) {
    BlockRef<FxRadioButton> button(new FxRadioButton);
    FxRadioButton& radio = *button;
    const FileVersion v = V(20, 0, 0, 5);
    ObjectList objects{button, CreateBlock("NiCollisionData")};
    Bytes b;
    PutNet(b, v, Net());
    PutAv(b, v, Av());
    PutNode(b, {}, {});
    // After the node's fields come one byte, a block of 292 bytes, three integers, a link count of
    // 2 and the links, index 1 and an empty one. The block's values wrap past 255, but the short
    // listing stops at index 20, so index and value agree in the expected lines.
    b.u8(9);
    for (int i = 0; i < 292; ++i)
        b.u8(static_cast<uint8_t>(i));
    b.u32(1).u32(2).u32(3).u32(2).u32(1).u32(kNone);
    LinkStack links = ReadFrom(radio, b, v);
    radio.ResolveLinks(objects, links, v, 0);
    std::string widget = "  Unknown1:  9\n";
    for (int i = 0; i <= 20; ++i)
        widget += "    Unknown 292 Bytes[" + std::to_string(i) + "]:  " + std::to_string(i) + "\n";
    widget += std::string(kTruncated) + "\n";
    const std::string radioText = "  Unknown Int 1:  1\n"
                                  "  Unknown Int  2:  2\n"
                                  "  Unknown Int 3:  3\n"
                                  "  Num Unknown Links:  2\n"
                                  "    Unknown Links[0]:  " +
                                  objects[1]->IdText() +
                                  "\n"
                                  "    Unknown Links[1]:  NULL\n";
    const std::string text = radio.AsText(false);
    EXPECT_NE(text.find("  Num Effects:  0\n" + widget + radioText), std::string::npos) << text;
    // rfind gives the start of the last occurrence, so the distance to the end equals the length
    // of radioText only when the listing ends with it.
    EXPECT_EQ(text.size() - text.rfind(radioText), radioText.size());
    // The empty link is listed as NULL but not reported as owned, so one of the two links comes
    // back.
    ASSERT_EQ(radio.OwnedLinks().size(), 1u);
    EXPECT_EQ(radio.OwnedLinks().front().Get(), objects[1].Get());

    NiBillboardNode bill;
    bill.SetBillboardMode(3);
    EXPECT_EQ(bill.GetBillboardMode(), 3);
    EXPECT_NE(bill.AsText(false).find("  Num Effects:  0\n  Billboard Mode:  3\n"),
              std::string::npos);
}

TEST(SceneBaseGraph, CollisionDataListsTheSelectedVolume) {
    NiCollisionData d;
    // Type 1 selects the volume that is listed as fifteen Unknown8 values, here 0 to 14. The byte
    // 200 must be listed as a number and not as a character. The links are not resolved, so the
    // target stays null.
    ReadFrom(
        d,
        [] {
            Bytes b;
            b.u32(kNone).u32(4).u8(200).u32(1);
            for (int i = 0; i < 15; ++i)
                b.f32(static_cast<float>(i));
            return b;
        }(),
        V(10, 0, 1, 0));
    std::string expected = "  Target Node:  " + Addr(nullptr) +
                           "\n  Unknown2:  4\n  Unknown3:  200\n"
                           "  Collision Type:  1\n";
    for (int i = 0; i < 15; ++i)
        expected += "      Unknown8[" + std::to_string(i) + "]:  " + std::to_string(i) + "\n";
    EXPECT_EQ(d.AsText(false), expected);

    // Weak links list as bare addresses, owning ones by identity text.
    BlockRef<NiCollisionObject> object(new NiCollisionObject);
    BlockRef<NiNode> parent = Node("n");
    BlockRef<NiObject> body(new NiCollisionData);
    object->SetParent(parent.Get());
    object->SetBody(body);
    EXPECT_EQ(object->AsText(false), "  Parent:  " + Addr(parent.Get()) +
                                         "\n  Unknown Short:  0\n  Body:  " + body->IdText() +
                                         "\n");
    EXPECT_EQ(object->OwnedLinks().size(), 1u);
    EXPECT_EQ(object->ReturnsZero(), 0);

    NiDynamicEffect effect;
    effect.SetHasAffectedNodeList(true);
    effect.SetAffectedNodeListValue(77);
    // An empty affected node keeps its place: the count is 2 and the second entry is listed as
    // NULL.
    effect.SetAffectedNodes({parent, BlockRef<NiAVObject>()});
    const std::string text = effect.AsText(false);
    EXPECT_NE(
        text.find("  Collision Object:  NULL\n  Has Affected Node List?:  1\n    Affected Node "
                  "List?:  77\n  Switch State:  0\n  Num Affected Nodes:  2\n    Affected "
                  "Nodes[0]:  " +
                  parent->IdText() + "\n    Affected Nodes[1]:  NULL\n"),
        std::string::npos)
        << text;
}

} // namespace
