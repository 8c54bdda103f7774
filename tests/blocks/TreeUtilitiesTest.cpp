// Searches, name index, copies and merges over block trees.
#include "blocks/TreeUtilities.h"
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

} // namespace
