/*
 * Computes with small vectors, 3x3 and 4x4 matrices and quaternions, and turns such values into
 * text. Operands are float32, widened to double for the arithmetic and rounded back at chosen
 * steps, so moving a rounding step can change the last bits of a result. The 4x4 matrices treat a
 * point as a row vector: translation sits in row 3, and in a product the left factor acts first.
 * For printing, a single description of each value's layout drives either a stream or a string
 * through a small sink type, which keeps the two outputs in the same form.
 */
#include "core/Values.h"

#include <charconv>
#include <cmath>
#include <iomanip>

namespace Vornik {

namespace {

// Rounds a double-precision result to float32 where a value is stored.
inline float F(double v) { return static_cast<float>(v); }

// Square root of a float32 argument, the result rounded to float32.
inline float Sqrt32(float v) { return F(std::sqrt(static_cast<double>(v))); }

// Two-argument arc tangent of a/b, each argument rounded to float32 first.
inline float Atan2_32(double a, double b) {
    return F(std::atan2(static_cast<double>(F(a)), static_cast<double>(F(b))));
}

// Arc sine of an argument rounded to float32 first.
inline float Asin32(double a) { return F(std::asin(static_cast<double>(F(a)))); }

// Takes the first three entries of a row, so a row of a 4x4 matrix is measured without its fourth
// column.
inline float RowLength(const float* row) { return Float3(row[0], row[1], row[2]).Magnitude(); }

} // namespace

// ---- Float3 ---------------------------------------------------------------

float Float3::Magnitude() const {
    const double dx = x, dy = y, dz = z;
    // The squares are summed in double, but the sum is rounded to float32 before the root is
    // taken. (3, 4, 0) gives 25 and then 5. A component near 2e19 already makes the sum, about
    // 4e38, too large for a float32, and the length becomes infinity.
    return Sqrt32(F(dx * dx + dy * dy + dz * dz));
}

Float3 Float3::Normalized() const {
    // The length has been rounded to float32 before it is widened again. It must not be zero: the
    // zero vector would divide 0 by 0 and give NaN components.
    const double l = Magnitude();
    return Float3(F(x / l), F(y / l), F(z / l));
}

Float3 Float3::operator+(const Float3& b) const {
    // Widening one operand is enough to take the sum in double, so each component is rounded once.
    return Float3(F(double(x) + b.x), F(double(y) + b.y), F(double(z) + b.z));
}

Float3 Float3::operator-(const Float3& b) const {
    return Float3(F(double(x) - b.x), F(double(y) - b.y), F(double(z) - b.z));
}

Float3& Float3::operator+=(const Float3& b) {
    *this = *this + b;
    return *this;
}

Float3& Float3::operator-=(const Float3& b) {
    *this = *this - b;
    return *this;
}

Float3 Float3::operator*(float s) const {
    const double ds = s;
    return Float3(F(x * ds), F(y * ds), F(z * ds));
}

Float3 Float3::operator/(float s) const {
    const double ds = s;
    // Divides directly instead of multiplying by a reciprocal, which would add a second rounding.
    // A zero divisor gives infinities or NaN, not an error.
    return Float3(F(x / ds), F(y / ds), F(z / ds));
}

Float3& Float3::operator*=(float s) {
    *this = *this * s;
    return *this;
}

Float3& Float3::operator/=(float s) {
    *this = *this / s;
    return *this;
}

// Exact comparison with no tolerance: 0 equals -0, and a vector holding a NaN is not equal even to
// itself.
bool Float3::operator==(const Float3& b) const { return x == b.x && y == b.y && z == b.z; }

float Float3::Dot(const Float3& b) const {
    return F(double(x) * b.x + double(y) * b.y + double(z) * b.z);
}

Float3 Float3::Cross(const Float3& b) const {
    // Products of two float32 values are exact in double, so only the subtraction and the final
    // conversion round. The order is right-handed: (1,0,0) cross (0,1,0) gives (0,0,1).
    return Float3(F(double(y) * b.z - double(z) * b.y), F(double(z) * b.x - double(x) * b.z),
                  F(double(x) * b.y - double(y) * b.x));
}

// ---- Mat33 ----------------------------------------------------------------

float Mat33::Determinant() const {
    const double m00 = m[0][0], m01 = m[0][1], m02 = m[0][2];
    const double m10 = m[1][0], m11 = m[1][1], m12 = m[1][2];
    const double m20 = m[2][0], m21 = m[2][1], m22 = m[2][2];
    // Expansion along row 0. All intermediate values stay in double and only the finished sum is
    // rounded.
    return F(m00 * (m11 * m22 - m21 * m12) - m01 * (m22 * m10 - m20 * m12) +
             m02 * (m21 * m10 - m20 * m11));
}

Mat33 Mat33::operator*(const Mat33& b) const {
    Mat33 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // The sum is kept in double and rounded once per entry, unlike the 4x4 product, which
            // rounds after each term.
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += double(m[i][k]) * b.m[k][j];
            r.m[i][j] = F(sum);
        }
    }
    return r;
}

