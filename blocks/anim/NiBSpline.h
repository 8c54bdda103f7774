// The B-spline interpolators and the data blocks they link. Nothing here
// evaluates a spline: the blocks carry their times, control floats and links.
#pragma once

#include "blocks/anim/NiInterpolator.h"
#include "core/Values.h"

#include <cstdint>
#include <vector>

namespace Vornik {

// Holds a counted list of byte pairs, which the point and transform interpolators below reach
// through their data links.
class NiBSplineData : public NiObject {
    VORNIK_BLOCK(NiBSplineData, NiObject)
private:
    uint32_t unknownInt = 0;
    uint32_t count = 0;
    std::vector<FixedArray<2, uint8_t>> unknownData;
};

class NiBSplineBasisData : public NiObject {
    VORNIK_BLOCK(NiBSplineBasisData, NiObject)
private:
    uint32_t unknownInt = 0;
};

// Common base of the spline interpolators below, which inherit the time range and its accessors.
class NiBSplineInterpolator : public NiInterpolator {
    VORNIK_BLOCK(NiBSplineInterpolator, NiInterpolator)
public:
    float GetStartTime() const { return startTime; }
    // Neither setter looks at the other time, so they can be called in any order; keeping start
    // and stop consistent is left to the caller.
    void SetStartTime(float t) { startTime = t; }
    float GetStopTime() const { return stopTime; }
    void SetStopTime(float t) { stopTime = t; }

private:
    float startTime = 0.0f;
    float stopTime = 0.0f;
};

// Its first two values after the times are the indices of its spline data
// and basis data, as its point and transform kin store them: links, which
// a write renumbers.
class NiBSplineCompFloatInterpolator : public NiBSplineInterpolator {
    VORNIK_BLOCK(NiBSplineCompFloatInterpolator, NiBSplineInterpolator)
public:
    BlockRef<NiBSplineData> GetData() const { return data; }
    void SetData(const BlockRef<NiBSplineData>& d) { data = d; }
    BlockRef<NiBSplineBasisData> GetBasisData() const { return basisData; }
    void SetBasisData(const BlockRef<NiBSplineBasisData>& d) { basisData = d; }

private:
    BlockRef<NiBSplineData> data;
    BlockRef<NiBSplineBasisData> basisData;
    FixedArray<4, float> unknownFloats;
};

class NiBSplineCompPoint3Interpolator : public NiBSplineInterpolator {
    VORNIK_BLOCK(NiBSplineCompPoint3Interpolator, NiBSplineInterpolator)
public:
    BlockRef<NiBSplineData> GetData() const { return data; }
    // Replaces the link only; the start and stop times stay as they were.
    void SetData(const BlockRef<NiBSplineData>& d) { data = d; }

private:
    BlockRef<NiBSplineData> data;
    // Stands where the transform interpolator has its basis data link, but is typed as the general
    // NiObject.
    BlockRef<NiObject> unknownLink;
    FixedArray<6, float> unknownFloats;
};

class NiBSplineCompTransformInterpolator : public NiBSplineInterpolator {
    VORNIK_BLOCK(NiBSplineCompTransformInterpolator, NiBSplineInterpolator)
public:
    BlockRef<NiBSplineData> GetData() const { return data; }
    void SetData(const BlockRef<NiBSplineData>& d) { data = d; }
    BlockRef<NiBSplineBasisData> GetBasisData() const { return basisData; }
    void SetBasisData(const BlockRef<NiBSplineBasisData>& d) { basisData = d; }

private:
    BlockRef<NiBSplineData> data;
    BlockRef<NiBSplineBasisData> basisData;
    FixedArray<17, float> unknown4;
};

} // namespace Vornik
