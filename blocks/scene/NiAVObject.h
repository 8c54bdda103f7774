// The base of every object placed in the scene graph: flags, a local
// transform, properties, the bounding box of old files, the collision links
// of newer ones, and an uncounted pointer to the parent node.
#pragma once

#include "blocks/scene/NiObjectNET.h"
#include "blocks/scene/NiProperty.h"
#include "core/Block.h"
#include "core/Values.h"

#include <functional>
#include <vector>

namespace Vornik {

class NiNode;
class WeakArchive;
class NiCollisionData;
class NiCollisionObject;

struct BoundingBox {
    uint32_t unknownInt = 1;
    Float3 translation;
    Mat33 rotation;
    Float3 radius;
    template <class A> void Fields(A& a) {
        a.field("Unknown Int", unknownInt);
        a.field("Translation", translation);
        a.field("Rotation", rotation);
        a.field("Radius", radius);
    }
};

class NiAVObject : public NiObjectNET {
    VORNIK_BLOCK(NiAVObject, NiObjectNET)
public:
    NiAVObject();
    ~NiAVObject() override;

    // Empties the parent pointer when the parent does not outlive a read.
    void VisitWeak(WeakArchive& a);

    Mat44 GetLocalTransform() const;
    // Local times the parent's world, up to the top; a parent chain that
    // leads back to itself is refused with a run-time error.
    Mat44 GetWorldTransform() const;

    void SetParent(NiNode* p) { parent = p; }
    BlockRef<NiNode> GetParent() const;
    // The plain back-pointer, for code that must not count the parent (a
    // node's destructor, where its count is already 0).
    NiNode* GetParentPointer() const { return parent; }

    void AddProperty(const BlockRef<NiProperty>& p) { properties.push_back(p); }
    void RemoveProperty(const BlockRef<NiProperty>& p);
    void ClearProperties() { properties.clear(); }
    std::vector<BlockRef<NiProperty>> GetProperties() const { return properties; }
    // Exact type only: a property of a subclass does not match.
    BlockRef<NiProperty> GetPropertyByType(const ObjectType& type) const;

    uint16_t GetFlags() const { return flags; }
    void SetFlags(uint16_t f) { flags = f; }
    Float3 GetLocalTranslation() const { return translation; }
    void SetLocalTranslation(const Float3& t) { translation = t; }
    Mat33 GetLocalRotation() const { return rotation; }
    void SetLocalRotation(const Mat33& r) { rotation = r; }
    float GetLocalScale() const { return scale; }
    void SetLocalScale(float s) { scale = s; }
    Float3 GetVelocity() const { return velocity; }
    void SetVelocity(const Float3& v) { velocity = v; }
    void SetCollisionObject(const BlockRef<NiCollisionObject>& c);
    // For the writer: collision data of the named blocks in the link files of
    // the version keep it in ("Collision Data" from 10.0.1.0 to 10.2.0.0, the
    // collision-object link in 20.0.0.4 files of user version 0), with the
    // steps that undo it added to `undo`.
    static void StoreCollisionDataForVersion(const std::vector<NiObject*>& blocks,
                                             FileVersion version, UserVersion user,
                                             std::vector<std::function<void()>>& undo);

    bool GetFlagBit0() const { return (flags & 0x0001) != 0; }
    void SetFlagBit0(bool b) { flags = static_cast<uint16_t>((flags & ~0x0001) | (b ? 1 : 0)); }
    int GetFlagBits1To2() const { return (flags >> 1) & 3; }
    void SetFlagBits1To2(int v) {
        flags = static_cast<uint16_t>((flags & ~0x0006) | ((v & 3) << 1));
    }

private:
    NiNode* parent = nullptr;
    uint16_t flags = 0;
    Float3 translation;
    Mat33 rotation;
    float scale = 1.0f;
    Float3 velocity;
    uint32_t numProperties = 0;
    std::vector<BlockRef<NiProperty>> properties;
    VBool hasBoundingBox = false;
    BoundingBox boundingBox;
    BlockRef<NiCollisionData> collisionData;
    BlockRef<NiCollisionObject> collisionObject;
    // The collision data that the collision-object link names instead.
    BlockRef<NiCollisionData> namedCollisionData;
};

} // namespace Vornik
