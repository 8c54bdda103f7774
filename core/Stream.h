// Byte streams over memory and the primitive and field layers of the value
// encoding. A file is read whole into a buffer that a cursor walks, so every
// read knows how many bytes are left: a short read is an error, never a
// silent zero, and a count can be checked against the bytes that could hold it.
#pragma once

#include "core/Values.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace Vornik {

using FileVersion = uint32_t;
using UserVersion = uint32_t;

// w.x.y.z as the one number files and field conditions compare.
constexpr FileVersion V(unsigned w, unsigned x, unsigned y, unsigned z) {
    return (FileVersion(w) << 24) | (FileVersion(x) << 16) | (FileVersion(y) << 8) | FileVersion(z);
}
// The version as its four dotted numbers, for messages.
std::string VersionText(FileVersion v);

// The most bytes the library reads of any input: 4 GiB - 1, the largest size
// the format's 32-bit counts and offsets can describe.
inline constexpr uint64_t kMaxInputBytes = 0xFFFFFFFFu;

class InStream {
public:
    InStream() = default;
    // Owns the bytes.
    explicit InStream(std::string bytes);
    // Reads a whole file: a regular file with one read into a buffer of its
    // size, anything else that can be read (a pipe, a FIFO, a device) as a
    // stream until it ends. Raises std::runtime_error for a file that cannot
    // be opened, a directory or a socket, a stream whose first line cannot be
    // the header line of a NIF or KFM file (as soon as that shows), and an
    // input of more than `limit` bytes.
    static InStream FromFile(const std::string& path, uint64_t limit = kMaxInputBytes);
    // The same, but a file that cannot be opened gives an empty stream;
    // `opened`, when given, tells the two apart.
    static InStream FromFileOrEmpty(const std::string& path, bool* opened = nullptr);
    // At most the first `n` bytes of a file, with no check of what they are;
    // empty for a path that FromFile cannot open or refuses before reading.
    static InStream FromFileStart(const std::string& path, size_t n);

    InStream(InStream&& other) noexcept { *this = std::move(other); }
    InStream& operator=(InStream&& other) noexcept;
    ~InStream() { GiveBack(); }
    InStream(const InStream&) = delete;
    InStream& operator=(const InStream&) = delete;

    size_t Tell() const { return pos_; }
    size_t Size() const { return size_; }
    size_t Remaining() const { return size_ - pos_; }
    bool AtEnd() const { return pos_ >= size_; }
    void Seek(size_t pos);
    void Skip(size_t n);
    // Copies n bytes out; raises the short-read error when fewer are left.
    void ReadBytes(void* out, size_t n) {
        if (n > Remaining()) ShortRead(n);
        if (n) std::memcpy(out, data_ + pos_, n);
        pos_ += n;
    }
    // The next n bytes, which the caller copies out before the stream goes;
    // raises the short-read error when fewer are left.
    const char* Take(size_t n) {
        if (n > Remaining()) ShortRead(n);
        const char* p = data_ + pos_;
        pos_ += n;
        return p;
    }
    std::string_view Bytes() const { return std::string_view(data_, size_); }

    // Refuses a count whose elements could not fit in the bytes left.
    void CheckCount(uint64_t count, size_t minElementSize, const char* what = nullptr) const {
        if (minElementSize == 0) minElementSize = 1;
        if (count > Remaining() / minElementSize) BadCount(count, what);
    }
    // The same for elements that take `memoryEach` bytes of memory once
    // read. Elements that may take no bytes in the file are bounded by
    // nothing the file holds: all of them together, over the whole stream,
    // may take kEmptyAllowance bytes plus four per byte of the stream.
    void CheckElements(uint64_t count, uint64_t minElementSize, uint64_t memoryEach,
                       const char* what = nullptr) {
        if (minElementSize > 0)
            CheckCount(count, static_cast<size_t>(minElementSize), what);
        else
            CheckEmptyElements(count, memoryEach, what);
    }
    static constexpr uint64_t kEmptyAllowance = 64 * 1024;

    // A strict read takes every flag that announces data as gating it, as
    // other readers do, where the ordinary read takes such data whatever the
    // flag holds (no real file holds one without the other). It judges
    // whether a written file reads the same in those readers.
    void SetStrict(bool strict) { strict_ = strict; }
    bool Strict() const { return strict_; }

private:
    struct LoadRequest;
    static InStream Load(const std::string& path, const LoadRequest& request);
    [[noreturn]] void ShortRead(size_t n) const;
    [[noreturn]] void BadCount(uint64_t count, const char* what) const;
    void CheckEmptyElements(uint64_t count, uint64_t memoryEach, const char* what);
    void GiveBack();
    // The bytes are held by one of the two owners; a file buffer may be
    // larger than the file.
    std::string text_;
    std::unique_ptr<char[]> file_;
    size_t fileCapacity_ = 0;
    const char* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    uint64_t emptyMemory_ = 0;
    bool strict_ = false;
};