Quaternion Mat33::AsQuaternion() const {
    Quaternion q;
    // For a rotation the trace is 4w*w - 1, so the root of trace + 1 is 2w. A positive trace makes
    // that root greater than 1, which keeps the division below well conditioned. The identity has
    // trace 3, so s is 2, w is 1, f is 0.25 and x, y and z are 0.
    const float t = F(double(m[0][0]) + m[1][1] + m[2][2]);
    if (t > 0) {
        const float s = Sqrt32(F(double(t) + 1));
        q.w = F(s / 2.0);
        const float f = F(0.5 / s);
        q.x = F((double(m[1][2]) - m[2][1]) * f);
        q.y = F((double(m[2][0]) - m[0][2]) * f);
        q.z = F((double(m[0][1]) - m[1][0]) * f);
        return q;
    }
    // With a trace of zero or less, w may be near zero, so the component with the largest diagonal
    // entry is found first and the others are derived from it. Ties keep the lower index. A
    // diagonal of 1, -1, -1 picks i = 0: s is the root of 1 + 2 + 1, which is 2, and x becomes 1.
    int i = 0;
    if (m[0][0] < m[1][1]) i = 1;
    if (m[i][i] < m[2][2]) i = 2;
    // Gives the other two axes in cyclic order, so that one set of formulas serves all three
    // cases: i = 1 leads to j = 2 and k = 0.
    static const int next[3] = {1, 2, 0};
    const int j = next[i];
    const int k = next[j];
    float* comp[3] = {&q.x, &q.y, &q.z};
    const float s = Sqrt32(F(double(m[i][i]) - (double(m[j][j]) + m[k][k]) + 1));
    *comp[i] = F(s * 0.5);
    // A zero root would make the factor infinite; with 0 the remaining three components become 0
    // instead.
    const float f = s != 0 ? F(0.5 / s) : 0.0f;
    q.w = F((double(m[j][k]) - m[k][j]) * f);
    *comp[j] = F((double(m[i][j]) + m[j][i]) * f);
    *comp[k] = F((double(m[i][k]) + m[k][i]) * f);
    return q;
}

// ---- Quaternion -----------------------------------------------------------

Mat33 Quaternion::AsMatrix() const {
    const double dw = w, dx = x, dy = y, dz = z;
    // The diagonal uses all four squares and does not assume unit length. A quaternion that is not
    // normalized therefore scales the matrix by its squared length: w = 2 with x, y and z zero
    // gives 4 on the diagonal.
    const double w2 = dw * dw, x2 = dx * dx, y2 = dy * dy, z2 = dz * dz;
    return Mat33(F(w2 + x2 - y2 - z2), F(2 * dx * dy - 2 * dw * dz), F(2 * dx * dz + 2 * dw * dy),
                 F(2 * dx * dy + 2 * dw * dz), F(w2 - x2 + y2 - z2), F(2 * dy * dz - 2 * dw * dx),
                 F(2 * dx * dz - 2 * dw * dy), F(2 * dy * dz + 2 * dw * dx), F(w2 - x2 - y2 + z2));
}

