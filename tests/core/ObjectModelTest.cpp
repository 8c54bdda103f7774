// Counted blocks, type objects, casts and the printing of links.
#include "core/BlockImpl.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Vornik;

namespace {

// Both BlockRef tests that count destructions read this through ~Counted, so it is set back to 0
// before a new check; a CountedChild adds one as well, through its base destructor.
int destroyed = 0;

class Counted : public NiObject {
    VORNIK_BLOCK(Counted, NiObject)
public:
    ~Counted() override { ++destroyed; }
    // Released after the destructor body has run, so an owner is counted before the block it
    // holds.
    BlockRef<NiObject> owned;
};
template <class A> void Counted::Fields(A&) {}
VORNIK_BLOCK_IMPL(Counted)

class CountedChild : public Counted {
    VORNIK_BLOCK(CountedChild, Counted)
};
template <class A> void CountedChild::Fields(A&) {}
VORNIK_BLOCK_IMPL(CountedChild)

TEST(ObjectModel, ReferenceCounting) {
    destroyed = 0;
    {
        // The raw pointer lets the test read the count without adding to it.
        Counted* block = new Counted;
        BlockRef<Counted> a(block);
        {
            BlockRef<Counted> b = a;
            EXPECT_EQ(block->RefCount(), 2);
            b = block; // the same block: nothing happens
            EXPECT_EQ(block->RefCount(), 2);
        }
        EXPECT_EQ(destroyed, 0);
        // Assigning the block already held must not let go of it first, or its only reference
        // would drop to 0 and destroy it.
        a = block;
        EXPECT_EQ(block->RefCount(), 1);
    }
    EXPECT_EQ(destroyed, 1);

    // R holds A, A alone owns B, and R = B: B survives with count 1.
    destroyed = 0;
    BlockRef<Counted> r(new Counted);
    Counted* b = new Counted;
    r->owned = b;
    // The new block has to be held before the old one is let go. Releasing A destroys it and its
    // owned reference, the only one B had; in the other order B would go with it and destroyed
    // would be 2.
    r = b;
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(b->RefCount(), 1);

    // A block never held is never destroyed by the library.
    destroyed = 0;
    // A new block starts at 0, not 1. The BlockRef below takes it to 1 and back to 0, which
    // destroys it, so loose dangles afterwards.
    Counted* loose = new Counted;
    EXPECT_EQ(loose->RefCount(), 0);
    { BlockRef<Counted> once(loose); }
    EXPECT_EQ(destroyed, 1);
}

TEST(ObjectModel, TypesAndCasts) {
    BlockRef<CountedChild> child(new CountedChild);
    BlockRef<Counted> parent(new Counted);
    EXPECT_TRUE(child->DerivesFrom(TypeObjectOf<Counted>()));
    EXPECT_FALSE(child->TypeIs(TypeObjectOf<Counted>()));
    EXPECT_TRUE(child->TypeIs(TypeObjectOf<CountedChild>()));
    // A block can stand in for its type here: the parent class does not derive from the child,
    // while the reverse holds.
    EXPECT_FALSE(parent->DerivesFrom(*child));
    EXPECT_TRUE(child->DerivesFrom(*parent));
    EXPECT_EQ(CastBlock<Counted>(child.Get()).Get(), child.Get());
    // A failed downcast gives an empty reference instead of throwing, and so does a null input.
    EXPECT_EQ(CastBlock<CountedChild>(parent.Get()).Get(), nullptr);
    EXPECT_EQ(CastBlock<Counted>(static_cast<NiObject*>(nullptr)).Get(), nullptr);
    EXPECT_EQ(CastBlock<NiObject>(parent.Get()).Get(), parent.Get());
    EXPECT_EQ(child->RefCount(), 1); // casts above were temporaries
    // Compared by address, so a class must have one single type object.
    EXPECT_EQ(TypeObjectOf<CountedChild>().Parent(), &TypeObjectOf<Counted>());
}

TEST(ObjectModel, PrintingAndOrder) {
    BlockRef<Counted> block(new Counted);
    std::ostringstream expected, os, empty;
    // The address differs from run to run, so the expected text is built from the pointer itself.
    expected << static_cast<const void*>(block.Get()) << "(Counted)";
    PrintLink(os, block);
    EXPECT_EQ(os.str(), expected.str());
    PrintLink(empty, BlockRef<Counted>());
    EXPECT_EQ(empty.str(), "NULL");
    BlockRef<Counted> none;
    // An empty reference sorts before a held block.
    EXPECT_TRUE(none < block);
    EXPECT_FALSE(block < none);
    EXPECT_TRUE(none == nullptr);
}

} // namespace
