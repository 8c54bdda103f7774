// Plain value types of the format: positions, colours, texture coordinates,
// triangles, rotations and transforms. Operations and printers are
// declared below the storage; their definitions live in Values.cpp.
//
// Precision: every operation evaluates its formula in double precision and
// rounds to float32 where it stores a value, except the Mat44 product, whose
// running sum is a float32 rounded after each term. Square roots, arc tangents
// and arc sines take float32 arguments and round their results to float32.
//
// Transform convention: points are row vectors multiplied on the left
// (p' = p * M), the translation is row 3, column 3 is (0, 0, 0, 1), and a
// transform is diag(s, s, s, 1) * [R 0; T 1]; world = local * parent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

namespace Vornik {

struct Mat33;
struct Quaternion;

struct Float3 {
    float x = 0, y = 0, z = 0;
    Float3() = default;
    Float3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    // sqrt(x^2 + y^2 + z^2).
    float Magnitude() const;
    // (x/l, y/l, z/l) with l = Magnitude(); no test for l = 0 (gives NaN).
    Float3 Normalized() const;

    Float3 operator+(const Float3& b) const;
    Float3 operator-(const Float3& b) const;
    Float3& operator+=(const Float3& b);
    Float3& operator-=(const Float3& b);
    Float3 operator*(float s) const;
    Float3 operator/(float s) const;
    Float3& operator*=(float s);
    Float3& operator/=(float s);
    // Exact component comparison, no tolerance.
    bool operator==(const Float3& b) const;

    float Dot(const Float3& b) const;
    Float3 Cross(const Float3& b) const;
};

struct Float4 {
    float x = 0, y = 0, z = 0, w = 0;
};

struct UVCoord {
    float u = 0, v = 0;
};

struct ColorRGB {
    float r = 0, g = 0, b = 0;
};

struct ColorRGBA {
    float r = 0, g = 0, b = 0, a = 0;
};

// Indices are kept unsigned: meshes with more than 32767 vertices exist.
struct Triangle {
    uint16_t index0 = 0, index1 = 0, index2 = 0;
    Triangle() = default;
    Triangle(uint16_t a, uint16_t b, uint16_t c) : index0(a), index1(b), index2(c) {}
};

// A default quaternion is all zeros, not the identity rotation.
struct Quaternion {
    float w = 0, x = 0, y = 0, z = 0;

    // The rotation matrix (no normalisation); the transpose of what
    // Mat33::AsQuaternion reads.
    Mat33 AsMatrix() const;
    // (yaw, pitch, roll) in radians, in the result's x, y, z.
    Float3 AsEulerYawPitchRoll() const;
};

struct Mat22 {
    float m[2][2];
    constexpr Mat22() : Mat22(1, 0, 0, 1) {}
    constexpr Mat22(float m00, float m01, float m10, float m11) : m{{m00, m01}, {m10, m11}} {}
    float* Row(int i) { return m[i]; }
    const float* Row(int i) const { return m[i]; }
};

struct Mat33 {
    float m[3][3];
    constexpr Mat33() : Mat33(1, 0, 0, 0, 1, 0, 0, 0, 1) {}
    constexpr Mat33(float m00, float m01, float m02, float m10, float m11, float m12, float m20,
                    float m21, float m22)
        : m{{m00, m01, m02}, {m10, m11, m12}, {m20, m21, m22}} {}
    float* Row(int i) { return m[i]; }
    const float* Row(int i) const { return m[i]; }

    float Determinant() const;
    // Element (i, j) = sum over k of m[i][k] * b[k][j], the sum rounded once.
    Mat33 operator*(const Mat33& b) const;
    // The rotation as a quaternion (w, x, y, z), not normalised.
    Quaternion AsQuaternion() const;
};

struct Mat44 {
    float m[4][4];
    constexpr Mat44() : Mat44(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1) {}
    constexpr Mat44(float m00, float m01, float m02, float m03, float m10, float m11, float m12,
                    float m13, float m20, float m21, float m22, float m23, float m30, float m31,
                    float m32, float m33)
        : m{{m00, m01, m02, m03},
            {m10, m11, m12, m13},
            {m20, m21, m22, m23},
            {m30, m31, m32, m33}} {}
    // S * RT: scale first, then rotate, then translate.
    Mat44(const Float3& translation, const Mat33& rotation, float scale);
    float* Row(int i) { return m[i]; }
    const float* Row(int i) const { return m[i]; }

