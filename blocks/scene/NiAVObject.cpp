/*
 * Reads and writes the state shared by objects placed in the scene, and works out their
 * transforms. One field list serves each archive type, and version gates choose which fields a
 * file holds. Collision data can sit in either of two members depending on the version, so
 * StoreCollisionDataForVersion fills the one the target version uses. The parent is a plain
 * pointer, which the world transform follows upward.
 */
#include "blocks/scene/NiAVObject.h"

#include "blocks/collision/NiCollisionData.h"
#include "blocks/collision/NiCollisionObject.h"
#include "blocks/scene/NiNode.h"
#include "core/BlockImpl.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

namespace Vornik {

template <class A> void NiAVObject::Fields(A& a) {
    a.field("Flags", flags);
    a.field("Translation", translation);
    a.field("Rotation", rotation);
    a.field("Scale", scale);
    a.until(V(4, 2, 2, 0), [&] { a.field("Velocity", velocity); });
    a.count("Num Properties", numProperties, properties);
    a.array("Properties", properties);
    a.until(V(4, 2, 2, 0), [&] {
        a.field("Has Bounding Box", hasBoundingBox);
        a.when(hasBoundingBox, [&] { a.field("Bounding Box", boundingBox); });
    });
    a.between(V(10, 0, 1, 0), V(10, 2, 0, 0), [&] { a.link("Collision Data", collisionData); });
    // Files of 20.0.0.4 with user version 0 name a collision data block
    // through this link too.
    a.since(V(20, 0, 0, 4), [&] {
        // One link in the file stands for two members; the condition, the same as inObjectLink
        // below, says when it may name collision data.
        a.either("Collision Object", collisionObject, namedCollisionData,
                 a.version == V(20, 0, 0, 4) && a.user == 0);
    });
}

VORNIK_BLOCK_IMPL(NiAVObject)

NiAVObject::NiAVObject() = default;

void NiAVObject::StoreCollisionDataForVersion(const std::vector<NiObject*>& blocks,
                                              FileVersion version, UserVersion user,
                                              std::vector<std::function<void()>>& undo) {
    const bool inDataLink = version >= V(10, 0, 1, 0) && version <= V(10, 2, 0, 0);
    const bool inObjectLink = version == V(20, 0, 0, 4) && user == 0;
    for (NiObject* block : blocks) {
        if (!block->DerivesFrom(NiAVObject::TYPE)) continue;
        auto* object = static_cast<NiAVObject*>(block);
        if (inDataLink && !object->collisionData && object->namedCollisionData) {
            // The undo step is queued before the change and resets the link to empty, which is its
            // old value because the branch requires it empty. It captures a bare pointer, so the
            // block must still be alive when the step runs.
            undo.push_back([object] { object->collisionData = BlockRef<NiCollisionData>(); });
            object->collisionData = object->namedCollisionData;
        } else if (inObjectLink && !object->namedCollisionData && !object->collisionObject &&
                   object->collisionData) {
            // This direction also needs collisionObject empty, since both members share one link
            // in the file and a real collision object takes precedence.
            undo.push_back([object] { object->namedCollisionData = BlockRef<NiCollisionData>(); });
            object->namedCollisionData = object->collisionData;
        }
    }
}

void NiAVObject::VisitWeak(WeakArchive& a) { a.pointer(parent); }

NiAVObject::~NiAVObject() {
    // Releasing by hand fixes the order as properties first and collision links after; left to the
    // compiler, members would go in reverse order of declaration.
    properties.clear();
    collisionObject = BlockRef<NiCollisionObject>();
    collisionData = BlockRef<NiCollisionData>();
    namedCollisionData = BlockRef<NiCollisionData>();
}

Mat44 NiAVObject::GetLocalTransform() const { return Mat44(translation, rotation, scale); }

Mat44 NiAVObject::GetWorldTransform() const {
    // The chain is collected first and multiplied from the top down, which
    // rounds exactly as local x parent's world taken recursively would.
    std::vector<const NiAVObject*> chain{this};
    std::unordered_set<const NiAVObject*> seen{this};
    for (const NiAVObject* p = parent; p; p = p->GetParentPointer()) {
        if (!seen.insert(p).second)
            throw std::runtime_error("The parent chain of " + IdText() +
                                     " leads back to an object already in it, so it has no world "
                                     "transform.");
        chain.push_back(p);
    }
    Mat44 world = chain.back()->GetLocalTransform();
    // Starts just below the top, which is already in world. With three objects i takes 1, then 0;
    // with no parent the body never runs and the local transform is returned.
    for (size_t i = chain.size() - 1; i-- > 0;)
        world = chain[i]->GetLocalTransform() * world;
    return world;
}

BlockRef<NiNode> NiAVObject::GetParent() const { return BlockRef<NiNode>(parent); }

void NiAVObject::RemoveProperty(const BlockRef<NiProperty>& p) {
    BlockRef<NiProperty> gone = p; // the argument may be one of the entries erased
    // Removes each entry equal to the argument, so duplicates go together; no match leaves the
    // list as it was.
    properties.erase(std::remove(properties.begin(), properties.end(), gone), properties.end());
}

// The first match in list order wins. Empty entries are skipped, and an empty reference means no
// match.
BlockRef<NiProperty> NiAVObject::GetPropertyByType(const ObjectType& type) const {
    for (const auto& p : properties)
        if (p && p->TypeIs(type)) return p;
    return BlockRef<NiProperty>();
}

void NiAVObject::SetCollisionObject(const BlockRef<NiCollisionObject>& c) { collisionObject = c; }

} // namespace Vornik
