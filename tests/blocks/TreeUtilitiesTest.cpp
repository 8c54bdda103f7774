// Searches, name index, copies and merges over block trees.
#include "blocks/TreeUtilities.h"
#include "blocks/anim/NiInterpolators.h"
#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiNodeVariants.h"
#include "blocks/scene/NiTriShape.h"
#include "core/Registry.h"

#include <gtest/gtest.h>

using namespace Vornik;

namespace {

template <class T> BlockRef<T> Make(const std::string& name) {
    BlockRef<T> b(new T);
    b->SetName(name);
    return b;
}

TEST(TreeUtilities, SearchesMatchTheExactClassInPreOrder) {
    auto root = Make<NiNode>("root");
    auto a = Make<NiNode>("a"), b = Make<NiNode>("b");
    auto shape = Make<NiTriShape>("shape");
    auto billboard = Make<NiBillboardNode>("bb");
    root->AddChild(a);
    root->AddChild(b);
    b->AddChild(shape);
    b->AddChild(billboard);
    EXPECT_EQ(FindFirstOfType(root, TypeObjectOf<NiNode>()).Get(), root.Get());
    EXPECT_EQ(FindFirstOfType(root, TypeObjectOf<NiTriShape>()).Get(), shape.Get());
    EXPECT_EQ(FindFirstOfType(a, TypeObjectOf<NiTriShape>()).Get(), nullptr);
    std::vector<NiObject*> nodes;
    for (auto& r : FindAllOfType(root, TypeObjectOf<NiNode>())) nodes.push_back(r.Get());
    EXPECT_EQ(nodes, (std::vector<NiObject*>{root.Get(), a.Get(), b.Get()}));
}

TEST(TreeUtilities, NameIndexKeepsTheLastOfEqualNames) {
    auto scene = Make<NiNode>("Scene");
    auto arm1 = Make<NiNode>("Arm"), arm2 = Make<NiNode>("Arm");
    scene->AddChild(arm1);
    scene->AddChild(arm2);
    NameMap index;
    BuildNameMap(index, scene);
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index["Arm"].Get(), arm2.Get());
}

TEST(TreeUtilities, CloneTreeCopiesWithoutSharing) {
    auto root = Make<NiNode>("root");
    auto child = Make<NiNode>("child");
    root->AddChild(child);
    BlockRef<NiObject> copy = CloneTree(root, V(20, 0, 0, 5), 0);
    auto node = CastBlock<NiNode>(copy.Get());
    ASSERT_TRUE(node);
    EXPECT_NE(node.Get(), root.Get());
    EXPECT_EQ(node->GetName(), "root");
    ASSERT_EQ(node->GetChildren().size(), 1u);
    EXPECT_NE(node->GetChildren()[0].Get(), child.Get());
    EXPECT_EQ(node->GetChildren()[0]->GetName(), "child");
    EXPECT_EQ(root->GetChildren().size(), 1u);
}

// The copy of a root that is no scene object but owns one is that root's
// copy, not the scene object's.
TEST(TreeUtilities, CloneTreeReturnsTheCopyOfAnyRoot) {
    BlockRef<NiLookAtInterpolator> interpolator(new NiLookAtInterpolator);
    interpolator->SetLookAt(Make<NiNode>("target"));
    interpolator->SetScale(2.5f);
    for (FileVersion v : {V(10, 2, 0, 0), V(20, 0, 0, 5)}) {
        auto copy = CastBlock<NiLookAtInterpolator>(CloneTree(interpolator, v, 0).Get());
        ASSERT_TRUE(copy) << v;
        EXPECT_NE(copy.Get(), interpolator.Get());
        EXPECT_EQ(copy->GetScale(), 2.5f);
        ASSERT_TRUE(copy->GetLookAt());
        EXPECT_EQ(copy->GetLookAt()->GetName(), "target");
    }
}

TEST(TreeUtilities, MergeNodeTrees) {
    auto target = Make<NiNode>("root");
    target->AddChild(Make<NiNode>("Arm"));
    // A loose shape the target lacks joins the target root.
    auto shape = Make<NiTriShape>("Sword");
    MergeNodeTrees(target, shape);
    EXPECT_EQ(target->GetChildren().size(), 2u);
    EXPECT_EQ(shape->GetParentPointer(), target.Get());
    // A shape whose name the target holds changes nothing.
    auto same = Make<NiTriShape>("Arm");
    MergeNodeTrees(target, same);
    EXPECT_EQ(target->GetChildren().size(), 2u);
    // A loose node the target lacks hands its children over.
    auto extra = Make<NiNode>("Extra");
    auto leaf = Make<NiTriShape>("Leaf");
    extra->AddChild(leaf);
    MergeNodeTrees(target, extra);
    EXPECT_EQ(leaf->GetParentPointer(), target.Get());
    EXPECT_TRUE(extra->GetChildren().empty());
}

// Below a matched node, the children the target lacks join the matching
// target node, at every depth; those it has merge into theirs.
TEST(TreeUtilities, MergeNodeTreesMergesBelowMatchedNodes) {
    auto target = Make<NiNode>("Scene");
    auto arm = Make<NiNode>("Arm");
    target->AddChild(arm);
    auto kept = Make<NiTriShape>("Kept");
    arm->AddChild(kept);

    auto source = Make<NiNode>("Scene");
    auto sword = Make<NiTriShape>("Sword");
    auto sourceArm = Make<NiNode>("Arm");
    auto hand = Make<NiNode>("Hand");
    auto finger = Make<NiTriShape>("Finger");
    hand->AddChild(finger);
    sourceArm->AddChild(hand);
    source->AddChild(sourceArm);
    source->AddChild(sword);

    MergeNodeTrees(target, source);
    EXPECT_EQ(sword->GetParentPointer(), target.Get());
    EXPECT_EQ(hand->GetParentPointer(), arm.Get());
    EXPECT_EQ(finger->GetParentPointer(), hand.Get()); // a whole subtree joins
    const std::vector<BlockRef<NiAVObject>> armChildren = arm->GetChildren();
    ASSERT_EQ(armChildren.size(), 2u);
    EXPECT_EQ(armChildren[0].Get(), kept.Get());
    EXPECT_EQ(armChildren[1].Get(), hand.Get());
    // The matched source node stays where it was, without the children it gave.
    EXPECT_EQ(sourceArm->GetParentPointer(), source.Get());
    EXPECT_TRUE(sourceArm->GetChildren().empty());
    ASSERT_EQ(source->GetChildren().size(), 1u);
    EXPECT_EQ(source->GetChildren()[0].Get(), sourceArm.Get());

    // A tree merged into itself changes nothing.
    MergeNodeTrees(target, target);
    EXPECT_EQ(target->GetChildren().size(), 2u);
    EXPECT_EQ(arm->GetChildren().size(), 2u);
}

} // namespace