    Float3 GetTranslation() const;
    // Upper-left 3x3 with each row divided by its length.
    Mat33 GetRotation() const;
    // Lengths of rows 0, 1 and 2 of the upper-left 3x3.
    Float3 GetScale() const;
    void Decompose(Float3& translation, Mat33& rotation, float& scale) const;

    // this * b; the running sum is a float32 rounded after each term.
    Mat44 operator*(const Mat44& b) const;
    Mat44& operator*=(const Mat44& b);
    Mat44 operator*(float s) const;
    Mat44& operator*=(float s);
    // The point p as a row vector, translation added, column 3 unused.
    Float3 operator*(const Float3& p) const;
    Mat44 operator+(const Mat44& b) const;
    Mat44& operator+=(const Mat44& b);
    bool operator==(const Mat44& b) const;

    Mat33 Submatrix(int skipRow, int skipColumn) const;
    float Cofactor(int i, int j) const;
    float Determinant() const;
    // Adjugate over determinant; a zero determinant is not tested.
    Mat44 Inverse() const;
};

// Constant-initialised: no global built in another translation unit can ever
// see them unbuilt.
inline constexpr Mat44 IdentityMat44(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
inline constexpr Mat33 IdentityMat33(1, 0, 0, 0, 1, 0, 0, 0, 1);
inline constexpr Mat22 IdentityMat22(1, 0, 0, 1);

// Inline array of exactly N elements, zero when built, copied element by
// element, with unchecked element access.
template <std::size_t N, class T> struct FixedArray {
    using value_type = T;
    T data[N]{};
    static constexpr std::size_t size() { return N; }
    T* begin() { return data; }
    T* end() { return data + N; }
    const T* begin() const { return data; }
    const T* end() const { return data + N; }
    T& operator[](std::size_t i) { return data[i]; }
    const T& operator[](std::size_t i) const { return data[i]; }
};

// Text forms used by the block listings. Every number is written with the
// stream's field width set to 6; no printer writes a line end after its value.
// Matrices begin each row with a line end (with flush).
std::ostream& PrintUVCoord(std::ostream& os, const UVCoord& v);
std::ostream& PrintTriangle(std::ostream& os, const Triangle& t);
std::ostream& PrintFloat3(std::ostream& os, const Float3& v);
std::ostream& PrintFloat4(std::ostream& os, const Float4& v);
std::ostream& PrintColorRGB(std::ostream& os, const ColorRGB& c);
std::ostream& PrintColorRGBA(std::ostream& os, const ColorRGBA& c);
std::ostream& PrintQuaternion(std::ostream& os, const Quaternion& q);
std::ostream& PrintMat22(std::ostream& os, const Mat22& m);
std::ostream& PrintMat33(std::ostream& os, const Mat33& m);
std::ostream& PrintMat44(std::ostream& os, const Mat44& m);

std::ostream& operator<<(std::ostream& os, const UVCoord& v);
std::ostream& operator<<(std::ostream& os, const Triangle& t);
std::ostream& operator<<(std::ostream& os, const Float3& v);
std::ostream& operator<<(std::ostream& os, const Float4& v);
std::ostream& operator<<(std::ostream& os, const ColorRGB& c);
std::ostream& operator<<(std::ostream& os, const ColorRGBA& c);
std::ostream& operator<<(std::ostream& os, const Quaternion& q);
std::ostream& operator<<(std::ostream& os, const Mat22& m);
std::ostream& operator<<(std::ostream& os, const Mat33& m);
std::ostream& operator<<(std::ostream& os, const Mat44& m);

// The same texts appended to a string, as a stream in its first state (the
// classic locale, precision 6, no width) gives them: the listing builds its
// lines so, since a stream insertion per number costs more than the number.
void AppendText(std::string& out, float v);
void AppendText(std::string& out, const UVCoord& v);
void AppendText(std::string& out, const Triangle& t);
void AppendText(std::string& out, const Float3& v);
void AppendText(std::string& out, const Float4& v);
void AppendText(std::string& out, const ColorRGB& c);
void AppendText(std::string& out, const ColorRGBA& c);
void AppendText(std::string& out, const Quaternion& q);
void AppendText(std::string& out, const Mat22& m);
void AppendText(std::string& out, const Mat33& m);
void AppendText(std::string& out, const Mat44& m);
void AppendText(std::string& out, uint64_t v);
void AppendText(std::string& out, int64_t v);

} // namespace Vornik
