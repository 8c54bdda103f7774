// The block registry against the class tree.
#include "core/Registry.h"

#include <gtest/gtest.h>

#include <set>

using namespace Vornik;

namespace {

TEST(Registry, ClassTreeTable) {
    const auto& tree = ClassTree();
    ASSERT_EQ(tree.size(), 213u);
    size_t registered = 0;
    std::set<std::string> names;
    for (const auto& e : tree) {
        registered += e.registered;
        EXPECT_TRUE(names.insert(e.name).second) << e.name;
        if (std::string(e.parent).empty())
            EXPECT_STREQ(e.name, "NiObject");
        else
            EXPECT_NE(FindInClassTree(e.parent), nullptr) << e.name;
    }
    EXPECT_EQ(registered, 180u);
}

// Every class the library has sits in the class tree under the same parent,
// and is creatable exactly when the tree registers it.
TEST(Registry, EveryBuiltClassMatchesTheClassTree) {
    const auto& built = BlockRegistry::Instance().BuiltTypes();
    std::set<std::string> seen;
    for (const ObjectType* type : built) {
        const std::string name = type->Name();
        SCOPED_TRACE(name);
        EXPECT_TRUE(seen.insert(name).second) << "entered twice";
        const ClassTreeEntry* entry = FindInClassTree(name);
        ASSERT_NE(entry, nullptr) << "not in the class tree";
        ASSERT_NE(type->Parent(), nullptr);
        EXPECT_EQ(type->Parent()->Name(), entry->parent);
        BlockRef<NiObject> block = CreateBlock(name);
        EXPECT_EQ(static_cast<bool>(block), entry->registered);
        if (block) {
            EXPECT_TRUE(block->TypeObject().SameAs(*type));
            EXPECT_EQ(block->RefCount(), 1);
        }
    }
    // Parents of built classes are built too.
    for (const ObjectType* type : built) {
        if (type->Parent() && type->Parent()->Name() != "NiObject") {
            EXPECT_TRUE(seen.count(type->Parent()->Name())) << type->Name();
        }
    }
    // Every class of the tree is there (NiObject is the root itself).
    seen.insert(NiObject::TYPE.Name());
    for (const auto& e : ClassTree()) EXPECT_TRUE(seen.count(e.name)) << e.name << " is not built";
    size_t creatable = 0;
    for (const auto& e : ClassTree()) creatable += static_cast<bool>(CreateBlock(e.name));
    EXPECT_EQ(creatable, 180u);
}

TEST(Registry, NamesThatCreateNothing) {
    for (const char* name : {"NiObject", "niNode", "NiNode ", "", "NiAVObject", "NotAClass"})
        EXPECT_FALSE(CreateBlock(name)) << name;
    if (CreateBlock("NiNode")) {
        BlockRef<NiObject> a = CreateBlock("NiNode"), b = CreateBlock("NiNode");
        EXPECT_NE(a.Get(), b.Get());
        EXPECT_EQ(a->RefCount(), 1);
    }
}

} // namespace
