/*
 * Reads and writes a triangle node's own fields, and deforms its mesh by a skin. BindSkin first
 * creates the skin instance, then attaches skin data made from this node.
 * CalcSkinnedVertexPositions later combines that data's bone offsets and weights with the bones'
 * world transforms at the time of the call, so moving a bone changes the result without a new
 * bind.
 */
#include "blocks/scene/NiTriBasedGeom.h"

#include "blocks/scene/NiNode.h"
#include "core/BlockImpl.h"

#include <stdexcept>
#include <string>

namespace Vornik {

template <class A> void NiTriBasedGeom::Fields(A& a) {
    a.link("Data", data);
    a.link("Skin Instance", skinInstance);
    a.since(V(10, 0, 1, 0), [&] {
        a.field("Has Shader", hasShader);
        // The name and the link hang on one flag, which SetShader derives from the name alone. A
        // link set on a node without a shader name is therefore passed over here.
        a.when(hasShader, [&] {
            a.field("Shader Name", shaderName);
            a.link("Unknown Link", unknownLink);
        });
    });
}


VORNIK_BLOCK_IMPL(NiTriBasedGeom)

NiTriBasedGeom::NiTriBasedGeom() = default;
NiTriBasedGeom::~NiTriBasedGeom() = default;

void NiTriBasedGeom::SetShader(const std::string& name) {
    shaderName = name;
    hasShader = !name.empty();
}

void NiTriBasedGeom::BindSkin(const BlockRef<NiNode>& skeletonRoot,
                              const std::vector<BlockRef<NiNode>>& bones) {
    if (skinInstance)
        throw std::runtime_error(
            "You have attempted to re-bind a skin that is already bound.  Unbind it first.");
    // The instance is stored before the skin data is built, so that the constructor, which is
    // given this node, can already reach it through GetSkinInstance.
    skinInstance = new NiSkinInstance(skeletonRoot, bones);
    try {
        skinInstance->SetSkinData(new NiSkinData(this));
    } catch (...) {
        // Releasing the instance unregisters it and resets its bones' marks.
        skinInstance = BlockRef<NiSkinInstance>();
        throw;
    }
}

void NiTriBasedGeom::UnbindSkin() { skinInstance = BlockRef<NiSkinInstance>(); }

std::vector<Float3> NiTriBasedGeom::CalcSkinnedVertexPositions() const {
    if (!data)
        throw std::runtime_error(
            "This NiTriBasedGeom has no NiTriBasedGeomData so there are no vertices to get.");
    if (!skinInstance) throw std::runtime_error("This NiTriBasedGeom is not influenced by a skin.");
    const BlockRef<NiSkinData> skinData = skinInstance->GetSkinData();
    if (!skinData)
        throw std::runtime_error(
            "Skin Data is missing, cannot calculate skin influenced vertex position.");
    // One index runs through the bones of both objects below, so the counts must agree.
    if (skinInstance->GetBoneCount() != skinData->GetBoneCount())
        throw std::runtime_error("Skin Instance and Skin Data bone count do not match.");
    if (!skinInstance->GetSkeletonRootPointer())
        throw std::runtime_error("Skin Instance is not bound to a skeleton root.");

    const std::vector<Float3> vertices = data->GetVertices();
    const std::vector<NiNode*> bones = skinInstance->GetBonePointers();
    // The weighted positions are summed up here. A vertex that no weight names keeps its starting
    // value, not its undeformed position.
    std::vector<Float3> result(vertices.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        if (!bones[i])
            throw std::runtime_error("Bone " + std::to_string(i) +
                                     " of the skin instance is empty, so the skin influenced "
                                     "vertex positions cannot be calculated.");
        const int32_t bone = static_cast<int32_t>(i);
        // The offset first carries the vertex into the bone's space, then the
        // bone's world transform carries it out to the world.
        const Mat44 m = skinData->GetBoneTransform(bone) * bones[i]->GetWorldTransform();
        for (const SkinWeight& w : skinData->GetBoneWeights(bone)) {
            if (w.index >= vertices.size())
                throw std::runtime_error("A weight of bone " + std::to_string(i) +
                                         " names vertex " + std::to_string(w.index) +
                                         ", but the geometry has only " +
                                         std::to_string(vertices.size()) + " vertices.");
            // Weights are used as stored, without normalising: 0.75 and 0.25 give three quarters
            // of one bone's position plus a quarter of the other's.
            result[w.index] += (m * vertices[w.index]) * w.weight;
        }
    }
    // The sums are world positions, so the inverse of this node's world transform brings them back
    // into its own space.
    const Mat44 toLocal = GetWorldTransform().Inverse();
    for (Float3& p : result)
        p = toLocal * p;
    return result;
}

} // namespace Vornik