Float3 Quaternion::AsEulerYawPitchRoll() const {
    const double dw = w, dx = x, dy = y, dz = z;
    // This is half the sine of the pitch, so 0.5 and -0.5 mean straight up and straight down.
    // There yaw and roll turn about the same axis, and the whole turn is given to yaw with roll
    // set to 0. The test is exact, so values merely close to the limit take the general formulas.
    // With all four components 0.5, pitch and yaw are both a quarter turn.
    const double e = dx * dy + dz * dw; // double precision, not rounded
    // Expects a unit quaternion, since an argument beyond 1 gives NaN. The rounding to float32
    // inside absorbs an excess smaller than half a float32 step.
    const float pitch = Asin32(2 * dx * dy + 2 * dz * dw);
    if (e == 0.5) return Float3(F(2.0 * Atan2_32(dx, dw)), pitch, 0.0f);
    if (e == -0.5) return Float3(F(-2.0 * Atan2_32(dx, dw)), pitch, 0.0f);
    const float yaw = Atan2_32(2 * dy * dw - 2 * dx * dz, 1 - 2 * dy * dy - 2 * dz * dz);
    const float roll = Atan2_32(2 * dx * dw - 2 * dy * dz, 1 - 2 * dx * dx - 2 * dz * dz);
    return Float3(yaw, pitch, roll);
}

// ---- Mat44 ----------------------------------------------------------------

Mat44::Mat44(const Float3& translation, const Mat33& rotation, float scale) : Mat44() {
    Mat44 rt;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) rt.m[i][j] = rotation.m[i][j];
        rt.m[i][3] = 0;
    }
    rt.m[3][0] = translation.x;
    rt.m[3][1] = translation.y;
    rt.m[3][2] = translation.z;
    rt.m[3][3] = 1;
    // Only three diagonal entries are set here, so this relies on a default Mat44 being the
    // identity. With the scale on the left, rows 0 to 2 are multiplied while the translation in
    // row 3 stays unscaled; swapping the factors would scale the translation too.
    Mat44 s;
    s.m[0][0] = scale;
    s.m[1][1] = scale;
    s.m[2][2] = scale;
    *this = s * rt;
}

Float3 Mat44::GetTranslation() const { return Float3(m[3][0], m[3][1], m[3][2]); }

Mat33 Mat44::GetRotation() const {
    Mat33 r;
    for (int i = 0; i < 3; ++i) {
        // Dividing by the row length removes a separate scale from each row. Lengths are never
        // negative, so a mirroring stays in the rotation. A row of zeros gives NaN.
        const double l = RowLength(m[i]);
        for (int j = 0; j < 3; ++j) r.m[i][j] = F(m[i][j] / l);
    }
    return r;
}

Float3 Mat44::GetScale() const {
    return Float3(RowLength(m[0]), RowLength(m[1]), RowLength(m[2]));
}

void Mat44::Decompose(Float3& translation, Mat33& rotation, float& scale) const {
    translation = Float3(m[3][0], m[3][1], m[3][2]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) rotation.m[i][j] = m[i][j];
    const Mat33 transposed(rotation.m[0][0], rotation.m[1][0], rotation.m[2][0], rotation.m[0][1],
                           rotation.m[1][1], rotation.m[2][1], rotation.m[0][2], rotation.m[1][2],
                           rotation.m[2][2]);
    // The diagonal of a matrix times its transpose holds the squared lengths of its rows, which is
    // where the scale of each axis is read.
    const Mat33 squares = rotation * transposed;
    float lengths[3];
    for (int i = 0; i < 3; ++i) lengths[i] = Sqrt32(squares.m[i][i]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rotation.m[i][j] = F(double(rotation.m[i][j]) / lengths[i]);
    // One number stands for all three axes, so composing the parts again restores the matrix only
    // when the scale is uniform. Row lengths 1, 2 and 3 give 2.
    scale = F((double(lengths[0]) + lengths[1] + lengths[2]) / 3);
}

Mat44 Mat44::operator*(const Mat44& b) const {
    Mat44 tmp;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // The running sum is a float32, rounded after each term. The term
            // itself is exact in double (a product of two float32 values).
            float sum = 0;
            // The order of the terms is part of the result because of the rounding. Terms
            // 16777216, 1, 1 and 0 give 16777216 here, where a sum kept in double would give
            // 16777218.
            for (int k = 0; k < 4; ++k) sum = F(double(sum) + double(m[i][k]) * b.m[k][j]);
            tmp.m[i][j] = sum;
        }
    }
    Mat44 r = tmp;
    return r;
}