class OutStream {
public:
    void WriteBytes(const void* in, size_t n) { data_.append(static_cast<const char*>(in), n); }
    size_t Tell() const { return data_.size(); }
    const std::string& str() const { return data_; }
    std::string Take() { return std::move(data_); }

private:
    std::string data_;
};

// Primitive layer. The host is little-endian, as the format.
namespace detail {
template <class T> inline T GetRaw(InStream& in) {
    T v;
    in.ReadBytes(&v, sizeof v);
    return v;
}
} // namespace detail
inline int32_t GetInt32(InStream& in) { return detail::GetRaw<int32_t>(in); }
inline uint32_t GetUInt32(InStream& in) { return detail::GetRaw<uint32_t>(in); }
inline uint16_t GetUInt16(InStream& in) { return detail::GetRaw<uint16_t>(in); }
inline int16_t GetInt16(InStream& in) { return detail::GetRaw<int16_t>(in); }
inline uint8_t GetByte(InStream& in) { return detail::GetRaw<uint8_t>(in); }
// Floats move as their 32-bit patterns, never as float values: on 32-bit x86
// a float passed or returned by value may go through the x87 unit, which
// turns a signalling NaN quiet, and real files hold such values.
inline void GetFloat(InStream& in, float& v) { in.ReadBytes(&v, sizeof v); }
std::string GetString(InStream& in);
bool GetBool(InStream& in, FileVersion version);

inline void PutInt32(int32_t value, OutStream& out) { out.WriteBytes(&value, sizeof value); }
inline void PutUInt32(uint32_t value, OutStream& out) { out.WriteBytes(&value, sizeof value); }
inline void PutUInt16(uint16_t value, OutStream& out) { out.WriteBytes(&value, sizeof value); }
inline void PutInt16(int16_t value, OutStream& out) { out.WriteBytes(&value, sizeof value); }
inline void PutByte(uint8_t value, OutStream& out) { out.WriteBytes(&value, sizeof value); }
inline void PutFloat(const float& value, OutStream& out) { out.WriteBytes(&value, sizeof value); }
void PutString(const std::string& text, OutStream& out);
void PutBool(bool value, OutStream& out, FileVersion version);

// The versioned bool of the block layouts as a member: it reads and tests as
// a bool, and keeps the exact value a file stored, so that a block read and
// written again gives the file's own bytes (old exporters left stray bits in
// the four-byte form, and some write 2 in the one-byte form).
class VBool {
public:
    VBool() = default;
    VBool(bool b) : raw_(b ? 1 : 0) {}
    VBool& operator=(bool b) {
        raw_ = b ? 1 : 0;
        return *this;
    }
    operator bool() const { return raw_ != 0; }
    uint32_t Raw() const { return raw_; }

    void Read(InStream& in, FileVersion version) {
        raw_ = version <= 0x04010001 ? GetUInt32(in) : GetByte(in);
    }
    // A stored value too wide for the one-byte form is written as 1.
    void Write(OutStream& out, FileVersion version) const;

private:
    uint32_t raw_ = 0;
};

// Field layer: one shape for every field type, so block bodies read alike.
// Records of floats or shorts whose memory layout is their file layout move
// as one block of bytes; matrices are stored column by column. Where the
// record's bytes are not all there, it is read value by value, so that the
// short read fails at the first value missing, as it always has.
namespace detail {
template <class T, class Part = T> inline void ReadPlain(T& v, InStream& in) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(Part) == 0);
    if (sizeof v <= in.Remaining() || sizeof(Part) == sizeof v) {
        in.ReadBytes(&v, sizeof v);
        return;
    }
    char* bytes = reinterpret_cast<char*>(&v);
    for (size_t at = 0; at < sizeof v; at += sizeof(Part)) in.ReadBytes(bytes + at, sizeof(Part));
}
template <class T> inline void WritePlain(const T& v, OutStream& out) {
    static_assert(std::is_trivially_copyable_v<T>);
    out.WriteBytes(&v, sizeof v);
}
template <int N> inline void ReadMatrix(float (&m)[N][N], InStream& in) {
    if (N * N * sizeof(float) > in.Remaining()) {
        for (int j = 0; j < N; ++j)
            for (int i = 0; i < N; ++i) in.ReadBytes(&m[i][j], sizeof(float));
        return;
    }
    const char* p = in.Take(N * N * sizeof(float));
    for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i) std::memcpy(&m[i][j], p + sizeof(float) * (j * N + i), sizeof(float));
}
template <int N> inline void WriteMatrix(const float (&m)[N][N], OutStream& out) {
    char bytes[N * N * sizeof(float)];
    for (int j = 0; j < N; ++j)
        for (int i = 0; i < N; ++i) std::memcpy(bytes + sizeof(float) * (j * N + i), &m[i][j], sizeof(float));
    out.WriteBytes(bytes, sizeof bytes);
}
} // namespace detail
static_assert(sizeof(UVCoord) == 8 && sizeof(Triangle) == 6 && sizeof(Float3) == 12 &&
                  sizeof(Float4) == 16 && sizeof(ColorRGB) == 12 && sizeof(ColorRGBA) == 16 &&
                  sizeof(Quaternion) == 16,
              "value records are packed as the file stores them");

