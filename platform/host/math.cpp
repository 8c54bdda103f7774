/*
 * Implements the vector, quaternion and 4x3 matrix arithmetic that scene transforms rest on.
 * Operands are widened to double and rounded back to float once a result is ready, which limits
 * error over long chains. Rotations pass between three forms: angle and axis become a quaternion
 * through half-angle sines, a quaternion becomes matrix rows, and the matrix constructor of Quat
 * reads those rows back. Matrix3 also carries identity flags beside its rows, so code that writes
 * rows directly has to end with ValidateFlags.
 */
#include "host/math.h"

#include <cmath>

namespace {

float F(double v) { return static_cast<float>(v); }

// Squaring in double keeps large components finite: 1e30 squared overflows a float but not a
// double.
float RowLength(const Point3& r) {
    return F(std::sqrt(double(r.x) * r.x + double(r.y) * r.y + double(r.z) * r.z));
}

} // namespace

// ---- Point3 ---------------------------------------------------------------

float& Point3::operator[](int i) {
    switch (i) {
    case 0:
        return x;
    case 1:
        return y;
    case 2:
        return z;
    default:
        throw std::out_of_range("Point3 index");
    }
}

// Shares the switch of the non-const overload; the cast does no harm because the result goes out
// as a const reference.
const float& Point3::operator[](int i) const { return const_cast<Point3&>(*this)[i]; }

float Point3::Length() const { return RowLength(*this); }

Point3 Point3::Normalize() const {
    const float l = Length();
    // The test l > 0 also sends a NaN length to the unchanged vector. (3, 0, 4) has length 5 and
    // gives (0.6, 0, 0.8).
    return l > 0 ? Point3(F(x / double(l)), F(y / double(l)), F(z / double(l))) : *this;
}

float Length(const Point3& p) { return p.Length(); }
float DotProd(const Point3& a, const Point3& b) {
    return F(double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z);
}
Point3 CrossProd(const Point3& a, const Point3& b) {
    return Point3(F(double(a.y) * b.z - double(a.z) * b.y),
                  F(double(a.z) * b.x - double(a.x) * b.z),
                  F(double(a.x) * b.y - double(a.y) * b.x));
}
Point3 Normalize(const Point3& p) { return p.Normalize(); }

// ---- Quat -----------------------------------------------------------------

// The format library's matrix-to-quaternion formula, on the host's rows.
Quat::Quat(const Matrix3& mat) {
    double m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = mat[i][j];
    const float t = F(m[0][0] + m[1][1] + m[2][2]);
    // For a rotation, 1 + t equals 4w², so s is 2|w| and f is 1 / (4|w|). A quarter turn about z
    // has rows (0,1,0), (-1,0,0), (0,0,1): t = 1, s = 1.414, w = 0.707, and z = (1 + 1) * 0.3536 =
    // 0.707.
    if (t > 0) {
        const float s = F(std::sqrt(double(F(double(t) + 1))));
        w = F(s / 2.0);
        const float f = F(0.5 / s);
        x = F((m[1][2] - m[2][1]) * f);
        y = F((m[2][0] - m[0][2]) * f);
        z = F((m[0][1] - m[1][0]) * f);
        return;
    }
    // With t at or below zero, w may be close to 0 and dividing by it would lose precision, so the
    // largest diagonal entry picks the component to divide by. A half turn about y has diagonal
    // (-1, 1, -1): i = 1, s = sqrt(1 + 2 + 1) = 2, y = 1 and w = 0.
    int i = 0;
    if (m[0][0] < m[1][1]) i = 1;
    if (m[i][i] < m[2][2]) i = 2;
    static const int next[3] = {1, 2, 0};
    // i, j and k stay in cyclic order, which keeps the signs of the differences below the same for
    // each choice of i.
    const int j = next[i];
    const int k = next[j];
    float* comp[3] = {&x, &y, &z};
    const float s = F(std::sqrt(double(F(m[i][i] - (m[j][j] + m[k][k]) + 1))));
    *comp[i] = F(s * 0.5);
    const float f = s != 0 ? F(0.5 / s) : 0.0f;
    w = F((m[j][k] - m[k][j]) * f);
    *comp[j] = F((m[i][j] + m[j][i]) * f);
    *comp[k] = F((m[i][k] + m[k][i]) * f);
}

Quat::Quat(const AngAxis& a) { *this = QFromAngAxis(a.angle, a.axis); }

void Quat::MakeMatrix(Matrix3& m) const {
    // Works on a normalised copy, so the caller's quaternion keeps its length and a zero
    // quaternion yields the identity matrix.
    Quat q = *this;
    q.Normalize();
    const double qx = q.x, qy = q.y, qz = q.z, qw = q.w;
    m.SetRow(0, Point3(F(1 - 2 * (qy * qy + qz * qz)), F(2 * (qx * qy + qw * qz)),
                       F(2 * (qx * qz - qw * qy))));
    m.SetRow(1, Point3(F(2 * (qx * qy - qw * qz)), F(1 - 2 * (qx * qx + qz * qz)),
                       F(2 * (qy * qz + qw * qx))));
    m.SetRow(2, Point3(F(2 * (qx * qz + qw * qy)), F(2 * (qy * qz - qw * qx)),
                       F(1 - 2 * (qx * qx + qy * qy))));
    m.SetRow(3, Point3());
    // SetRow has cleared the flags row by row; this restores those that the finished rows satisfy.
    m.ValidateFlags();
}