Mat44& Mat44::operator*=(const Mat44& b) {
    // The product is complete before anything is assigned, so a matrix may be multiplied by itself
    // in place.
    const Mat44 tmp = *this * b;
    *this = tmp;
    return *this;
}

Mat44 Mat44::operator*(float s) const {
    Mat44 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = F(double(m[i][j]) * s);
    return r;
}

Mat44& Mat44::operator*=(float s) {
    *this = *this * s;
    return *this;
}

Float3 Mat44::operator*(const Float3& p) const {
    const double px = p.x, py = p.y, pz = p.z;
    // Computes the row vector (x, y, z, 1) times the matrix, although the point is written on the
    // right. So (a * b) * p equals b * (a * p), apart from rounding. The fourth column is ignored
    // and there is no perspective division. With scale 2 and translation (10, 0, 0), the point (1,
    // 0, 0) goes to (12, 0, 0).
    return Float3(F(px * m[0][0] + py * m[1][0] + pz * m[2][0] + m[3][0]),
                  F(px * m[0][1] + py * m[1][1] + pz * m[2][1] + m[3][1]),
                  F(px * m[0][2] + py * m[1][2] + pz * m[2][2] + m[3][2]));
}

Mat44 Mat44::operator+(const Mat44& b) const {
    Mat44 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = F(double(m[i][j]) + b.m[i][j]);
    return r;
}

Mat44& Mat44::operator+=(const Mat44& b) {
    *this = *this + b;
    return *this;
}

bool Mat44::operator==(const Mat44& b) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (m[i][j] != b.m[i][j]) return false;
    return true;
}

Mat33 Mat44::Submatrix(int skipRow, int skipColumn) const {
    Mat33 r;
    // The target indices advance only past kept rows and columns: skipping row 1 maps rows 0, 2
    // and 3 to 0, 1 and 2. Both arguments must be 0 to 3, because with nothing skipped the target
    // index would reach 3, outside the 3x3 result.
    int ri = 0;
    for (int i = 0; i < 4; ++i) {
        if (i == skipRow) continue;
        int rj = 0;
        for (int j = 0; j < 4; ++j) {
            if (j == skipColumn) continue;
            r.m[ri][rj] = m[i][j];
            ++rj;
        }
        ++ri;
    }
    return r;
}

float Mat44::Cofactor(int i, int j) const {
    const float d = Submatrix(i, j).Determinant();
    // Signs alternate like a checkerboard, positive where row plus column is even.
    return ((i + j) % 2 == 0) ? d : -d;
}

float Mat44::Determinant() const {
    // Expansion along row 0. The four minors arrive already rounded to float32 and are then
    // combined in double.
    const double d0 = Submatrix(0, 0).Determinant();
    const double d1 = Submatrix(0, 1).Determinant();
    const double d2 = Submatrix(0, 2).Determinant();
    const double d3 = Submatrix(0, 3).Determinant();
    return F(m[0][0] * d0 - m[0][1] * d1 + m[0][2] * d2 - m[0][3] * d3);
}

Mat44 Mat44::Inverse() const {
    const double det = Determinant();
    Mat44 r;
    // Each cofactor goes to the transposed place, [j][i], and is divided by the determinant. For a
    // diagonal of 2, 2, 2, 1 the determinant is 8 and the first cofactor 4, giving 0.5.
    // Singularity is not checked: a zero determinant gives infinities or NaN, so a caller who may
    // hold such a matrix has to test it first.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[j][i] = F(Cofactor(i, j) / det);
    return r;
}