inline void ReadInt32(int32_t& v, InStream& in, FileVersion) { detail::ReadPlain(v, in); }
inline void ReadUInt32(uint32_t& v, InStream& in, FileVersion) { detail::ReadPlain(v, in); }
inline void ReadUInt16(uint16_t& v, InStream& in, FileVersion) { detail::ReadPlain(v, in); }
inline void ReadInt16(int16_t& v, InStream& in, FileVersion) { detail::ReadPlain(v, in); }
inline void ReadByte(uint8_t& v, InStream& in, FileVersion) { detail::ReadPlain(v, in); }
void ReadBool(bool& v, InStream& in, FileVersion ver);
inline void ReadFloat(float& v, InStream& in, FileVersion) { detail::ReadPlain(v, in); }
void ReadString(std::string& v, InStream& in, FileVersion ver);
void ReadShortString(std::string& v, InStream& in, FileVersion ver);
inline void ReadUVCoord(UVCoord& v, InStream& in, FileVersion) { detail::ReadPlain<UVCoord, float>(v, in); }
inline void ReadTriangle(Triangle& v, InStream& in, FileVersion) { detail::ReadPlain<Triangle, uint16_t>(v, in); }
inline void ReadFloat3(Float3& v, InStream& in, FileVersion) { detail::ReadPlain<Float3, float>(v, in); }
inline void ReadFloat4(Float4& v, InStream& in, FileVersion) { detail::ReadPlain<Float4, float>(v, in); }
inline void ReadMat22(Mat22& v, InStream& in, FileVersion) { detail::ReadMatrix<2>(v.m, in); }
inline void ReadMat33(Mat33& v, InStream& in, FileVersion) { detail::ReadMatrix<3>(v.m, in); }
inline void ReadMat44(Mat44& v, InStream& in, FileVersion) { detail::ReadMatrix<4>(v.m, in); }
inline void ReadColorRGB(ColorRGB& v, InStream& in, FileVersion) { detail::ReadPlain<ColorRGB, float>(v, in); }
inline void ReadColorRGBA(ColorRGBA& v, InStream& in, FileVersion) { detail::ReadPlain<ColorRGBA, float>(v, in); }
inline void ReadQuaternion(Quaternion& v, InStream& in, FileVersion) { detail::ReadPlain<Quaternion, float>(v, in); }

inline void WriteInt32(int32_t v, OutStream& out, FileVersion) { PutInt32(v, out); }
inline void WriteUInt32(uint32_t v, OutStream& out, FileVersion) { PutUInt32(v, out); }
inline void WriteUInt16(uint16_t v, OutStream& out, FileVersion) { PutUInt16(v, out); }
inline void WriteInt16(int16_t v, OutStream& out, FileVersion) { PutInt16(v, out); }
inline void WriteByte(uint8_t v, OutStream& out, FileVersion) { PutByte(v, out); }
void WriteBool(bool v, OutStream& out, FileVersion ver);
inline void WriteFloat(const float& v, OutStream& out, FileVersion) { PutFloat(v, out); }
void WriteString(const std::string& v, OutStream& out, FileVersion ver);
void WriteShortString(const std::string& v, OutStream& out, FileVersion ver);
inline void WriteUVCoord(const UVCoord& v, OutStream& out, FileVersion) { detail::WritePlain(v, out); }
inline void WriteTriangle(const Triangle& v, OutStream& out, FileVersion) { detail::WritePlain(v, out); }
inline void WriteFloat3(const Float3& v, OutStream& out, FileVersion) { detail::WritePlain(v, out); }
inline void WriteFloat4(const Float4& v, OutStream& out, FileVersion) { detail::WritePlain(v, out); }
inline void WriteMat22(const Mat22& v, OutStream& out, FileVersion) { detail::WriteMatrix<2>(v.m, out); }
inline void WriteMat33(const Mat33& v, OutStream& out, FileVersion) { detail::WriteMatrix<3>(v.m, out); }
inline void WriteMat44(const Mat44& v, OutStream& out, FileVersion) { detail::WriteMatrix<4>(v.m, out); }
inline void WriteColorRGB(const ColorRGB& v, OutStream& out, FileVersion) { detail::WritePlain(v, out); }
inline void WriteColorRGBA(const ColorRGBA& v, OutStream& out, FileVersion) { detail::WritePlain(v, out); }
inline void WriteQuaternion(const Quaternion& v, OutStream& out, FileVersion) { detail::WritePlain(v, out); }

// Listing helpers.
std::ostream& PrintByte(std::ostream& os, uint8_t value);
std::ostream& PrintShortString(std::ostream& os, const std::string& text);
std::string HexDump(const uint8_t* bytes, size_t count);

// Distance from the current position to the next length-prefixed block type
// name, or to eight bytes before the end; the position is left unchanged.
int32_t FindNextBlockName(InStream& in);

} // namespace Vornik
