// The value interpolators: each holds a value of its type and links the
// keyed data with the keys (the look-at interpolator links further
// interpolators instead).
#pragma once

#include "blocks/anim/KeyedData.h"
#include "blocks/anim/NiInterpolator.h"
#include "blocks/anim/NiKeyframeData.h"
#include "core/Values.h"

#include <cstdint>
#include <string>

namespace Vornik {

// Pairs a held value with a reference to keyed data in each interpolator, the two being set
// independently: changing one leaves the other as it was. Nothing here evaluates keys or chooses
// between value and data; the classes only keep both for their callers. The look-at class is built
// differently, with a reference to a node, a whole transform and links to three further
// interpolators.
class NiNode;

class NiTransformInterpolator : public NiInterpolator {
    VORNIK_BLOCK(NiTransformInterpolator, NiInterpolator)
public:
    Float3 GetTranslation() const { return translation; }
    void SetTranslation(const Float3& t) { translation = t; }
    Quaternion GetRotation() const { return rotation; }
    void SetRotation(const Quaternion& r) { rotation = r; }
    float GetScale() const { return scale; }
    void SetScale(float s) { scale = s; }
    // Hands back a counted reference to the data block, not a copy of its keys, so a change made
    // through it shows for every other holder.
    BlockRef<NiTransformData> GetData() const { return data; }
    void SetData(const BlockRef<NiTransformData>& d) { data = d; }

private:
    Float3 translation;
    Quaternion rotation;
    // Starts at 0, not 1: an interpolator whose scale was never set or read reports a scale of 0.
    float scale = 0.0f;
    FixedArray<3, uint8_t> unknownBytes;
    BlockRef<NiTransformData> data;
};

class NiFloatInterpolator : public NiInterpolator {
    VORNIK_BLOCK(NiFloatInterpolator, NiInterpolator)
public:
    float GetFloatValue() const { return floatValue; }
    void SetFloatValue(float v) { floatValue = v; }
    BlockRef<NiFloatData> GetData() const { return data; }
    void SetData(const BlockRef<NiFloatData>& d) { data = d; }

private:
    float floatValue = 0.0f;
    BlockRef<NiFloatData> data;
};

class NiPoint3Interpolator : public NiInterpolator {
    VORNIK_BLOCK(NiPoint3Interpolator, NiInterpolator)
public:
    Float3 GetPoint3Value() const { return point3Value; }
    void SetPoint3Value(const Float3& v) { point3Value = v; }
    BlockRef<NiPosData> GetData() const { return data; }
    void SetData(const BlockRef<NiPosData>& d) { data = d; }

private:
    Float3 point3Value;
    BlockRef<NiPosData> data;
};

class NiBoolInterpolator : public NiInterpolator {
    VORNIK_BLOCK(NiBoolInterpolator, NiInterpolator)
public:
    bool GetBoolValue() const { return boolValue; }
    void SetBoolValue(bool v) { boolValue = v; }
    BlockRef<NiBoolData> GetData() const { return data; }
    void SetData(const BlockRef<NiBoolData>& d) { data = d; }

private:
    // VBool rather than bool because the stored width depends on the file version; the accessors
    // convert, so callers only see a plain bool.
    VBool boolValue = false;
    BlockRef<NiBoolData> data;
};

// Unlike NiBoolInterpolator, the value is one byte in every version.
class NiBoolTimelineInterpolator : public NiInterpolator {
    VORNIK_BLOCK(NiBoolTimelineInterpolator, NiInterpolator)
public:
    // Returns the raw byte without folding it to true or false: a held 2 comes back as 2.
    uint8_t GetBoolValue() const { return boolValue; }
    void SetBoolValue(uint8_t v) { boolValue = v; }
    BlockRef<NiBoolData> GetData() const { return data; }
    void SetData(const BlockRef<NiBoolData>& d) { data = d; }

private:
    uint8_t boolValue = 0;
    // The same data type that NiBoolInterpolator links, so one block of keys can serve either
    // class.
    BlockRef<NiBoolData> data;
};

class NiLookAtInterpolator : public NiInterpolator {
    VORNIK_BLOCK(NiLookAtInterpolator, NiInterpolator)
public:
    // Defined out of line, as NiNode is an incomplete type in this header and the class holds a
    // counted reference to one.
    NiLookAtInterpolator();
    ~NiLookAtInterpolator() override;

    BlockRef<NiNode> GetLookAt() const;
    void SetLookAt(const BlockRef<NiNode>& n);
    Float3 GetTranslation() const { return translation; }
    void SetTranslation(const Float3& t) { translation = t; }
    Quaternion GetRotation() const { return rotation; }
    void SetRotation(const Quaternion& r) { rotation = r; }
    float GetScale() const { return scale; }
    void SetScale(float s) { scale = s; }

private:
    uint16_t unknownShort = 0;
    BlockRef<NiNode> lookAt;
    std::string lookAtName;
    float unknownFloat = 0.0f;
    Float3 translation;
    Quaternion rotation;
    float scale = 0.0f;
    // Each link leads to an interpolator with its own value and data, the first a Float3 and the
    // other two a float.
    BlockRef<NiPoint3Interpolator> unknownLink1;
    BlockRef<NiFloatInterpolator> unknownLink2;
    BlockRef<NiFloatInterpolator> unknownLink3;
};

} // namespace Vornik
