#include "blocks/scene/NiExtraData.h"

#include "core/BlockImpl.h"

#include <utility>

namespace Vornik {

template <class A> void NiExtraData::Fields(A& a) {
    a.since(V(10, 0, 1, 0), [&] { a.field("Name", name); });
    a.until(V(4, 2, 2, 0), [&] { a.link("Next Extra Data", next); });
}

VORNIK_BLOCK_IMPL(NiExtraData)

// A chain read from a file can be very long: releasing it entry by entry in
// a loop keeps the stack flat, where letting each entry release the next
// from its own destructor would nest one call per entry.
NiExtraData::~NiExtraData() {
    BlockRef<NiExtraData> rest = std::move(next);
    while (rest && rest.Counted() && rest->RefCount() == 1) {
        BlockRef<NiExtraData> after = std::move(rest->next);
        rest = std::move(after);
    }
}

std::string NiExtraData::IdText() const { return NiObject::IdText() + " {" + name + "}"; }

} // namespace Vornik
