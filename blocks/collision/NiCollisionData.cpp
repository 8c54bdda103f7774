#include "blocks/collision/NiCollisionData.h"

#include "blocks/scene/NiNode.h"
#include "core/BlockImpl.h"

namespace Vornik {

// Files of 20.0.0.4 with user version 0 end a block of type 0 after the
// type: it holds no volume there.
static bool HasType0Volume(FileVersion v, UserVersion u) {
    return !(v == V(20, 0, 0, 4) && u == 0);
}

// Three separate tests on the type, in this order, as the file lays them out.
template <class A> void NiCollisionData::Fields(A& a) {
    a.link("Target Node", targetNode);
    a.field("Unknown2", unknown2);
    a.field("Unknown3", unknown3);
    a.field("Collision Type", collisionType);
    a.when(collisionType == 0, [&] {
        a.ver(HasType0Volume, [&] {
            a.field("Unknown5", unknown5);
            a.field("Unknown7", unknown7);
        });
    });
    a.when(collisionType == 2, [&] { a.field("Unknown6", unknown6); });
    a.when(collisionType == 1, [&] { a.field("Unknown8", unknown8); });
}

VORNIK_BLOCK_IMPL(NiCollisionData)

} // namespace Vornik
