// The grouping block of the scene graph: children it owns and parents,
// dynamic effects, and the skin instances that use it as skeleton root.
#pragma once

#include "blocks/scene/NiAVObject.h"
#include "blocks/scene/NiDynamicEffect.h"

#include <vector>

namespace Vornik {

class NiSkinInstance;
class WeakArchive;

class NiNode : public NiAVObject {
    VORNIK_BLOCK(NiNode, NiAVObject)
public:
    NiNode() = default;
    ~NiNode() override;

    // Every child gets this node as parent; empty child entries are dropped.
    void PostResolve(const ObjectList& objects, FileVersion version, UserVersion user);
    // Skins that do not outlive a read are detached, so that leaving this
    // root later touches nothing of theirs.
    void VisitWeak(WeakArchive& a);

    void AddChild(const BlockRef<NiAVObject>& child);
    void RemoveChild(const BlockRef<NiAVObject>& child);
    void ClearChildren();
    std::vector<BlockRef<NiAVObject>> GetChildren() const { return children; }

    void AddEffect(const BlockRef<NiDynamicEffect>& effect);
    void RemoveEffect(const BlockRef<NiDynamicEffect>& effect);
    void ClearEffects();
    std::vector<BlockRef<NiDynamicEffect>> GetEffects() const { return effects; }

    // Skin instances register here when this node is their skeleton root.
    void AddSkin(NiSkinInstance* skin);
    void RemoveSkin(NiSkinInstance* skin);
    bool IsSkeletonRoot() const { return !skins.empty(); }
    // A node counts as a skin influence while bit 3 of its flags is clear.
    bool IsSkinInfluence() const { return (GetFlags() & 0x0008) == 0; }
    void SetSkinInfluence(bool influence);
    void GoToSkeletonBindPosition();

private:
    std::vector<NiSkinInstance*> skins;
    uint32_t numChildren = 0;
    std::vector<BlockRef<NiAVObject>> children;
    // Where the file held empty child links. The list never holds them, but
    // until the children change they are written back in place, so that a
    // file read and written again keeps its bytes.
    std::vector<uint32_t> emptyChildSlots;
    uint32_t numEffects = 0;
    std::vector<BlockRef<NiDynamicEffect>> effects;
};

} // namespace Vornik
