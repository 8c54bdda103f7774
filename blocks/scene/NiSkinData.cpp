#include "blocks/scene/NiSkinData.h"

#include "blocks/scene/GeometryReadChecks.h"
#include "blocks/scene/NiNode.h"
#include "blocks/scene/NiSkinInstance.h"
#include "blocks/scene/NiTriBasedGeom.h"
#include "core/BlockImpl.h"

#include <stdexcept>

namespace Vornik {

template <class A> void NiSkinData::Fields(A& a) {
    a.field("Rotation", rotation);
    a.field("Translation", translation);
    a.field("Scale", scale);
    a.field("Num Bones", numBones);
    a.until(V(10, 1, 0, 0), [&] { a.link("Skin Partition", skinPartition); });
    // From 4.2.1.0 this byte says whether the bone records hold their
    // weights. This library reads the weights whatever it says; other
    // readers obey it, and every real file that stores it holds 1.
    a.since(V(4, 2, 1, 0), [&] { a.has("Unknown Byte", unknownByte, HoldsWeights()); });
    // A bone record takes 70 bytes at the least: a transform, four floats
    // and a weight count.
    CheckReadTotal(
        a, [&] { return numBones; }, 70, "Bone List");
    a.announcedWhere(Since{V(4, 2, 1, 0)}, unknownByte != 0,
                     [&] { a.array("Bone List", boneList, numBones); });
}

VORNIK_BLOCK_TYPE(NiSkinData)
VORNIK_BLOCK_READ(NiSkinData)
VORNIK_BLOCK_RESOLVE(NiSkinData)
VORNIK_BLOCK_OWNED(NiSkinData)

// "Num Bones" is no count(): its records are sized after the fields between,
// once the bytes left are known to hold them.
void NiSkinData::Write(OutStream& out, const LinkMap& links, FileVersion version,
                       UserVersion user) {
    RefreshSkinCounts();
    BlockAccess::Write(*this, out, links, version, user);
}

std::string NiSkinData::AsText(bool verbose) {
    RefreshSkinCounts();
    return BlockAccess::AsText(*this, verbose);
}

// Neither count is a count(): the records are sized after the fields
// between, and a record's weights only where the byte announces them. A
// list too long for its count is refused by the write.
bool NiSkinData::HoldsWeights() const {
    for (const SkinBone& bone : boneList)
        if (!bone.weights.empty()) return true;
    return false;
}

void NiSkinData::RefreshSkinCounts() {
    numBones = static_cast<uint32_t>(boneList.size());
    for (SkinBone& bone : boneList)
        bone.numVertices = static_cast<uint16_t>(bone.weights.size());
}

NiSkinData::NiSkinData() = default;
NiSkinData::~NiSkinData() = default;

NiSkinData::NiSkinData(const BlockRef<NiTriBasedGeom>& geometry) : NiSkinData(geometry.Get()) {}

NiSkinData::NiSkinData(const NiTriBasedGeom* geometry) {
    // Plain pointers throughout: the geometry may be the one binding itself,
    // and a counted reference taken and dropped here would free a node that
    // nothing else holds yet.
    const NiSkinInstance* skin = geometry ? geometry->GetSkinInstance().Get() : nullptr;
    if (!skin) throw std::runtime_error("Skin instance should have already been created.");
    const NiNode* root = skin->GetSkeletonRootPointer();
    if (!root) throw std::runtime_error("Skin Instance is not bound to a skeleton root.");
    const std::vector<NiNode*> bones = skin->GetBonePointers();
    for (const NiNode* bone : bones)
        if (!bone)
            throw std::runtime_error("The skin instance has an empty bone entry, so no bind pose "
                                     "can be computed for it.");

    const Mat44 geometryWorld = geometry->GetWorldTransform();
    const Mat44 geometryInverse = geometryWorld.Inverse();
    (geometryInverse * root->GetWorldTransform()).Decompose(translation, rotation, scale);
    boneList.resize(bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        SkinBone& b = boneList[i];
        (geometryWorld * bones[i]->GetWorldTransform().Inverse())
            .Decompose(b.translation, b.rotation, b.scale);
    }
}

const SkinBone& NiSkinData::Bone(int32_t bone) const {
    if (bone < 0 || static_cast<size_t>(bone) >= boneList.size())
        throw std::runtime_error(
            "The specified bone index was larger than the number of bones in this NiSkinData.");
    return boneList[static_cast<size_t>(bone)];
}

Mat44 NiSkinData::GetBoneTransform(int32_t bone) const {
    const SkinBone& b = Bone(bone);
    return Mat44(b.translation, b.rotation, b.scale);
}

std::vector<SkinWeight> NiSkinData::GetBoneWeights(int32_t bone) const {
    return Bone(bone).weights;
}

void NiSkinData::SetBoneWeights(int32_t bone, const std::vector<SkinWeight>& weights) {
    Bone(bone);
    boneList[static_cast<size_t>(bone)].weights = weights;
}

} // namespace Vornik
