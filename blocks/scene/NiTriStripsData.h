// Vertex data whose triangles are given as strips of vertex indices.
#pragma once

#include "blocks/scene/NiTriBasedGeomData.h"

#include <cstdint>
#include <vector>

namespace Vornik {

class NiTriStripsData : public NiTriBasedGeomData {
    VORNIK_BLOCK(NiTriStripsData, NiTriBasedGeomData)
public:
    NiTriStripsData();
    ~NiTriStripsData() override;

    // The strips unrolled with alternating winding; the stored triangle
    // count is not consulted.
    std::vector<Triangle> GetTriangles() const override;

    int32_t GetStripCount() const { return static_cast<int32_t>(points.size()); }
    // The strip setters also set "Has Points", so that strips built here are
    // written in files from 10.1.0.0 too.
    void SetStripCount(int32_t count);
    std::vector<uint16_t> GetStrip(int32_t index) const;
    void SetStrip(int32_t index, const std::vector<uint16_t>& strip);
    // The sum of (length - 2) over strips of three points or more, in 16 bits.
    uint16_t CountStripTriangles() const;

private:
    void CheckStripIndex(int32_t index) const;
    void RefreshStripCounts();

    uint16_t numTriangles = 0;
    uint16_t numStrips = 0;
    std::vector<uint16_t> stripLengths;
    VBool hasPoints = false;
    std::vector<std::vector<uint16_t>> points;
};

} // namespace Vornik
