// Animation keys and key tracks: the per-key forms of every value type and
// key type, and the listing of one key.
#pragma once

#include "core/Enums.h"
#include "core/Stream.h"
#include "core/Values.h"

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

namespace Vornik {

template <class T> struct AnimKey {
    float time = 0;
    T data{};
    T forwardTangent{};
    T backwardTangent{};
    float tension = 0;
    float bias = 0;
    float continuity = 0;
};

// A copy of keys whose floats keep their bit patterns. Keys of plain values
// are copied as bytes already; a key holding a string is copied member by
// member, and on 32-bit x86 a float copied as a value may pass through the
// x87 unit, which turns a signalling NaN quiet.
template <class T> std::vector<AnimKey<T>> CopyKeys(const std::vector<AnimKey<T>>& keys) {
    std::vector<AnimKey<T>> copy = keys;
    if constexpr (!std::is_trivially_copyable_v<AnimKey<T>>)
        for (size_t i = 0; i < keys.size(); ++i) {
            std::memcpy(&copy[i].time, &keys[i].time, sizeof(float));
            std::memcpy(&copy[i].tension, &keys[i].tension, sizeof(float));
            std::memcpy(&copy[i].bias, &keys[i].bias, sizeof(float));
            std::memcpy(&copy[i].continuity, &keys[i].continuity, sizeof(float));
        }
    return copy;
}

template <class T> struct KeyTrack {
    uint32_t numKeys = 0;
    KeyType keyType = static_cast<KeyType>(0);
    std::vector<AnimKey<T>> keys;
};

namespace keydetail {
inline void ReadValue(uint8_t& v, InStream& in) { v = GetByte(in); }
inline void ReadValue(float& v, InStream& in) { GetFloat(in, v); }
inline void ReadValue(Float3& v, InStream& in) { ReadFloat3(v, in, 0); }
inline void ReadValue(ColorRGBA& v, InStream& in) { ReadColorRGBA(v, in, 0); }
inline void ReadValue(Quaternion& v, InStream& in) { ReadQuaternion(v, in, 0); }
inline void ReadValue(std::string& v, InStream& in) { v = GetString(in); }
inline void WriteValue(uint8_t v, OutStream& out) { PutByte(v, out); }
inline void WriteValue(const float& v, OutStream& out) { PutFloat(v, out); }
inline void WriteValue(const Float3& v, OutStream& out) { WriteFloat3(v, out, 0); }
inline void WriteValue(const ColorRGBA& v, OutStream& out) { WriteColorRGBA(v, out, 0); }
inline void WriteValue(const Quaternion& v, OutStream& out) { WriteQuaternion(v, out, 0); }
inline void WriteValue(const std::string& v, OutStream& out) { PutString(v, out); }
inline void PrintValue(std::ostream& os, uint8_t v) { os << unsigned(v); }
inline void PrintValue(std::ostream& os, float v) { os << v; }
inline void PrintValue(std::ostream& os, const std::string& v) { os << v; }
template <class T> void PrintValue(std::ostream& os, const T& v) { os << v; }

// Any key type but 2 and 3 is read and written as a linear key.
inline int KeyForm(KeyType t) {
    const auto v = static_cast<int32_t>(t);
    return (v == 2 || v == 3) ? v : 1;
}
template <class T> constexpr size_t MinValueSize() {
    if constexpr (std::is_same_v<T, uint8_t>) return 1;
    else if constexpr (std::is_same_v<T, std::string>) return 4;
    else return sizeof(T);
}
} // namespace keydetail

// The smallest a key of T can be in a file (a linear key).
template <class T> constexpr size_t MinKeySize() { return 4 + keydetail::MinValueSize<T>(); }

// A key of plain values whose bytes are all there is copied out of the
// buffer at once; otherwise value by value, which fails where it always has.
template <class T> void ReadKey(AnimKey<T>& key, InStream& in, FileVersion, KeyType type) {
    using namespace keydetail;
    const int form = KeyForm(type);
    if constexpr (std::is_trivially_copyable_v<T>) {
        static_assert(std::is_same_v<T, uint8_t> || std::is_same_v<T, float> ||
                          std::is_same_v<T, Float3> || std::is_same_v<T, ColorRGBA> ||
                          std::is_same_v<T, Quaternion>,
                      "a key value whose file form is its memory form");
        constexpr size_t value = sizeof(T);
        const bool tangents = form == 2 && !std::is_same_v<T, Quaternion>;
        const size_t size = 4 + value + (tangents ? 2 * value : form == 3 ? 12 : 0);
        if (size <= in.Remaining()) {
            const char* p = in.Take(size);
            std::memcpy(&key.time, p, 4);
            std::memcpy(&key.data, p + 4, value);
            if (tangents) {
                std::memcpy(&key.forwardTangent, p + 4 + value, value);
                std::memcpy(&key.backwardTangent, p + 4 + 2 * value, value);
            } else if (form == 3) {
                std::memcpy(&key.tension, p + 4 + value, 4);
                std::memcpy(&key.bias, p + 8 + value, 4);
                std::memcpy(&key.continuity, p + 12 + value, 4);
            }
            return;
        }
    }
    GetFloat(in, key.time);
    ReadValue(key.data, in);
    if (form == 2) {
        if constexpr (!std::is_same_v<T, Quaternion>) {
            ReadValue(key.forwardTangent, in);
            ReadValue(key.backwardTangent, in);
        }
    } else if (form == 3) {
        GetFloat(in, key.tension);
        GetFloat(in, key.bias);
        GetFloat(in, key.continuity);
    }
}

template <class T> void WriteKey(const AnimKey<T>& key, OutStream& out, FileVersion, KeyType type) {
    using namespace keydetail;
    PutFloat(key.time, out);
    WriteValue(key.data, out);
    const int form = KeyForm(type);
    if (form == 2) {
        if constexpr (!std::is_same_v<T, Quaternion>) {
            WriteValue(key.forwardTangent, out);
            WriteValue(key.backwardTangent, out);
        }
    } else if (form == 3) {
        PutFloat(key.tension, out);
        PutFloat(key.bias, out);
        PutFloat(key.continuity, out);
    }
}

namespace keydetail {
inline void AppendValue(std::string& out, uint8_t v) { AppendText(out, static_cast<uint64_t>(v)); }
inline void AppendValue(std::string& out, const std::string& v) { out += v; }
template <class T> void AppendValue(std::string& out, const T& v) { AppendText(out, v); }

struct KeyStreamSink {
    std::ostream& os;
    void Text(const char* t) { os << t; }
    void Num(float v) { os << v; }
    template <class T> void Value(const T& v) { PrintValue(os, v); }
    void End() { os << std::endl; }
};
struct KeyStringSink {
    std::string& out;
    void Text(const char* t) { out += t; }
    void Num(float v) { AppendText(out, v); }
    template <class T> void Value(const T& v) { AppendValue(out, v); }
    void End() { out += '\n'; }
};

// Six lines; tension is never listed.
template <class S, class T> void EmitKey(S& s, const AnimKey<T>& key) {
    s.Text("Time:  ");
    s.Num(key.time);
    s.End();
    s.Text("Data:  ");
    s.Value(key.data);
    s.End();
    s.Text("Forward Tangent:  ");
    s.Value(key.forwardTangent);
    s.End();
    s.Text("Backward Tangent:  ");
    s.Value(key.backwardTangent);
    s.End();
    s.Text("Bias:  ");
    s.Num(key.bias);
    s.End();
    s.Text("Continuity:  ");
    s.Num(key.continuity);
    s.End();
}
} // namespace keydetail

template <class T> std::ostream& PrintKey(std::ostream& os, const AnimKey<T>& key) {
    keydetail::KeyStreamSink sink{os};
    keydetail::EmitKey(sink, key);
    return os;
}

// The same lines appended to a string, as a stream in its first state gives them.
template <class T> void AppendKeyText(std::string& out, const AnimKey<T>& key) {
    keydetail::KeyStringSink sink{out};
    keydetail::EmitKey(sink, key);
}

} // namespace Vornik
