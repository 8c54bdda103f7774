// The bind pose of a skin: the overall skin transform, and per bone the
// offset that carries a mesh vertex into the bone's space with the weights
// of the vertices the bone moves.
#pragma once

#include "blocks/scene/NiSkinPartition.h"
#include "core/Block.h"
#include "core/Values.h"

#include <cstdint>
#include <vector>

namespace Vornik {

class NiTriBasedGeom;

struct SkinWeight {
    uint16_t index = 0;
    float weight = 0.0f;
    template <class A> void Fields(A& a) {
        a.field("Index", index);
        a.field("Weight", weight);
    }
};

struct SkinBone {
    Mat33 rotation;
    Float3 translation;
    float scale = 0.0f;
    FixedArray<4, float> unknown4Floats;
    uint16_t numVertices = 0;
    std::vector<SkinWeight> weights;
    template <class A> void Fields(A& a) {
        a.field("Rotation", rotation);
        a.field("Translation", translation);
        a.field("Scale", scale);
        a.field("Unknown 4 Floats", unknown4Floats);
        // The weights are announced by the skin data's byte before the
        // records: the count stands in every record, the list only where
        // the byte says the weights follow.
        a.field("Num Vertices", numVertices);
        a.announced([&] { a.array("Vertex Weights", weights, numVertices); });
    }
};

class NiSkinData : public NiObject {
    VORNIK_BLOCK(NiSkinData, NiObject)
public:
    NiSkinData();
    // The bind pose of a geometry whose skin instance is already set, from
    // the world transforms of the geometry, the skeleton root and the bones
    // as they stand now. The weights are left to SetBoneWeights.
    explicit NiSkinData(const NiTriBasedGeom* geometry);
    explicit NiSkinData(const BlockRef<NiTriBasedGeom>& geometry);
    ~NiSkinData() override;

    int32_t GetBoneCount() const { return static_cast<int32_t>(boneList.size()); }
    Mat44 GetBoneTransform(int32_t bone) const;
    std::vector<SkinWeight> GetBoneWeights(int32_t bone) const;
    void SetBoneWeights(int32_t bone, const std::vector<SkinWeight>& weights);
    Mat44 GetOverallTransform() const { return Mat44(translation, rotation, scale); }
    BlockRef<NiSkinPartition> GetSkinPartition() const { return skinPartition; }
    void SetSkinPartition(const BlockRef<NiSkinPartition>& p) { skinPartition = p; }

private:
    const SkinBone& Bone(int32_t bone) const;
    void RefreshSkinCounts();
    bool HoldsWeights() const;

    Mat33 rotation;
    Float3 translation;
    float scale = 0.0f;
    uint32_t numBones = 0;
    BlockRef<NiSkinPartition> skinPartition;
    uint8_t unknownByte = 0;
    std::vector<SkinBone> boneList;
};

} // namespace Vornik
