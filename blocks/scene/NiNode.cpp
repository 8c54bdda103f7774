#include "blocks/scene/NiNode.h"

#include "blocks/scene/BoundedRelease.h"
#include "blocks/scene/NiSkinData.h"
#include "blocks/scene/NiSkinInstance.h"
#include "core/BlockImpl.h"

#include <algorithm>
#include <stdexcept>

namespace Vornik {

template <class A> void NiNode::Fields(A& a) {
    if constexpr (std::is_same_v<A, WriteArchive>) {
        if (!emptyChildSlots.empty()) {
            std::vector<BlockRef<NiAVObject>> written;
            written.reserve(children.size() + emptyChildSlots.size());
            size_t next = 0;
            for (uint32_t slot : emptyChildSlots) {
                while (written.size() < slot && next < children.size()) written.push_back(children[next++]);
                written.emplace_back();
            }
            while (next < children.size()) written.push_back(children[next++]);
            uint32_t count = static_cast<uint32_t>(written.size());
            a.count("Num Children", count, written);
            a.array("Children", written);
        } else {
            a.count("Num Children", numChildren, children);
            a.array("Children", children);
        }
    } else {
        a.count("Num Children", numChildren, children);
        a.array("Children", children);
    }
    a.count("Num Effects", numEffects, effects);
    a.array("Effects", effects);
}

VORNIK_BLOCK_IMPL(NiNode)

void NiNode::PostResolve(const ObjectList&, FileVersion, UserVersion) {
    emptyChildSlots.clear();
    for (uint32_t i = 0; i < children.size(); ++i)
        if (!children[i]) emptyChildSlots.push_back(i);
    children.erase(std::remove(children.begin(), children.end(), nullptr), children.end());
    for (auto& child : children)
        child->SetParent(this);
}

void NiNode::VisitWeak(WeakArchive& a) {
    if (!a.CleansAfterRead()) {
        // A registered skin that dies leaves the list quietly: its own
        // destructor resets the marks of its bones.
        std::erase_if(skins, [&](NiSkinInstance* skin) { return a.Forgets(skin); });
        return;
    }
    std::vector<NiSkinInstance*> kept;
    for (NiSkinInstance* skin : skins) {
        if (!skin) continue;
        if (a.Keeps(skin))
            kept.push_back(skin);
        else if (skin->GetSkeletonRootPointer() == this)
            skin->DetachFromSkeleton();
    }
    skins.swap(kept);
}

NiNode::~NiNode() {
    // The skins tied to this node (as root or as bone) were told before this
    // destructor ran, while every bone still lived.
    skins.clear();
    // An effect or a child may outlive this node; it must not keep pointing
    // at it. A child whose parent is another node keeps that parent.
    for (auto& effect : effects)
        if (effect && effect->GetParentPointer() == this) effect->SetParent(nullptr);
    for (auto& child : children)
        if (child && child->GetParentPointer() == this) child->SetParent(nullptr);
    ReleaseBounded(children);
    ReleaseBounded(effects);
}

void NiNode::AddChild(const BlockRef<NiAVObject>& child) {
    if (!child) return;
    if (child->GetParentPointer())
        throw std::runtime_error("You have attempted to add a child to a NiNode which already is "
                                 "the child of another NiNode.");
    child->SetParent(this);
    children.push_back(child);
    emptyChildSlots.clear();
}

void NiNode::RemoveChild(const BlockRef<NiAVObject>& child) {
    BlockRef<NiAVObject> gone = child; // the argument may be one of the entries erased
    if (!gone) return;
    auto it = std::find(children.begin(), children.end(), gone);
    if (it == children.end()) return;
    BlockRef<NiNode> node = CastBlock<NiNode>(gone);
    if (node && node->IsSkinInfluence())
        throw std::runtime_error("You cannot remove a node child that is a skin influence.  "
                                 "Detatch the skin first.");
    children.erase(std::remove(children.begin(), children.end(), gone), children.end());
    emptyChildSlots.clear();
    if (gone->GetParentPointer() == this) gone->SetParent(nullptr);
}

void NiNode::ClearChildren() {
    for (auto& child : children)
        if (child && child->GetParentPointer() == this) child->SetParent(nullptr);
    children.clear();
    emptyChildSlots.clear();
}

void NiNode::AddEffect(const BlockRef<NiDynamicEffect>& effect) {
    if (!effect) return;
    effect->SetParent(this);
    effects.push_back(effect);
}

void NiNode::RemoveEffect(const BlockRef<NiDynamicEffect>& effect) {
    BlockRef<NiDynamicEffect> gone = effect;
    if (!gone) return;
    effects.erase(std::remove(effects.begin(), effects.end(), gone), effects.end());
    gone->SetParent(nullptr);
}

void NiNode::ClearEffects() {
    for (auto& effect : effects)
        if (effect) effect->SetParent(nullptr);
    effects.clear();
}

void NiNode::AddSkin(NiSkinInstance* skin) {
    if (!skin) return;
    skins.push_back(skin);
    // Whichever of the two dies first, the other is told.
    skin->Watch(this);
    Watch(skin);
}

void NiNode::RemoveSkin(NiSkinInstance* skin) {
    if (!skin) return;
    // Plain pointers: this runs while a skin instance is destroyed, possibly
    // from inside the destruction of one of its bones, which a counted
    // reference taken now would destroy a second time.
    for (NiNode* bone : skin->GetBonePointers())
        if (bone) bone->SetSkinInfluence(false);
    skins.erase(std::remove(skins.begin(), skins.end(), skin), skins.end());
    // A bone shared with a skin still registered stays an influence.
    for (NiSkinInstance* other : skins)
        for (NiNode* bone : other->GetBonePointers())
            if (bone) bone->SetSkinInfluence(true);
}

void NiNode::SetSkinInfluence(bool influence) {
    if (influence != IsSkinInfluence()) SetFlags(static_cast<uint16_t>(GetFlags() ^ 0x0008));
}

void NiNode::GoToSkeletonBindPosition() {
    const std::vector<NiSkinInstance*> registered = skins;
    for (NiSkinInstance* skin : registered) {
        if (!skin) continue;
        const auto boneList = skin->GetBones();
        const std::vector<BlockRef<NiNode>> bones(boneList.begin(), boneList.end());
        const auto data = skin->GetSkinData();
        if (!data) continue;
        if (static_cast<int64_t>(bones.size()) != static_cast<int64_t>(data->GetBoneCount()))
            throw std::runtime_error(
                "Bone counts in NiSkinInstance and attached NiSkinData must match");
        const int n = static_cast<int>(bones.size());
        for (int i = 0; i < n; ++i) {
            if (!bones[i]) continue;
            const Mat44 ti = data->GetBoneTransform(i);
            for (int j = 0; j < n; ++j) {
                if (!bones[j] || bones[j]->GetParentPointer() != bones[i].Get()) continue;
                // Bone j relative to bone i: world(j) = local(j) x world(i).
                const Mat44 local = data->GetBoneTransform(j).Inverse() * ti;
                bones[j]->SetLocalRotation(local.GetRotation());
                bones[j]->SetLocalScale(1.0f);
                bones[j]->SetLocalTranslation(local.GetTranslation());
            }
        }
    }
}

} // namespace Vornik
