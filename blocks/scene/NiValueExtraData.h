// The extra-data classes that carry one value each.
#pragma once

#include "blocks/scene/NiExtraData.h"
#include "core/Values.h"

#include <string>

namespace Vornik {

class NiStringExtraData : public NiExtraData {
    VORNIK_BLOCK(NiStringExtraData, NiExtraData)
public:
    std::string GetData() const { return stringData; }
    // Also sets "Bytes Remaining".
    void SetData(const std::string& s) {
        stringData = s;
        // An empty string already takes 4 bytes in a file, so the count is the text plus 4: "abc"
        // gives 3 + 4 = 7.
        bytesRemaining = static_cast<uint32_t>(s.size() + 4);
    }

private:
    void PostRead(FileVersion version, UserVersion user);
    uint32_t bytesRemaining = 0;
    // Whether a file gave "Bytes Remaining". Real files hold other values
    // than the string's size there (0 most often), and a block is written
    // back with what it read; one that no file gave it holds the size.
    bool bytesRemainingRead = false;
    std::string stringData;
};

class NiBooleanExtraData : public NiExtraData {
    VORNIK_BLOCK(NiBooleanExtraData, NiExtraData)
public:
    // Any nonzero byte is true: a byte of 2 read from a file gives true here and is written back
    // as 2, until SetData replaces it with 0 or 1.
    bool GetData() const { return booleanData != 0; }
    void SetData(bool b) { booleanData = b ? 1 : 0; }

private:
    // One byte at every version, kept as read.
    uint8_t booleanData = 0;
};

class NiIntegerExtraData : public NiExtraData {
    VORNIK_BLOCK(NiIntegerExtraData, NiExtraData)
public:
    uint32_t GetData() const { return integerData; }
    void SetData(uint32_t v) { integerData = v; }

private:
    uint32_t integerData = 0;
};

class NiFloatExtraData : public NiExtraData {
    VORNIK_BLOCK(NiFloatExtraData, NiExtraData)
public:
    float GetData() const { return floatData; }
    void SetData(float v) { floatData = v; }

private:
    float floatData = 0.0f;
};

class NiColorExtraData : public NiExtraData {
    VORNIK_BLOCK(NiColorExtraData, NiExtraData)
public:
    ColorRGBA GetData() const { return data; }
    void SetData(const ColorRGBA& c) { data = c; }

private:
    ColorRGBA data;
};

class NiVectorExtraData : public NiExtraData {
    VORNIK_BLOCK(NiVectorExtraData, NiExtraData)
public:
    Float3 GetData() const { return vectorData; }
    void SetData(const Float3& v) { vectorData = v; }

private:
    Float3 vectorData;
    // No accessor here reaches this value. It is kept so that a write gives back what was read.
    float unknownFloat = 0.0f;
};

// The flags are handled as one 32-bit word. SetFlags replaces all of it, so to change one bit,
// take GetFlags, alter that bit and pass the result back.
class BSXFlags : public NiExtraData {
    VORNIK_BLOCK(BSXFlags, NiExtraData)
public:
    uint32_t GetFlags() const { return flags; }
    void SetFlags(uint32_t f) { flags = f; }

private:
    uint32_t flags = 0;
};

} // namespace Vornik