float Quat::Length() const {
    return F(std::sqrt(double(x) * x + double(y) * y + double(z) * z + double(w) * w));
}

void Quat::Normalize() {
    const double l = Length();
    // A zero quaternion has no direction to scale, so it becomes the identity instead of dividing
    // by zero.
    if (l == 0) {
        *this = Quat();
        return;
    }
    x = F(x / l);
    y = F(y / l);
    z = F(z / l);
    w = F(w / l);
}

Quat Quat::Inverse() const {
    // Dividing by the squared length makes this the inverse for quaternions that are not unit too:
    // (0, 0, 0, 2) gives w = 2 / 4 = 0.5.
    const double l2 = double(x) * x + double(y) * y + double(z) * z + double(w) * w;
    if (l2 == 0) return Quat();
    return Quat(F(-x / l2), F(-y / l2), F(-z / l2), F(w / l2));
}

// Matrices multiply left to right in the order the rotations apply, which is
// the Hamilton product taken the other way round: a * b = b (x) a.
Quat Quat::operator*(const Quat& b) const {
    const Quat& a = *this;
    const double aw = a.w, ax = a.x, ay = a.y, az = a.z;
    const double bw = b.w, bx = b.x, by = b.y, bz = b.z;
    // A quarter turn about x, then one about z, gives (0.5, 0.5, 0.5, 0.5); the other order would
    // turn y to -0.5.
    return Quat(
        F(bw * ax + aw * bx + (by * az - bz * ay)), F(bw * ay + aw * by + (bz * ax - bx * az)),
        F(bw * az + aw * bz + (bx * ay - by * ax)), F(bw * aw - (bx * ax + by * ay + bz * az)));
}

Quat Conjugate(const Quat& q) { return q.Conjugate(); }

Quat QFromAngAxis(float angle, const Point3& axis) {
    // The axis may have any length; a zero axis stays zero and leaves only the w part.
    const Point3 n = axis.Normalize();
    const double h = double(angle) / 2;
    const double s = std::sin(h);
    return Quat(F(n.x * s), F(n.y * s), F(n.z * s), F(std::cos(h)));
}

AngAxis::AngAxis(const Quat& q0) {
    Quat q = q0;
    q.Normalize();
    // Rounding can push w slightly past 1, where acos returns NaN, hence the clamp. A negative w
    // is kept and gives an angle above pi: w = -0.5 becomes 240 degrees.
    const double w = q.w > 1 ? 1.0 : (q.w < -1 ? -1.0 : double(q.w));
    angle = F(2 * std::acos(w));
    // This is the sine of the half angle; near zero the axis is undetermined, so x stands in for
    // it.
    const double s = std::sqrt(1 - w * w);
    axis = s > 1e-7 ? Point3(F(q.x / s), F(q.y / s), F(q.z / s)) : Point3(1, 0, 0);
}

// ---- Matrix3 --------------------------------------------------------------

Matrix3::Matrix3() { IdentityMatrix(); }

Matrix3::Matrix3(const Point3& r0, const Point3& r1, const Point3& r2, const Point3& r3) {
    SetRow(0, r0);
    SetRow(1, r1);
    SetRow(2, r2);
    SetRow(3, r3);
    ValidateFlags();
}

void Matrix3::SetRow(int i, const Point3& p) {
    (*this)[i] = p;
    flags &= i == 3 ? ~POS_IDENT : ~(ROT_IDENT | SCL_IDENT);
}

Point3 Matrix3::GetRow(int i) const { return (*this)[i]; }

// The returned reference lets a caller change a row without touching the flags, so ValidateFlags
// must follow such a write.
Point3& Matrix3::operator[](int i) {
    if (i < 0 || i > 3) throw std::out_of_range("Matrix3 row");
    return rows[i];
}

const Point3& Matrix3::operator[](int i) const { return const_cast<Matrix3&>(*this)[i]; }

void Matrix3::SetTrans(const Point3& p) {
    rows[3] = p;
    flags &= ~POS_IDENT;
}

void Matrix3::IdentityMatrix() {
    rows[0] = Point3(1, 0, 0);
    rows[1] = Point3(0, 1, 0);
    rows[2] = Point3(0, 0, 1);
    rows[3] = Point3();
    flags = MAT_IDENT;
}

