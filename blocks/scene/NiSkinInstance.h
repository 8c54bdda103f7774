// Binds a mesh to a skeleton: the skeleton root and the bone nodes (both
// owned by the scene graph, held here as plain pointers), the skin data with
// the bind pose and weights, and an optional partition. The instance
// registers with its root, which detaches it when the root goes first, and
// is tied to every bone, which leaves the bone list when it goes first.
#pragma once

#include "blocks/scene/NiSkinData.h"
#include "blocks/scene/NiSkinPartition.h"
#include "core/Block.h"

#include <cstdint>
#include <vector>

namespace Vornik {

class NiNode;

class NiSkinInstance : public NiObject {
    VORNIK_BLOCK(NiSkinInstance, NiObject)
public:
    NiSkinInstance();
    // Every bone must lie below the root (or be the root); the bones are
    // marked as skin influences and the instance registers with the root.
    NiSkinInstance(const BlockRef<NiNode>& skeletonRoot,
                   const std::vector<BlockRef<NiNode>>& bones);
    // Leaves its root first, while the bones whose marks the root resets
    // still exist.
    ~NiSkinInstance() override;

    // Registers with the skeleton root each time the links are resolved.
    void PostResolve(const ObjectList& objects, FileVersion version, UserVersion user);
    // A dying root detaches the instance; a dying bone leaves an empty entry.
    void VisitWeak(WeakArchive& a);

    // Empty bone entries stay empty.
    std::vector<BlockRef<NiNode>> GetBones() const;
    // The bone-list entries, not the "Num Bones" field.
    int32_t GetBoneCount() const { return static_cast<int32_t>(bones.size()); }
    BlockRef<NiNode> GetSkeletonRoot() const;
    // Uncounted forms, for code that must not take a reference (a block
    // being built or destroyed).
    NiNode* GetSkeletonRootPointer() const { return skeletonRoot; }
    std::vector<NiNode*> GetBonePointers() const { return bones; }

    BlockRef<NiSkinData> GetSkinData() const { return data; }
    void SetSkinData(const BlockRef<NiSkinData>& d) { data = d; }
    BlockRef<NiSkinPartition> GetSkinPartition() const { return skinPartition; }
    void SetSkinPartition(const BlockRef<NiSkinPartition>& p) { skinPartition = p; }

    // Called by the skeleton root when it goes first: forgets the root and
    // the bones and releases the data and the partition. "Num Bones" stays.
    void DetachFromSkeleton();

private:
    BlockRef<NiSkinData> data;
    BlockRef<NiSkinPartition> skinPartition;
    NiNode* skeletonRoot = nullptr;
    uint32_t numBones = 0;
    std::vector<NiNode*> bones;
};

} // namespace Vornik
