// The per-particle data of the particle geometry nodes. The particles are
// the vertices of the triangle-geometry data part; each class adds lists
// with one entry per vertex, sized by the vertex count the data part read.
#pragma once

#include "blocks/scene/NiTriBasedGeomData.h"
#include "core/Block.h"
#include "core/Values.h"

#include <cstdint>
#include <vector>

namespace Vornik {

// Declared only; the members that handle references to these types are defined in the source files
// that include them.
class NiAVObject;
class NiNode;
class NiPSysModifier;

// The number of entries in sizes follows the vertex count of the base part, not numParticles,
// which is a separate value stored only in files up to 4.0.0.2.
class NiAutoNormalParticlesData : public NiTriBasedGeomData {
    VORNIK_BLOCK(NiAutoNormalParticlesData, NiTriBasedGeomData)
public:
    NiAutoNormalParticlesData();
    ~NiAutoNormalParticlesData() override;

    uint16_t GetNumParticles() const { return numParticles; }
    void SetNumParticles(uint16_t n) { numParticles = n; }
    float GetSize() const { return size; }
    void SetSize(float s) { size = s; }
    uint16_t GetNumActive() const { return numActive; }
    void SetNumActive(uint16_t n) { numActive = n; }
    bool GetHasSizes() const { return hasSizes; }
    void SetHasSizes(bool b) { hasSizes = b; }
    std::vector<float> GetSizes() const { return sizes; }
    // Does not set hasSizes, and Fields visits the list only when that flag is true. The list
    // needs one entry per vertex: with 50 vertices, a list of 49 makes the write fail.
    void SetSizes(const std::vector<float>& s) { sizes = s; }

private:
    uint16_t numParticles = 0;
    float size = 0.0f;
    uint16_t numActive = 0;
    uint16_t unknownShort = 0;
    VBool hasSizes = false;
    std::vector<float> sizes;
};

class NiParticlesData : public NiAutoNormalParticlesData {
    VORNIK_BLOCK(NiParticlesData, NiAutoNormalParticlesData)
public:
    NiParticlesData();
    ~NiParticlesData() override;

    // The second "Num Active", which files from 10.1.0.0 store here.
    uint16_t GetActiveCount() const { return numActive; }
    void SetActiveCount(uint16_t n) { numActive = n; }
    bool GetHasRotations() const { return hasRotations; }
    void SetHasRotations(bool b) { hasRotations = b; }
    std::vector<Quaternion> GetRotations() const { return rotations; }
    void SetRotations(const std::vector<Quaternion>& r) { rotations = r; }

private:
    // Shares its name with a private member of the base class but is separate storage; code in
    // this class sees this one.
    uint16_t numActive = 0;
    VBool hasUnknownFloats = false;
    std::vector<float> unknownFloats;
    VBool hasRotations = false;
    std::vector<Quaternion> rotations;
    uint8_t trailingByte1 = 0;
    uint8_t trailingByte2 = 0;
};

class NiParticleMeshesData : public NiParticlesData {
    VORNIK_BLOCK(NiParticleMeshesData, NiParticlesData)
public:
    NiParticleMeshesData();
    ~NiParticleMeshesData() override;

    BlockRef<NiAVObject> GetUnknownLink2() const;
    void SetUnknownLink2(const BlockRef<NiAVObject>& l);

private:
    BlockRef<NiAVObject> unknownLink2;
};

class NiRotatingParticlesData : public NiParticlesData {
    VORNIK_BLOCK(NiRotatingParticlesData, NiParticlesData)
};

// Derives directly from the geometry data, not from NiParticlesData, so it has no sizes or
// rotations. Its two optional lists each have their own flag.
class APSysData : public NiTriBasedGeomData {
    VORNIK_BLOCK(APSysData, NiTriBasedGeomData)
public:
    APSysData();
    ~APSysData() override;

private:
    VBool hasUnknownFloats1 = false;
    std::vector<float> unknownFloats1;
    uint16_t unknownShort3 = 0;
    VBool hasUnknownFloats2 = false;
    std::vector<float> unknownFloats2;
    uint8_t unknownByte1 = 0;
};

// Extends the lists of its base class with rows of fixed width, one row per vertex.
class NiPSysData : public APSysData {
    VORNIK_BLOCK(NiPSysData, APSysData)
public:
    NiPSysData();
    ~NiPSysData() override;

private:
    std::vector<FixedArray<10, float>> unknownFloats4;
    // Chooses the row width: 32 bytes when true, 28 when false. With 100 vertices the rows hold
    // 3200 or 2800 bytes, and only the chosen list is stored.
    VBool unknownBool1 = false;
    std::vector<FixedArray<32, uint8_t>> unknownBytes;
    std::vector<FixedArray<28, uint8_t>> unknownBytesAlt;
    uint8_t unknownByte3 = 0;
    VBool unknownBool2 = false;
    std::vector<FixedArray<4, uint8_t>> unknownBytes2;
    uint32_t unknownInt1 = 0;
};

// A sibling of NiPSysData, not a subclass, so the row lists of that class are absent here even
// where names match.
class NiMeshPSysData : public APSysData {
    VORNIK_BLOCK(NiMeshPSysData, APSysData)
public:
    NiMeshPSysData();
    ~NiMeshPSysData() override;

    BlockRef<NiPSysModifier> GetModifier() const;
    void SetModifier(const BlockRef<NiPSysModifier>& m);
    std::vector<BlockRef<NiPSysModifier>> GetUnknownLinks() const;
    void SetUnknownLinks(const std::vector<BlockRef<NiPSysModifier>>& l);
    BlockRef<NiNode> GetUnknownLink2() const;
    void SetUnknownLink2(const BlockRef<NiNode>& n);

private:
    uint8_t unknownByte11 = 0;
    std::vector<FixedArray<4, float>> unknownFloats3;
    std::vector<FixedArray<10, float>> unknownFloats4;
    std::vector<FixedArray<12, float>> unknownFloats5;
    uint32_t unknownInt1 = 0;
    BlockRef<NiPSysModifier> modifier;
    uint8_t unknownByte2 = 0;
    // Counts unknownLinks only; the single modifier link is stored separately and is not included.
    uint32_t numUnknownLinks = 0;
    std::vector<BlockRef<NiPSysModifier>> unknownLinks;
    uint16_t unknownShort4 = 0;
    uint32_t unknownInt2 = 0;
    uint8_t unknownByte12 = 0;
    uint32_t unknownInt3 = 0;
    uint32_t unknownInt4 = 0;
    BlockRef<NiNode> unknownLink2;
};

} // namespace Vornik
