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


VORNIK_BLOCK_TYPE(NiSkinInstance)
VORNIK_BLOCK_READ(NiSkinInstance)
VORNIK_BLOCK_WRITE(NiSkinInstance)
VORNIK_BLOCK_ASTEXT(NiSkinInstance)
VORNIK_BLOCK_OWNED(NiSkinInstance)

// The root and the bones are kept only once every link of the instance has
// been cast: an instance left holding a root it never registered with would
// touch that root after it is freed.
void NiSkinInstance::ResolveLinks(const ObjectList& objects, LinkStack& links, FileVersion version,
                                  UserVersion user) {
    NiNode* const oldRoot = skeletonRoot;
    std::vector<NiNode*> oldBones = bones;
    try {
        BlockAccess::Resolve(*this, objects, links, version, user);
    } catch (...) {
        skeletonRoot = oldRoot;
        bones = std::move(oldBones);
        throw;
    }
}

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
    for (NiNode* bone : bones) {
        bone->SetSkinInfluence(true);
        Watch(bone);
    }
    skeletonRoot = root.Get();
    if (skeletonRoot) skeletonRoot->AddSkin(this);
}

// The root and the bones still live here: each that died first was
// forgotten before it was freed.
NiSkinInstance::~NiSkinInstance() {
    if (skeletonRoot) skeletonRoot->RemoveSkin(this);
    skeletonRoot = nullptr;
    bones.clear();
}

void NiSkinInstance::PostResolve(const ObjectList&, FileVersion, UserVersion) {
    for (NiNode* bone : bones)
        Watch(bone);
    if (skeletonRoot) skeletonRoot->AddSkin(this);
}

void NiSkinInstance::VisitWeak(WeakArchive& a) {
    if (a.Forgets(skeletonRoot)) DetachFromSkeleton();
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