// ---- Printers -------------------------------------------------------------

namespace {

// Where the printed forms go: a stream, with its own state, or a string.
struct StreamSink {
    std::ostream& os;
    void Text(const char* t) { os << t; }
    // Ends the line and also flushes the stream.
    void NewLine() { os << std::endl; }
    // A stream forgets its width after one number, so it is set again each time. Precision and
    // fill stay as the caller left them.
    template <class V> void Num(V v) { os << std::setw(6) << v; }
};

// What `os << v` gives for a float on a stream in its first state: %g with
// six digits, of the value as a double.
size_t FloatText(char (&buf)[32], float v) {
    // to_chars writes no terminator, so the length comes from the end pointer. Six digits with
    // sign and exponent, as in -1.17549e-38, fit easily.
    return static_cast<size_t>(
        std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::general, 6).ptr -
        buf);
}

struct StringSink {
    std::string& out;
    void Text(const char* t) { out += t; }
    void NewLine() { out += '\n'; }
    void Padded(const char* digits, size_t n) {
        // The test keeps the unsigned 6 - n from wrapping. Six is a minimum width: 1.5 gets three
        // leading spaces, while -1.23457 is written in full.
        if (n < 6) out.append(6 - n, ' ');
        out.append(digits, n);
    }
    void Num(float v) {
        char buf[32];
        Padded(buf, FloatText(buf, v));
    }
    void Num(unsigned v) {
        char buf[16];
        Padded(buf, static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf));
    }
};

// A printed form: its texts and numbers in order.
template <class S> void Part(S& s, const char* text) { s.Text(text); }
template <class S> void Part(S& s, float v) { s.Num(v); }
// Without the cast, a uint16_t would convert equally well to the float and unsigned overloads of
// the string sink, and the call would be ambiguous.
template <class S> void Part(S& s, uint16_t index) { s.Num(static_cast<unsigned>(index)); }
// The comma fold runs strictly left to right, so the parts come out in the order written.
template <class S, class... P> void Seq(S& s, const P&... parts) { (Part(s, parts), ...); }

template <class S> void Emit(S& s, const UVCoord& v) { Seq(s, "(", v.u, ",", v.v, ")"); }
template <class S> void Emit(S& s, const Triangle& t) {
    Seq(s, "{", t.index0, ",", t.index1, ",", t.index2, "}");
}
template <class S> void Emit(S& s, const Float3& v) { Seq(s, "(", v.x, ",", v.y, ",", v.z, ")"); }
template <class S> void Emit(S& s, const Float4& v) {
    Seq(s, "{", v.x, ",", v.y, ",", v.z, ",", v.w, "}");
}
template <class S> void Emit(S& s, const ColorRGB& c) {
    Seq(s, "{R:", c.r, " G:", c.g, " B:", c.b, "}");
}
template <class S> void Emit(S& s, const ColorRGBA& c) {
    Seq(s, "{R:", c.r, " G:", c.g, " B:", c.b, " A:", c.a, "}");
}
// The scalar part w is printed first, ahead of the bracketed x, y and z.
template <class S> void Emit(S& s, const Quaternion& q) {
    Seq(s, "[", q.w, ",(", q.x, ",", q.y, ",", q.z, ")]");
}

template <class V> std::ostream& Print(std::ostream& os, const V& v) {
    StreamSink sink{os};
    // The matrix overloads of Emit stand further down. They are still found when this template is
    // instantiated, because the sink's own namespace is searched for them.
    Emit(sink, v);
    return os;
}
template <class V> void Append(std::string& out, const V& v) {
    StringSink sink{out};
    Emit(sink, v);
}

