// Host geometry values. Points are row vectors multiplied on the left
// (p' = p * M) and the translation is row 3, as in the format library, so a
// transform read from a file means the same here. A quaternion (x, y, z, w)
// and its matrix follow the library's convention: MakeMatrix gives the
// matrix the library's AsQuaternion reads, and Quat(Matrix3) runs that same
// formula, so the two are inverse to each other (up to the sign of q).
#pragma once

#include "host/types.h"

class Matrix3;
class AngAxis;

class Point3 {
public:
    float x = 0, y = 0, z = 0;
    constexpr Point3() = default;
    constexpr Point3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    float& operator[](int i);
    const float& operator[](int i) const;
    Point3 operator-() const { return Point3(-x, -y, -z); }
    Point3 operator+(const Point3& b) const { return Point3(x + b.x, y + b.y, z + b.z); }
    Point3 operator-(const Point3& b) const { return Point3(x - b.x, y - b.y, z - b.z); }
    Point3 operator*(float s) const { return Point3(x * s, y * s, z * s); }
    Point3 operator/(float s) const { return Point3(x / s, y / s, z / s); }
    Point3& operator+=(const Point3& b) { return *this = *this + b; }
    Point3& operator-=(const Point3& b) { return *this = *this - b; }
    Point3& operator*=(float s) { return *this = *this * s; }
    Point3& operator/=(float s) { return *this = *this / s; }
    bool operator==(const Point3& b) const { return x == b.x && y == b.y && z == b.z; }
    bool operator!=(const Point3& b) const { return !(*this == b); }
    float Length() const;
    float LengthSquared() const { return x * x + y * y + z * z; }
    // A zero vector stays zero.
    Point3 Normalize() const;
};
inline Point3 operator*(float s, const Point3& p) { return p * s; }
float Length(const Point3& p);
float DotProd(const Point3& a, const Point3& b);
Point3 CrossProd(const Point3& a, const Point3& b);
Point3 Normalize(const Point3& p);

typedef Point3 UVVert;
typedef Point3 VertColor;

class Color {
public:
    float r = 0, g = 0, b = 0;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_) : r(r_), g(g_), b(b_) {}
    bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Color& o) const { return !(*this == o); }
};

class Quat {
public:
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // The rotation of the upper 3x3 (translation ignored, rows taken as
    // they are: normalise them first for a matrix that carries scale).
    explicit Quat(const Matrix3& m);
    explicit Quat(const AngAxis& a);

    // The rotation matrix of the normalised quaternion; translation zero.
    void MakeMatrix(Matrix3& m) const;
    Quat Conjugate() const { return Quat(-x, -y, -z, w); }
    // The inverse rotation: the conjugate over the squared length.
    Quat Inverse() const;
    float Length() const;
    void Normalize();
    void Identity() { *this = Quat(); }
    bool IsIdentity() const { return x == 0 && y == 0 && z == 0 && w == 1; }
    // a * b rotates by a first, then by b, as the matrices multiply:
    // (a * b).MakeMatrix == a.MakeMatrix * b.MakeMatrix.
    Quat operator*(const Quat& b) const;
    Quat operator-() const { return Quat(-x, -y, -z, -w); }
    bool operator==(const Quat& b) const { return x == b.x && y == b.y && z == b.z && w == b.w; }
    bool operator!=(const Quat& b) const { return !(*this == b); }
};
Quat Conjugate(const Quat& q);
// The rotation of `angle` radians about `axis` (a right-handed turn of the
// points about the axis).
Quat QFromAngAxis(float angle, const Point3& axis);

class AngAxis {
public:
    Point3 axis{1, 0, 0};
    float angle = 0;
    AngAxis() = default;
    AngAxis(const Point3& axis_, float angle_) : axis(axis_), angle(angle_) {}
    // Angle in [0, 2*pi]; axis (1, 0, 0) for a zero rotation. Quat of the
    // result gives back the normalised q itself, not -q.
    explicit AngAxis(const Quat& q);
};

class ScaleValue {
public:
    Point3 s{1, 1, 1};
    Quat q; // the axis system the scale is applied in
    ScaleValue() = default;
    explicit ScaleValue(const Point3& s_) : s(s_) {}
    ScaleValue(const Point3& s_, const Quat& q_) : s(s_), q(q_) {}
    bool operator==(const ScaleValue& o) const { return s == o.s && q == o.q; }
    bool operator!=(const ScaleValue& o) const { return !(*this == o); }
};

class Box3 {
public:
    Point3 pmin, pmax;
    Box3() = default;
    Box3(const Point3& min, const Point3& max) : pmin(min), pmax(max) {}
    const Point3& Min() const { return pmin; }
    const Point3& Max() const { return pmax; }
    bool operator==(const Box3& o) const { return pmin == o.pmin && pmax == o.pmax; }
};

// Identity flags of a Matrix3.
inline constexpr DWORD POS_IDENT = 1;
inline constexpr DWORD ROT_IDENT = 2;
inline constexpr DWORD SCL_IDENT = 4;
inline constexpr DWORD MAT_IDENT = POS_IDENT | ROT_IDENT | SCL_IDENT;

// Four rows of three: rows 0 to 2 the axes, row 3 the translation.
class Matrix3 {
public:
    // The identity, with every identity flag set.
    Matrix3();
    // SetRow for rows 0 to 3, then ValidateFlags.
    Matrix3(const Point3& r0, const Point3& r1, const Point3& r2, const Point3& r3);

    // Rows 0-2 clear ROT_IDENT and SCL_IDENT, row 3 clears POS_IDENT. An index
    // outside 0..3 throws std::out_of_range.
    void SetRow(int i, const Point3& p);
    Point3 GetRow(int i) const;
    Point3& operator[](int i);
    const Point3& operator[](int i) const;
    // Sets row 3 and clears POS_IDENT, whatever the value.
    void SetTrans(const Point3& p);
    Point3 GetTrans() const { return rows[3]; }
    void NoTrans() { SetTrans(Point3()); }

    void IdentityMatrix();
    DWORD GetIdentFlags() const { return flags; }
    void SetIdentFlags(DWORD f) { flags = f & MAT_IDENT; }
    void ClearIdentFlag(DWORD f) { flags &= ~f; }
    // Recomputes the flags from the rows: POS_IDENT when row 3 is zero,
    // ROT_IDENT when the 3x3 is diagonal with positive entries, SCL_IDENT
    // when rows 0-2 have unit length (1e-6).
    void ValidateFlags();
    bool IsIdentity() const { return flags == MAT_IDENT; }

    // this first, then b.
    Matrix3 operator*(const Matrix3& b) const;
    Matrix3& operator*=(const Matrix3& b) { return *this = *this * b; }
    bool operator==(const Matrix3& b) const;
    bool Equals(const Matrix3& b, float epsilon) const;

private:
    Point3 rows[4];
    DWORD flags = MAT_IDENT;
};

// p as a row vector, translation added.
Point3 operator*(const Point3& p, const Matrix3& m);
// v as a direction: the 3x3 only.
Point3 VectorTransform(const Matrix3& m, const Point3& v);
// The affine inverse. A singular 3x3 gives the identity (there is no inverse
// to give, and an identity keeps later products finite).
Matrix3 Inverse(const Matrix3& m);
Matrix3 TransMatrix(const Point3& p);
Matrix3 ScaleMatrix(const Point3& s);
// pos = row 3; scale = the lengths of rows 0-2; rot = Quat of the rows each
// divided by its length.
void DecomposeMatrix(const Matrix3& m, Point3& pos, Quat& rot, Point3& scale);
