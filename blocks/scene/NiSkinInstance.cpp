#include "blocks/scene/NiSkinInstance.h"

#include "blocks/scene/NiNode.h"
#include "core/BlockImpl.h"

#include <stdexcept>
#include <unordered_set>

namespace Vornik {

template <class A> void NiSkinInstance::Fields(A& a) {
    a.link("Data", data);
    a.since(V(10, 2, 0, 0), [&] { a.link("Skin Partition", skinPartition); });
    a.link("Skeleton Root", skeletonRoot);
    a.count("Num Bones", numBones, bones);
    a.array("Bones", bones);
}


VORNIK_BLOCK_IMPL(NiSkinInstance)

NiSkinInstance::NiSkinInstance() = default;

namespace {
bool IsBelow(const NiAVObject* bone, const NiNode* root) {
    // A parent chain made cyclic by a file must end the walk too.
    std::unordered_set<const NiAVObject*> seen;
    for (const NiAVObject* p = bone; p && seen.insert(p).second; p = p->GetParentPointer())
        if (p == root) return true;
    return false;
}
} // namespace

NiSkinInstance::NiSkinInstance(const BlockRef<NiNode>& root,
                               const std::vector<BlockRef<NiNode>>& boneList) {
    for (const auto& bone : boneList)
        if (!root || !IsBelow(bone.Get(), root.Get()))
            throw std::runtime_error(
                "All bones must be lower than the skeleton root in the scene graph.");
    for (const auto& bone : boneList)
        bones.push_back(bone.Get());
    for (NiNode* bone : bones)
        bone->SetSkinInfluence(true);
    skeletonRoot = root.Get();
    if (skeletonRoot) skeletonRoot->AddSkin(this);
}

NiSkinInstance::~NiSkinInstance() {
    if (skeletonRoot) skeletonRoot->RemoveSkin(this);
    skeletonRoot = nullptr;
    bones.clear();
}

void NiSkinInstance::PostResolve(const ObjectList&, FileVersion, UserVersion) {
    if (skeletonRoot) skeletonRoot->AddSkin(this);
}

std::vector<BlockRef<NiNode>> NiSkinInstance::GetBones() const {
    return std::vector<BlockRef<NiNode>>(bones.begin(), bones.end());
}

BlockRef<NiNode> NiSkinInstance::GetSkeletonRoot() const { return BlockRef<NiNode>(skeletonRoot); }

void NiSkinInstance::DetachFromSkeleton() {
    skeletonRoot = nullptr;
    bones.clear();
    data = BlockRef<NiSkinData>();
    skinPartition = BlockRef<NiSkinPartition>();
}

} // namespace Vornik
