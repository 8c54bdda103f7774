// The shapes a geometry morphs between: per morph one offset vector for each
// vertex, with a frame name in newer files and a track of weight keys in
// older ones. Every morph holds exactly "Num Vertices" vectors.
#pragma once

#include "core/Block.h"
#include "core/Enums.h"
#include "core/Keys.h"
#include "core/Values.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Vornik {

struct Morph {
    std::string frameName;
    uint32_t numMorphKeys = 0;
    KeyType morphInterpolation = static_cast<KeyType>(0);
    std::vector<AnimKey<float>> morphKeys;
    uint32_t unknownInt = 0;
    std::vector<Float3> vectors;

    // The vector count is the holding block's, so the record is walked with it.
    template <class A> void Fields(A& a, const uint32_t& numVertices);
};

class NiMorphData : public NiObject {
    VORNIK_BLOCK(NiMorphData, NiObject)
public:
    NiMorphData();
    ~NiMorphData() override;

    uint32_t GetVertexCount() const { return numVertices; }
    // Every morph follows: added vectors are zero, vectors beyond n are dropped.
    void SetVertexCount(uint32_t n);
    // The morphs held, not the stored "Num Morphs".
    uint32_t GetMorphCount() const { return static_cast<uint32_t>(morphs.size()); }
    // Added morphs are empty apart from "Num Vertices" zero vectors.
    void SetMorphCount(uint32_t n);

    // A morph index at or past GetMorphCount() throws.
    KeyType GetMorphKeyType(uint32_t morph) const;
    void SetMorphKeyType(uint32_t morph, KeyType type);
    std::vector<AnimKey<float>> GetMorphKeys(uint32_t morph) const;
    void SetMorphKeys(uint32_t morph, const std::vector<AnimKey<float>>& keys);
    std::vector<Float3> GetMorphVerts(uint32_t morph) const;
    // Refuses a list whose size is not the vertex count.
    void SetMorphVerts(uint32_t morph, const std::vector<Float3>& vectors);

private:
    const Morph& At(uint32_t morph) const;
    Morph& At(uint32_t morph);

    uint32_t numMorphs = 0;
    uint32_t numVertices = 0;
    uint8_t unknownByte = 0;
    std::vector<Morph> morphs;
};

} // namespace Vornik
