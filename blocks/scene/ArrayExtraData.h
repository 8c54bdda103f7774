// Extra data that holds an array or a fixed group of values: bytes, floats,
// integers, strings, per-vertex weights, a bound and furniture positions.
#pragma once

#include "blocks/scene/NiExtraData.h"
#include "blocks/scene/NiPixelData.h"
#include "core/Values.h"

#include <string>
#include <vector>

namespace Vornik {

class NiBinaryExtraData : public NiExtraData {
    VORNIK_BLOCK(NiBinaryExtraData, NiExtraData)
public:
    std::vector<uint8_t> GetData() const { return data.data; }
    void SetData(const std::vector<uint8_t>& d);

private:
    ByteArray data;
};

class NiFloatsExtraData : public NiExtraData {
    VORNIK_BLOCK(NiFloatsExtraData, NiExtraData)
public:
    std::vector<float> GetData() const { return data; }
    void SetData(const std::vector<float>& d);

private:
    uint32_t numFloats = 0;
    std::vector<float> data;
};

class NiIntegersExtraData : public NiExtraData {
    VORNIK_BLOCK(NiIntegersExtraData, NiExtraData)
public:
    std::vector<uint32_t> GetData() const { return data; }
    void SetData(const std::vector<uint32_t>& d);

private:
    uint32_t numIntegers = 0;
    std::vector<uint32_t> data;
};

class NiStringsExtraData : public NiExtraData {
    VORNIK_BLOCK(NiStringsExtraData, NiExtraData)
public:
    std::vector<std::string> GetData() const { return data; }
    void SetData(const std::vector<std::string>& d);

private:
    uint32_t numStrings = 0;
    std::vector<std::string> data;
};

class NiVertWeightsExtraData : public NiExtraData {
    VORNIK_BLOCK(NiVertWeightsExtraData, NiExtraData)
public:
    std::vector<float> GetWeights() const { return weights; }
    // Refuses more weights than the 16-bit vertex count can number.
    void SetWeights(const std::vector<float>& w);

private:
    // Carried as stored: not a count, and never recomputed from the weights.
    uint32_t numBytes = 0;
    uint16_t numVertices = 0;
    std::vector<float> weights;
};

class BSBound : public NiExtraData {
    VORNIK_BLOCK(BSBound, NiExtraData)

    FixedArray<6, float> unknownFloats;
};

// One furniture position; the values are carried, not interpreted.
struct FurniturePosition {
    Float3 offset;
    uint16_t orientation = 0;
    uint8_t positionRef1 = 0;
    uint8_t positionRef2 = 0;
    template <class A> void Fields(A& a) {
        a.field("Offset", offset);
        a.field("Orientation", orientation);
        a.field("Position Ref 1", positionRef1);
        a.field("Position Ref 2", positionRef2);
    }
};

class BSFurnitureMarker : public NiExtraData {
    VORNIK_BLOCK(BSFurnitureMarker, NiExtraData)
public:
    std::vector<FurniturePosition> GetPositions() const { return positions; }
    void SetPositions(const std::vector<FurniturePosition>& p);

private:
    uint32_t numPositions = 0;
    std::vector<FurniturePosition> positions;
};

} // namespace Vornik