// Rotation and scale are judged apart: diag(2, 1, 1) keeps ROT_IDENT but not SCL_IDENT, while a
// quarter turn keeps only SCL_IDENT of the two.
void Matrix3::ValidateFlags() {
    flags = 0;
    if (rows[3] == Point3()) flags |= POS_IDENT;
    bool diagonal = true;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (i == j ? !(rows[i][j] > 0) : rows[i][j] != 0) diagonal = false;
    if (diagonal) flags |= ROT_IDENT;
    bool unit = true;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(double(RowLength(rows[i])) - 1) > 1e-6) unit = false;
    if (unit) flags |= SCL_IDENT;
}

Matrix3 Matrix3::operator*(const Matrix3& b) const {
    Matrix3 r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Row 3 acts as a point with an implied fourth component of 1, so it also picks up b's
            // translation. A move by (1, 0, 0) followed by a scale of 2 ends with row 3 at (2, 0,
            // 0).
            double sum = i == 3 ? double(b.rows[3][j]) : 0.0;
            for (int k = 0; k < 3; ++k)
                sum += double(rows[i][k]) * b.rows[k][j];
            r.rows[i][j] = F(sum);
        }
    }
    r.ValidateFlags();
    return r;
}

bool Matrix3::operator==(const Matrix3& b) const {
    for (int i = 0; i < 4; ++i)
        if (rows[i] != b.rows[i]) return false;
    return true;
}

// The tolerance applies to each element and includes epsilon itself; the negated test makes a NaN
// compare unequal. Flags play no part.
bool Matrix3::Equals(const Matrix3& b, float epsilon) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(std::fabs(double(rows[i][j]) - b.rows[i][j]) <= epsilon)) return false;
    return true;
}

Point3 operator*(const Point3& p, const Matrix3& m) {
    Point3 r;
    for (int j = 0; j < 3; ++j)
        r[j] = F(double(p.x) * m[0][j] + double(p.y) * m[1][j] + double(p.z) * m[2][j] + m[3][j]);
    return r;
}

Point3 VectorTransform(const Matrix3& m, const Point3& v) {
    Point3 r;
    for (int j = 0; j < 3; ++j)
        r[j] = F(double(v.x) * m[0][j] + double(v.y) * m[1][j] + double(v.z) * m[2][j]);
    return r;
}

Matrix3 Inverse(const Matrix3& m) {
    double a[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a[i][j] = m[i][j];
    // c is the adjugate, the cofactors already transposed, so c / det is the inverse of the 3x3.
    double c[3][3];
    c[0][0] = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    c[0][1] = a[0][2] * a[2][1] - a[0][1] * a[2][2];
    c[0][2] = a[0][1] * a[1][2] - a[0][2] * a[1][1];
    c[1][0] = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    c[1][1] = a[0][0] * a[2][2] - a[0][2] * a[2][0];
    c[1][2] = a[0][2] * a[1][0] - a[0][0] * a[1][2];
    c[2][0] = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    c[2][1] = a[0][1] * a[2][0] - a[0][0] * a[2][1];
    c[2][2] = a[0][0] * a[1][1] - a[0][1] * a[1][0];
    const double det = a[0][0] * c[0][0] + a[0][1] * c[1][0] + a[0][2] * c[2][0];
    // Only an exact zero or a non-finite determinant is turned away; a tiny one is still divided
    // by.
    if (det == 0 || !std::isfinite(det)) return Matrix3();
    Matrix3 r;
    for (int i = 0; i < 3; ++i)
        r[i] = Point3(F(c[i][0] / det), F(c[i][1] / det), F(c[i][2] / det));
    // Undoing p * A + t means (p - t) * inverse(A), so the new translation is -t * inverse(A).
    // With a scale of 2 and t = (4, 0, 0), det is 8 and x becomes -(4 * 4) / 8 = -2.
    const Point3 t = m.GetTrans();
    Point3 it;
    for (int j = 0; j < 3; ++j)
        it[j] = F(-(double(t.x) * c[0][j] + double(t.y) * c[1][j] + double(t.z) * c[2][j]) / det);
    r[3] = it;
    r.ValidateFlags();
    return r;
}

Matrix3 TransMatrix(const Point3& p) {
    Matrix3 m;
    m.SetTrans(p);
    // SetTrans clears POS_IDENT even for a zero move; revalidating lets a zero p report
    // IsIdentity.
    m.ValidateFlags();
    return m;
}

Matrix3 ScaleMatrix(const Point3& s) {
    Matrix3 m(Point3(s.x, 0, 0), Point3(0, s.y, 0), Point3(0, 0, s.z), Point3());
    return m;
}

void DecomposeMatrix(const Matrix3& m, Point3& pos, Quat& rot, Point3& scale) {
    pos = m.GetTrans();
    Matrix3 r;
    for (int i = 0; i < 3; ++i) {
        const float l = RowLength(m[i]);
        scale[i] = l;
        // A zero row is copied as it is, since dividing by its length would fill the rotation with
        // NaN. A row (0, 2, 0) gives scale 2 and the row (0, 1, 0).
        r.SetRow(i, l > 0 ? m[i] / l : m[i]);
    }
    r.SetRow(3, Point3());
    rot = Quat(r);
}