template <class S, int N> void EmitRows(S& s, const float (&m)[N][N]) {
    for (int i = 0; i < N; ++i) {
        // The line break comes before each row, so a printed matrix starts on a new line and ends
        // without a break. A row 1, 0 reads "   |     1,     0 |".
        s.NewLine();
        s.Text("   |");
        for (int j = 0; j < N; ++j) {
            if (j > 0) s.Text(",");
            s.Num(m[i][j]);
        }
        s.Text(" |");
    }
}
template <class S> void Emit(S& s, const Mat22& m) { EmitRows(s, m.m); }
template <class S> void Emit(S& s, const Mat33& m) { EmitRows(s, m.m); }
template <class S> void Emit(S& s, const Mat44& m) { EmitRows(s, m.m); }

} // namespace

std::ostream& PrintUVCoord(std::ostream& os, const UVCoord& v) { return Print(os, v); }
std::ostream& PrintTriangle(std::ostream& os, const Triangle& t) { return Print(os, t); }
std::ostream& PrintFloat3(std::ostream& os, const Float3& v) { return Print(os, v); }
std::ostream& PrintFloat4(std::ostream& os, const Float4& v) { return Print(os, v); }
std::ostream& PrintColorRGB(std::ostream& os, const ColorRGB& c) { return Print(os, c); }
std::ostream& PrintColorRGBA(std::ostream& os, const ColorRGBA& c) { return Print(os, c); }
std::ostream& PrintQuaternion(std::ostream& os, const Quaternion& q) { return Print(os, q); }

// A bare number is appended without padding, unlike numbers inside a composite value, which are
// padded to six characters.
void AppendText(std::string& out, float v) {
    char buf[32];
    out.append(buf, FloatText(buf, v));
}
void AppendText(std::string& out, const UVCoord& v) { Append(out, v); }
void AppendText(std::string& out, const Triangle& t) { Append(out, t); }
void AppendText(std::string& out, const Float3& v) { Append(out, v); }
void AppendText(std::string& out, const Float4& v) { Append(out, v); }
void AppendText(std::string& out, const ColorRGB& c) { Append(out, c); }
void AppendText(std::string& out, const ColorRGBA& c) { Append(out, c); }
void AppendText(std::string& out, const Quaternion& q) { Append(out, q); }
void AppendText(std::string& out, const Mat22& m) { Append(out, m); }
void AppendText(std::string& out, const Mat33& m) { Append(out, m); }
void AppendText(std::string& out, const Mat44& m) { Append(out, m); }
void AppendText(std::string& out, uint64_t v) {
    // The longest 64-bit values take 20 characters, signed or not, so the conversion cannot run
    // out of room.
    char buf[24];
    out.append(buf, static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf));
}
void AppendText(std::string& out, int64_t v) {
    char buf[24];
    out.append(buf, static_cast<size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf));
}

std::ostream& PrintMat22(std::ostream& os, const Mat22& m) { return Print(os, m); }
std::ostream& PrintMat33(std::ostream& os, const Mat33& m) { return Print(os, m); }
std::ostream& PrintMat44(std::ostream& os, const Mat44& m) { return Print(os, m); }

// These operators follow the stream's precision and flags, so their text can differ from
// AppendText once a caller has changed them.
std::ostream& operator<<(std::ostream& os, const UVCoord& v) { return PrintUVCoord(os, v); }
std::ostream& operator<<(std::ostream& os, const Triangle& t) { return PrintTriangle(os, t); }
std::ostream& operator<<(std::ostream& os, const Float3& v) { return PrintFloat3(os, v); }
std::ostream& operator<<(std::ostream& os, const Float4& v) { return PrintFloat4(os, v); }
std::ostream& operator<<(std::ostream& os, const ColorRGB& c) { return PrintColorRGB(os, c); }
std::ostream& operator<<(std::ostream& os, const ColorRGBA& c) { return PrintColorRGBA(os, c); }
std::ostream& operator<<(std::ostream& os, const Quaternion& q) { return PrintQuaternion(os, q); }
std::ostream& operator<<(std::ostream& os, const Mat22& m) { return PrintMat22(os, m); }
std::ostream& operator<<(std::ostream& os, const Mat33& m) { return PrintMat33(os, m); }
std::ostream& operator<<(std::ostream& os, const Mat44& m) { return PrintMat44(os, m); }

} // namespace Vornik
