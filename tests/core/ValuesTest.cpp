// Value types and math.
#include "core/Values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>
#include <utility>

namespace Vornik {
namespace {

// Rounded to float, so comparisons with it use a tolerance.
constexpr float kPi = 3.14159265358979323846f;

// A fresh stream has the default precision and flags, so the text depends on the value's own
// operator<< alone. The AppendText tests use it as their reference.
template <class V> std::string Text(const V& v) {
    std::ostringstream os;
    os << v;
    return os.str();
}

// The tolerance is absolute and per element; a failure names the row and column.
void ExpectMatNear(const Mat44& a, const Mat44& b, float tol) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << i << "," << j;
}

void ExpectMatNear(const Mat33& a, const Mat33& b, float tol) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], tol) << i << "," << j;
}

// Exact comparison without a tolerance: 0 and -0 count as equal, and a matrix holding a NaN
// differs even from itself.
bool SameMat(const Mat33& a, const Mat33& b) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (a.m[i][j] != b.m[i][j]) return false;
    return true;
}

// A rotation built from a unit quaternion about an arbitrary axis.
Mat33 SomeRotation() {
    const double angle = 0.7;
    double ax = 1, ay = -2, az = 0.5;
    // AsMatrix does not normalise, so the axis has to be brought to length 1 here; otherwise the
    // result would not be a pure rotation and the scale checks below would fail.
    const double n = std::sqrt(ax * ax + ay * ay + az * az);
    ax /= n;
    ay /= n;
    az /= n;
    Quaternion q;
    // A quaternion holds half the angle: w is cos(0.35), and the axis is multiplied by sin(0.35).
    // The work is done in double and rounded to float at the end.
    q.w = float(std::cos(angle / 2));
    q.x = float(ax * std::sin(angle / 2));
    q.y = float(ay * std::sin(angle / 2));
    q.z = float(az * std::sin(angle / 2));
    return q.AsMatrix();
}

// ---- Constant initialisation ------------------------------------------------

// The identity constants and every matrix constructor are usable at compile
// time, so no global matrix of another translation unit can see them unbuilt.
static_assert(IdentityMat44.m[0][0] == 1 && IdentityMat44.m[0][1] == 0 &&
              IdentityMat44.m[3][3] == 1 && IdentityMat44.m[3][0] == 0);
static_assert(IdentityMat33.m[1][1] == 1 && IdentityMat33.m[1][2] == 0);
static_assert(IdentityMat22.m[1][1] == 1 && IdentityMat22.m[1][0] == 0);
// These definitions are checks in themselves: they stop compiling if a default constructor can no
// longer run at compile time.
constexpr Mat44 kConstexprMat44;
constexpr Mat33 kConstexprMat33;
constexpr Mat22 kConstexprMat22;
static_assert(kConstexprMat44.m[2][2] == 1 && kConstexprMat44.m[2][3] == 0);
static_assert(kConstexprMat33.m[2][2] == 1);
static_assert(kConstexprMat22.m[0][0] == 1);
// Arguments fill the matrix row by row, so the second is [0][1] and the third is [1][0].
constexpr Mat22 kRowByRow(1, 2, 3, 4);
static_assert(kRowByRow.m[0][1] == 2 && kRowByRow.m[1][0] == 3);

// A global of this translation unit copying the identity during static init.
const Mat44 gCopiedIdentity = IdentityMat44;

TEST(Values, GlobalCopyOfIdentityIsIdentity) {
    EXPECT_TRUE(gCopiedIdentity == Mat44());
    // A literal check as well, since two matrices left at zero would pass the comparison above.
    EXPECT_EQ(gCopiedIdentity.m[3][3], 1.0f);
}

// ---- Defaults ---------------------------------------------------------------

TEST(Values, DefaultsAreZero) {
    Float3 f3;
    EXPECT_EQ(f3.x, 0.0f);
    EXPECT_EQ(f3.y, 0.0f);
    EXPECT_EQ(f3.z, 0.0f);
    Float4 f4;
    EXPECT_EQ(f4.x, 0.0f);
    EXPECT_EQ(f4.y, 0.0f);
    EXPECT_EQ(f4.z, 0.0f);
    EXPECT_EQ(f4.w, 0.0f);
    UVCoord uv;
    EXPECT_EQ(uv.u, 0.0f);
    EXPECT_EQ(uv.v, 0.0f);
    ColorRGB rgb;
    EXPECT_EQ(rgb.r + rgb.g + rgb.b, 0.0f);
    ColorRGBA rgba;
    EXPECT_EQ(rgba.r, 0.0f);
    EXPECT_EQ(rgba.g, 0.0f);
    EXPECT_EQ(rgba.b, 0.0f);
    EXPECT_EQ(rgba.a, 0.0f);
    Triangle t;
    EXPECT_EQ(t.index0, 0);
    EXPECT_EQ(t.index1, 0);
    EXPECT_EQ(t.index2, 0);
}

TEST(Values, DefaultQuaternionIsAllZerosNotIdentity) {
    // Code that wants the identity rotation must set w to 1 itself, as tests below do.
    Quaternion q;
    EXPECT_EQ(q.w, 0.0f);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_EQ(q.z, 0.0f);
}

TEST(Values, ConstructorsKeepOrder) {
    Float3 f(1, 2, 3);
    EXPECT_EQ(f.x, 1.0f);
    EXPECT_EQ(f.y, 2.0f);
    EXPECT_EQ(f.z, 3.0f);
    // 60000 is above 32767, so it reads back unchanged only if the indices are unsigned.
    Triangle t(7, 8, 60000);
    EXPECT_EQ(t.index0, 7);
    EXPECT_EQ(t.index1, 8);
    EXPECT_EQ(t.index2, 60000);
    Mat33 m(1, 2, 3, 4, 5, 6, 7, 8, 9);
    // Row 1 is the second group of three, 4, 5, 6, and its last element is 6.
    EXPECT_EQ(m.Row(1)[2], 6.0f);
    EXPECT_EQ(m.m[2][0], 7.0f);
    Mat44 n(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(n.Row(3)[0], 13.0f);
    EXPECT_EQ(n.m[1][3], 8.0f);
    // Row gives access to the matrix's own elements, not a copy, so a write through it changes m.
    n.Row(2)[1] = 99;
    EXPECT_EQ(n.m[2][1], 99.0f);
}

TEST(Values, DefaultMatricesAreIdentity) {
    EXPECT_TRUE(Mat44() == IdentityMat44);
    // Compared with literals too, as the default and the constant could be wrong in the same way.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(Mat44().m[i][j], i == j ? 1.0f : 0.0f);
    EXPECT_TRUE(SameMat(Mat33(), IdentityMat33));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(Mat33().m[i][j], i == j ? 1.0f : 0.0f);
    Mat22 m2;
    EXPECT_EQ(m2.m[0][0], 1.0f);
    EXPECT_EQ(m2.m[0][1], 0.0f);
    EXPECT_EQ(m2.m[1][0], 0.0f);
    EXPECT_EQ(m2.m[1][1], 1.0f);
}

// ---- Float3 -----------------------------------------------------------------

TEST(Float3Math, MagnitudeAndNormalized) {
    // Both lengths are whole, sqrt(9 + 16) = 5 and sqrt(4 + 9 + 36) = 7, so exact comparison is
    // possible.
    EXPECT_EQ(Float3(3, 4, 0).Magnitude(), 5.0f);
    EXPECT_EQ(Float3(2, 3, 6).Magnitude(), 7.0f);
    Float3 n = Float3(0, 3, 4).Normalized();
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_FLOAT_EQ(n.y, 0.6f);
    EXPECT_FLOAT_EQ(n.z, 0.8f);
}

TEST(Float3Math, NormalizedZeroIsNaN) {
    // The length is 0 and 0 / 0 is NaN in each component. There is no guard, so callers that may
    // pass a zero vector must test for it first.
    Float3 n = Float3(0, 0, 0).Normalized();
    EXPECT_TRUE(std::isnan(n.x));
    EXPECT_TRUE(std::isnan(n.y));
    EXPECT_TRUE(std::isnan(n.z));
}

TEST(Float3Math, Arithmetic) {
    Float3 a(1, 2, 3), b(0.5f, -1, 4);
    EXPECT_TRUE(a + b == Float3(1.5f, 1, 7));
    EXPECT_TRUE(a - b == Float3(0.5f, 3, -1));
    EXPECT_TRUE(a * 2 == Float3(2, 4, 6));
    EXPECT_TRUE(a / 2 == Float3(0.5f, 1, 1.5f));
    Float3 c = a;
    // Compound operators must return the object itself, which the address comparison tells apart
    // from an equal copy.
    Float3& r1 = (c += b);
    EXPECT_EQ(&r1, &c);
    EXPECT_TRUE(c == Float3(1.5f, 1, 7));
    Float3& r2 = (c -= b);
    EXPECT_EQ(&r2, &c);
    EXPECT_TRUE(c == a);
    // Factors of 4 and 8 are powers of two, so no rounding enters and exact equality is fair: (1,
    // 2, 3) becomes (4, 8, 12) and then (0.5, 1, 1.5).
    c *= 4;
    EXPECT_TRUE(c == Float3(4, 8, 12));
    c /= 8;
    EXPECT_TRUE(c == Float3(0.5f, 1, 1.5f));
    EXPECT_EQ(a.Dot(b), 0.5f - 2 + 12);
    EXPECT_TRUE(Float3(1, 0, 0).Cross(Float3(0, 1, 0)) == Float3(0, 0, 1));
    // Swapping the operands flips the sign, which pins the handedness.
    EXPECT_TRUE(Float3(0, 1, 0).Cross(Float3(1, 0, 0)) == Float3(0, 0, -1));
    // Works out to (11, -2.5, -2), all exact in float.
    EXPECT_TRUE(a.Cross(b) == Float3(2 * 4 - 3 * -1, 3 * 0.5f - 1 * 4, 1 * -1 - 2 * 0.5f));
}

TEST(Float3Math, EqualityIsExact) {
    Float3 a(1, 2, 3);
    // The nearest float above 2 already makes the vectors differ; equality has no tolerance.
    Float3 b(1, std::nextafter(2.0f, 3.0f), 3);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a == Float3(1, 2, 3));
}

// ---- Mat33 ------------------------------------------------------------------

TEST(Mat33Math, DeterminantAndProduct) {
    EXPECT_EQ(Mat33().Determinant(), 1.0f);
    EXPECT_EQ(Mat33(2, 0, 0, 0, 3, 0, 0, 0, 4).Determinant(), 24.0f);
    // 1 * (50 - 48) - 2 * (40 - 42) + 3 * (32 - 35) = 2 + 4 - 9 = -3. With 9 in the last place the
    // rows are evenly spaced and the determinant is 0.
    EXPECT_EQ(Mat33(1, 2, 3, 4, 5, 6, 7, 8, 10).Determinant(), -3.0f);
    EXPECT_EQ(Mat33(1, 2, 3, 4, 5, 6, 7, 8, 9).Determinant(), 0.0f);
    Mat33 a(1, 2, 3, 4, 5, 6, 7, 8, 9), b(9, 8, 7, 6, 5, 4, 3, 2, 1);
    Mat33 p = a * b;
    // The first element is row 0 of a times column 0 of b: 1 * 9 + 2 * 6 + 3 * 3 = 30. Swapped
    // operands would give 9 + 32 + 49 = 90.
    EXPECT_TRUE(SameMat(p, Mat33(30, 24, 18, 84, 69, 54, 138, 114, 90)));
    EXPECT_TRUE(SameMat(a * Mat33(), a));
}

TEST(Mat33Math, ProductRoundsOnce) {
    // (1e8 + 1 - 1e8) is 1 when summed in double and rounded once.
    Mat33 a(1e8f, 1, -1e8f, 0, 1, 0, 0, 0, 1);
    // Column 0 is all ones, so element [0][0] is the plain sum of a's first row. Floats near 1e8
    // are 8 apart, so a float running sum would lose the 1 and give 0.
    Mat33 b(1, 0, 0, 1, 1, 0, 1, 0, 1);
    EXPECT_EQ((a * b).m[0][0], 1.0f);
}

struct QuatCase {
    const char* name;
    Mat33 m;
    // Expected result, in the order w, x, y, z.
    float w, x, y, z;
};

TEST(Mat33Math, AsQuaternionCases) {
    // For the diagonal of three -1 values x is sqrt(1 - 1 + 1 + 1) / 2 = sqrt(2) / 2. That matrix
    // is no rotation, so the quaternion does not have length 1; nor does the one from the zero
    // matrix, where x = sqrt(1) / 2 = 0.5.
    const float h = float(std::sqrt(2.0f) * 0.5);
    const std::vector<QuatCase> cases = {
        {"identity", Mat33(), 1, 0, 0, 0},
        {"diag(-1,-1,1) picks i=2", Mat33(-1, 0, 0, 0, -1, 0, 0, 0, 1), 0, 0, 0, 1},
        {"diag(1,-1,-1) picks i=0", Mat33(1, 0, 0, 0, -1, 0, 0, 0, -1), 0, 1, 0, 0},
        {"diag(-1,1,-1) picks i=1", Mat33(-1, 0, 0, 0, 1, 0, 0, 0, -1), 0, 0, 1, 0},
        {"diag(-1,-1,-1) tie keeps i=0", Mat33(-1, 0, 0, 0, -1, 0, 0, 0, -1), 0, h, 0, 0},
        {"all zero: s=0 gives f=0", Mat33(0, 0, 0, 0, 0, 0, 0, 0, 0), 0, 0.5f, 0, 0},
    };
    for (const QuatCase& c : cases) {
        // With a zero or negative trace the largest diagonal element decides which of x, y and z
        // is computed first, and on a tie the lowest index wins. These cases reach each of the
        // three choices.
        Quaternion q = c.m.AsQuaternion();
        EXPECT_FLOAT_EQ(q.w, c.w) << c.name;
        EXPECT_FLOAT_EQ(q.x, c.x) << c.name;
        EXPECT_FLOAT_EQ(q.y, c.y) << c.name;
        EXPECT_FLOAT_EQ(q.z, c.z) << c.name;
    }
}

TEST(Mat33Math, AsQuaternionOfAsMatrixIsConjugate) {
    Quaternion q;
    // A turn of 0.7 about the axis (0.6, 0, 0.8), which has length 1, so the quaternion has length
    // 1 as well.
    q.w = float(std::cos(0.35));
    q.x = float(std::sin(0.35) * 0.6);
    q.y = float(std::sin(0.35) * 0.0);
    q.z = float(std::sin(0.35) * 0.8);
    // The two conversions follow opposite conventions, so going there and back negates x, y and z
    // and keeps w, which is the inverse rotation. Code chaining them must allow for that, and
    // changing just one of them would break this.
    Quaternion back = q.AsMatrix().AsQuaternion();
    EXPECT_NEAR(back.w, q.w, 1e-6);
    EXPECT_NEAR(back.x, -q.x, 1e-6);
    EXPECT_NEAR(back.y, -q.y, 1e-6);
    EXPECT_NEAR(back.z, -q.z, 1e-6);
}

// ---- Quaternion -------------------------------------------------------------

TEST(QuaternionMath, AsMatrixForms) {
    Quaternion id;
    id.w = 1;
    EXPECT_TRUE(SameMat(id.AsMatrix(), Mat33()));
    // 90 degrees about z: row 0 is (w^2 - z^2, -2wz, 0) = (0, -1, 0).
    Quaternion q;
    // Half of 90 degrees is 45, where cosine and sine are both sqrt(0.5).
    q.w = float(std::sqrt(0.5));
    q.z = float(std::sqrt(0.5));
    ExpectMatNear(q.AsMatrix(), Mat33(0, -1, 0, 1, 0, 0, 0, 0, 1), 1e-6f);
    // No normalisation: the zero quaternion gives the zero matrix.
    EXPECT_TRUE(SameMat(Quaternion().AsMatrix(), Mat33(0, 0, 0, 0, 0, 0, 0, 0, 0)));
}

TEST(QuaternionMath, EulerCases) {
    Quaternion half;
    // The upper pole: x * y + z * w = 0.25 + 0.25 = 0.5, so pitch is 90 degrees. Yaw and roll then
    // turn about the same axis; roll is set to 0 and yaw takes the whole turn, 2 * atan2(0.5,
    // 0.5).
    half.w = half.x = half.y = half.z = 0.5f;
    Float3 e = half.AsEulerYawPitchRoll();
    // Exact on purpose: the arctangent is rounded to float before it is doubled. The result holds
    // yaw in x, pitch in y and roll in z.
    EXPECT_EQ(e.x, float(2 * double(float(std::atan2(0.5, 0.5)))));
    EXPECT_FLOAT_EQ(e.x, kPi / 2);
    EXPECT_FLOAT_EQ(e.y, kPi / 2);
    EXPECT_EQ(e.z, 0.0f);

    Quaternion neg;
    // The lower pole, where the sign of the yaw formula flips along with the pitch.
    neg.w = 0.5f;
    neg.x = -0.5f;
    neg.y = 0.5f;
    neg.z = -0.5f; // e = -0.25 - 0.25 = -0.5 exactly
    e = neg.AsEulerYawPitchRoll();
    EXPECT_FLOAT_EQ(e.x, kPi / 2); // -2 * atan2(-0.5, 0.5)
    EXPECT_FLOAT_EQ(e.y, -kPi / 2);
    EXPECT_EQ(e.z, 0.0f);

    Quaternion id;
    id.w = 1;
    e = id.AsEulerYawPitchRoll();
    EXPECT_EQ(e.x, 0.0f);
    EXPECT_EQ(e.y, 0.0f);
    EXPECT_EQ(e.z, 0.0f);

    // About z by a: pitch = asin(2zw) = a, yaw and roll 0.
    Quaternion rz;
    // Half angle 0.15, so the expected pitch is 0.3; the two rotations below use half angles in
    // the same way.
    rz.w = float(std::cos(0.15));
    rz.z = float(std::sin(0.15));
    e = rz.AsEulerYawPitchRoll();
    EXPECT_EQ(e.x, 0.0f);
    EXPECT_NEAR(e.y, 0.3f, 1e-6);
    EXPECT_EQ(e.z, 0.0f);

    // About y by a: yaw = atan2(2yw, 1 - 2y^2) = a.
    Quaternion ry;
    ry.w = float(std::cos(0.2));
    ry.y = float(std::sin(0.2));
    e = ry.AsEulerYawPitchRoll();
    EXPECT_NEAR(e.x, 0.4f, 1e-6);
    EXPECT_EQ(e.y, 0.0f);
    EXPECT_EQ(e.z, 0.0f);

    // About x by a: roll = atan2(2xw, 1 - 2x^2) = a.
    Quaternion rx;
    rx.w = float(std::cos(0.25));
    rx.x = float(std::sin(0.25));
    e = rx.AsEulerYawPitchRoll();
    EXPECT_EQ(e.x, 0.0f);
    EXPECT_EQ(e.y, 0.0f);
    EXPECT_NEAR(e.z, 0.5f, 1e-6);
}

// ---- Mat44 ------------------------------------------------------------------

TEST(Mat44Math, TransformConstructor) {
    // The translation fills the last row, not the last column, because points are row vectors.
    Mat44 t(Float3(1, 2, 3), Mat33(), 1);
    EXPECT_TRUE(t == Mat44(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1));
    Mat44 s(Float3(1, 2, 3), Mat33(), 2);
    EXPECT_TRUE(s == Mat44(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1));
    // The scale does not reach the translation.
    EXPECT_TRUE(s * Float3(1, 0, 0) == Float3(3, 2, 3));
    EXPECT_TRUE(s.GetTranslation() == Float3(1, 2, 3));
    // Upper 3x3 is s * R, column 3 is (0, 0, 0, 1).
    Mat33 r = SomeRotation();
    // A rotation with unequal elements, so a transposed copy would show.
    Mat44 m(Float3(-4, 5, 6), r, 3);
    for (int i = 0; i < 3; ++i) {
        // The product of two floats is exact in double, so one rounding to float gives the element
        // to compare exactly.
        for (int j = 0; j < 3; ++j) EXPECT_EQ(m.m[i][j], float(3.0 * r.m[i][j]));
        EXPECT_EQ(m.m[i][3], 0.0f);
    }
    EXPECT_EQ(m.m[3][3], 1.0f);
}

TEST(Mat44Math, PointTransformIgnoresColumn3) {
    // Column 3 holds 7, 8, 9 and 5, which would change the result if it were used. The point comes
    // out as (22, 26, 30), without a division by a fourth coordinate.
    Mat44 m(1, 2, 3, 7, 4, 5, 6, 8, 7, 8, 9, 9, 10, 11, 12, 5);
    Float3 p = m * Float3(1, 1, 1);
    EXPECT_TRUE(p == Float3(1 + 4 + 7 + 10, 2 + 5 + 8 + 11, 3 + 6 + 9 + 12));
    // Rotation then translation for a point.
    Mat33 rz(0, 1, 0, -1, 0, 0, 0, 0, 1); // row-vector: (1,0,0) -> (0,1,0)
    // The rotation gives (0, 1, 0) and the translation then makes it (10, 1, 0). Translating first
    // would turn (11, 0, 0) into (0, 11, 0).
    Mat44 t(Float3(10, 0, 0), rz, 1);
    EXPECT_TRUE(t * Float3(1, 0, 0) == Float3(10, 1, 0));
}

TEST(Mat44Math, ProductKeepsFloat32RunningSum) {
    // The same numbers as in the Mat33 rounding test, which expects 1. Mat44 keeps its running sum
    // in float: 1e8, then 1e8 again, then 0. Summing in double would change the low bits of
    // combined transforms.
    Mat44 a(1e8f, 1, -1e8f, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    Mat44 b(1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1);
    // Summed in float32 after each term: 1e8 + 1 rounds back to 1e8.
    EXPECT_EQ((a * b).m[0][0], 0.0f);
    // The compound form must round like the binary one.
    Mat44 c = a;
    c *= b;
    EXPECT_EQ(c.m[0][0], 0.0f);
    // A double sum would have given 1.
    double exact = 0;
    // Confirms that these inputs really tell the two ways of summing apart.
    for (int k = 0; k < 4; ++k) exact += double(a.m[0][k]) * b.m[k][0];
    EXPECT_EQ(exact, 1.0);
}

TEST(Mat44Math, ProductOrderAndSelfAssign) {
    Mat44 a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    Mat44 b(2, 0, 1, 0, 0, 1, 0, 3, 1, 0, 0, 0, 0, 2, 0, 1);
    // The order matters: a * b starts with 1 * 2 + 3 * 1 = 5, while b * a would start with 2 * 1 +
    // 1 * 9 = 11.
    Mat44 p = a * b;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // Small whole numbers add up exactly in float, so the check does not depend on
            // rounding.
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
            EXPECT_EQ(p.m[i][j], s);
        }
    Mat44 sq = a * a;
    Mat44 self = a;
    // The operand is also the target, so the product has to be finished before it is stored;
    // elements replaced early would spoil the later sums.
    self *= self;
    EXPECT_TRUE(self == sq);
    EXPECT_TRUE(a * Mat44() == a);
    EXPECT_TRUE(Mat44() * a == a);
}

TEST(Mat44Math, ScalarSumAndEquality) {
    Mat44 a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    Mat44 twice = a * 2.0f;
    EXPECT_TRUE(twice == a + a);
    Mat44 c = a;
    c *= 2.0f;
    EXPECT_TRUE(c == twice);
    Mat44 d = a;
    d += a;
    EXPECT_TRUE(d == twice);
    EXPECT_FALSE(a == twice);
    Mat44 e = a;
    // One element moved by the smallest possible step is enough to make matrices unequal.
    e.m[3][3] = std::nextafter(16.0f, 17.0f);
    EXPECT_FALSE(a == e);
    Mat44 f;
    f = a;
    EXPECT_TRUE(f == a);
}

TEST(Mat44Math, RotationScaleAndTranslation) {
    Mat33 r = SomeRotation();
    Mat44 m(Float3(1, -2, 3), r, 2.5f);
    // The translation is copied out and compared exactly; scale and rotation go through row
    // lengths, so they need a tolerance.
    EXPECT_TRUE(m.GetTranslation() == Float3(1, -2, 3));
    Float3 s = m.GetScale();
    EXPECT_NEAR(s.x, 2.5f, 1e-5);
    EXPECT_NEAR(s.y, 2.5f, 1e-5);
    EXPECT_NEAR(s.z, 2.5f, 1e-5);
    ExpectMatNear(m.GetRotation(), r, 1e-6f);
}

TEST(Mat44Math, DecomposeRoundTrip) {
    Mat33 r = SomeRotation();
    Float3 t0(4, 5, -6);
    Mat44 m(t0, r, 1.75f);
    Float3 t;
    Mat33 rot;
    // The three outputs start from values other than the expected ones, so the results must come
    // from Decompose.
    float s = 0;
    m.Decompose(t, rot, s);
    EXPECT_TRUE(t == t0);
    ExpectMatNear(rot, r, 1e-6f);
    EXPECT_NEAR(s, 1.75f, 1e-6);
}

TEST(Mat44Math, DecomposeAveragesNonUniformScale) {
    // Rows of lengths 1, 2 and 3.
    Mat44 m(0.6f, 0.8f, 0, 0, 0, 0, 2, 0, -2.4f, 1.8f, 0, 0, 7, 8, 9, 1);
    Float3 t;
    Mat33 rot;
    float s = 0;
    m.Decompose(t, rot, s);
    EXPECT_TRUE(t == Float3(7, 8, 9));
    // The single scale is the mean of the row lengths, (1 + 2 + 3) / 3 = 2.
    EXPECT_FLOAT_EQ(s, 2.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(Float3(rot.m[i][0], rot.m[i][1], rot.m[i][2]).Magnitude(), 1.0f, 1e-6);
    // Each row is divided by its own length and not by the mean: -2.4 / 3 = -0.8, where the mean
    // would give -1.2. With uneven scales, putting the three parts together again therefore does
    // not return the original matrix.
    EXPECT_NEAR(rot.m[2][0], -0.8f, 1e-6);
    EXPECT_NEAR(rot.m[1][2], 1.0f, 1e-6);
}

TEST(Mat44Math, SubmatrixCofactorDeterminant) {
    Mat44 a(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_TRUE(SameMat(a.Submatrix(0, 0), Mat33(6, 7, 8, 10, 11, 12, 14, 15, 16)));
    // The arguments name the row and column struck out, from 0: this one drops 5 to 8 and the
    // column 3, 7, 11, 15.
    EXPECT_TRUE(SameMat(a.Submatrix(1, 2), Mat33(1, 2, 4, 9, 10, 12, 13, 14, 16)));
    EXPECT_TRUE(SameMat(a.Submatrix(3, 3), Mat33(1, 2, 3, 5, 6, 7, 9, 10, 11)));
    Mat44 d(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5);
    EXPECT_EQ(d.Determinant(), 120.0f);
    // What is left after striking row 0 and column 0 is 3 * 4 * 5 = 60.
    EXPECT_EQ(d.Cofactor(0, 0), 60.0f);
    // The rows rise in even steps, so they are linearly dependent and the matrix has no inverse.
    EXPECT_EQ(a.Determinant(), 0.0f);
    Mat44 b(1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    // The lower right block is the identity, so this is 1 * 4 - 2 * 3 = -2.
    EXPECT_EQ(b.Determinant(), -2.0f);
    // Sign (-1)^(i+j): cofactor (0,1) of b is -det(3,0,0;0,1,0;0,0,1) = -3.
    EXPECT_EQ(b.Cofactor(0, 1), -3.0f);
    // Striking row 1 and column 0 leaves a determinant of 2, and the odd index sum makes it
    // negative.
    EXPECT_EQ(b.Cofactor(1, 0), -2.0f);
    EXPECT_EQ(b.Cofactor(1, 1), 1.0f);
}

TEST(Mat44Math, InverseTimesTransformIsIdentity) {
    Mat44 m(Float3(3, -1, 2), SomeRotation(), 1.5f);
    // Both orders are checked, as a left inverse computed with errors need not work equally well
    // on the right.
    ExpectMatNear(m.Inverse() * m, Mat44(), 1e-5f);
    ExpectMatNear(m * m.Inverse(), Mat44(), 1e-5f);
    Mat44 b(1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    // Element (j, i) = Cofactor(i, j) / det.
    Mat44 inv = b.Inverse();
    EXPECT_FLOAT_EQ(inv.m[0][0], -2.0f);
    // Cofactor(1, 0) / det = -2 / -2 = 1, while [1][0] is Cofactor(0, 1) / det = -3 / -2 = 1.5.
    // The two differ, so a forgotten transposition would show.
    EXPECT_FLOAT_EQ(inv.m[0][1], 1.0f);
    EXPECT_FLOAT_EQ(inv.m[1][0], 1.5f);
    EXPECT_FLOAT_EQ(inv.m[1][1], -0.5f);
}

TEST(Mat44Math, InverseOfZeroIsNaN) {
    Mat44 zero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    Mat44 inv;
    // A singular matrix does not throw: cofactors and determinant are all 0, and 0 / 0 fills the
    // result with NaN. Callers must check the determinant themselves if that can happen.
    EXPECT_NO_THROW(inv = zero.Inverse());
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_TRUE(std::isnan(inv.m[i][j])) << i << "," << j;
}

// ---- Printers ---------------------------------------------------------------

TEST(ValuePrinters, ExactText) {
    std::ostringstream os;
    // Numbers are right-aligned to six characters, so 1 gets five spaces in front.
    PrintFloat3(os, Float3(1, 2.5f, -3));
    EXPECT_EQ(os.str(), "(     1,   2.5,    -3)");

    ColorRGB red;
    red.r = 1;
    EXPECT_EQ(Text(red), "{R:     1 G:     0 B:     0}");

    ColorRGBA rgba;
    rgba.r = 0.25f;
    rgba.g = 0.5f;
    rgba.b = 0.75f;
    rgba.a = 1;
    EXPECT_EQ(Text(rgba), "{R:  0.25 G:   0.5 B:  0.75 A:     1}");

    Quaternion q;
    q.w = 1;
    EXPECT_EQ(Text(q), "[     1,(     0,     0,     0)]");

    UVCoord uv;
    // 0.1f is not exactly 0.1, but six significant digits hide the difference.
    uv.u = 0.1f;
    uv.v = -0.5f;
    EXPECT_EQ(Text(uv), "(   0.1,  -0.5)");

    Float4 f4;
    f4.x = 1;
    f4.y = 2;
    f4.z = 3;
    f4.w = 4;
    EXPECT_EQ(Text(f4), "{     1,     2,     3,     4}");
}

TEST(ValuePrinters, TriangleIndicesAreUnsigned) {
    EXPECT_EQ(Text(Triangle(0, 12, 345)), "{     0,    12,   345}");
    // Indices above 32767 must not come out negative.
    EXPECT_EQ(Text(Triangle(40000, 65535, 32768)), "{ 40000, 65535, 32768}");
}

TEST(ValuePrinters, DefaultFloatFormat) {
    // Six is a minimum width: longer numbers are printed whole and push the line out. Six
    // significant digits turn 1234567 into 1.23457e+06, and 0.00001 switches to an exponent while
    // 0.0001 below does not.
    EXPECT_EQ(Text(Float3(1234567.0f, 0.00001f, 3.14159265f)), "(1.23457e+06, 1e-05,3.14159)");
    EXPECT_EQ(Text(Float3(123456.0f, 0.0001f, -0.0f)), "(123456,0.0001,    -0)");
}

// The listing formats numbers into its text without a stream; each form
// must be what a stream in its first state prints. NaNs keep their sign, as
// the C library of Linux prints them (the Windows one drops it), so that a
// listing is the same on both.
TEST(ValuePrinters, StringFormsAreTheStreamForms) {
    const float inf = std::numeric_limits<float>::infinity();
    // Chosen around the places where the format changes: both zeros, the largest float, the
    // smallest normal and subnormal ones, both infinities, and 999999.5, which rounds up at six
    // digits to 1e+06.
    const float cases[] = {0.0f, -0.0f, 1.0f, -2.5f, 0.1f, 1e-5f, 123456.0f, 1234567.0f,
                           -9.87654e-12f, 3.4028235e38f, 1.4e-45f, 1.17549435e-38f, 999999.5f,
                           inf, -inf};
    for (float f : cases) {
        SCOPED_TRACE(Text(f));
        std::string one;
        AppendText(one, f);
        EXPECT_EQ(one, Text(f));
        // The lone float above has no padding, while inside a vector, quaternion or matrix it is
        // padded to six, so both paths need the check.
        const Float3 v(f, 1.0f, f);
        std::string three;
        AppendText(three, v);
        EXPECT_EQ(three, Text(v));
        Quaternion q;
        q.w = f;
        q.y = -f;
        std::string quat;
        AppendText(quat, q);
        EXPECT_EQ(quat, Text(q));
        const Mat33 m(f, 0, 1, 2, f, 3, 4, 5, f);
        std::string rows;
        AppendText(rows, m);
        EXPECT_EQ(rows, Text(m));
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Compared with fixed text and not with a stream, whose output for a negative NaN depends on
    // the platform.
    const std::pair<float, const char*> nans[] = {
        {nan, "nan"}, {-nan, "-nan"}, {std::numeric_limits<float>::signaling_NaN(), "nan"}};
    for (const auto& [f, text] : nans) {
        std::string one, three;
        AppendText(one, f);
        EXPECT_EQ(one, text);
        AppendText(three, Float3(f, 0, 0));
        // The padding is what remains of six characters: three spaces before "nan", two before
        // "-nan".
        EXPECT_EQ(three, "(" + std::string(6 - std::strlen(text), ' ') + text + ",     0,     0)");
    }
    for (uint64_t n : {uint64_t(0), uint64_t(7), uint64_t(65535), uint64_t(4294967295u)}) {
        std::string text;
        AppendText(text, n);
        EXPECT_EQ(text, Text(n));
    }
    std::string negative;
    // Written as a subtraction because 2147483648 does not fit an int, so the value cannot be a
    // plain negated int literal.
    AppendText(negative, int64_t(-2147483647 - 1));
    EXPECT_EQ(negative, "-2147483648");
    std::string triangle;
    // 1234567 % 65536 is 54919, an index above the signed 16-bit range.
    AppendText(triangle, Triangle(0, 1234567 % 65536, 65535));
    EXPECT_EQ(triangle, Text(Triangle(0, 1234567 % 65536, 65535)));
}

TEST(ValuePrinters, Matrices) {
    // A matrix starts with a line end and has none after its last row, so it can follow a label on
    // the same line.
    EXPECT_EQ(Text(IdentityMat22), "\n   |     1,     0 |\n   |     0,     1 |");
    std::ostringstream os;
    PrintMat22(os, Mat22());
    EXPECT_EQ(os.str(), "\n   |     1,     0 |\n   |     0,     1 |");
    EXPECT_EQ(Text(Mat33(1, 2, 3, 4, 5, 6, 7, 8, 9.5f)),
              "\n   |     1,     2,     3 |\n   |     4,     5,     6 |\n   |     7,     8,   9.5 |");
    EXPECT_EQ(Text(Mat44()), "\n   |     1,     0,     0,     0 |"
                             "\n   |     0,     1,     0,     0 |"
                             "\n   |     0,     0,     1,     0 |"
                             "\n   |     0,     0,     0,     1 |");
}

// Counts flushes of the stream it backs.
class FlushCounter : public std::stringbuf {
  public:
    int syncs = 0;

  protected:
    // std::flush and std::endl reach the buffer through this call, so counting here counts
    // flushes; the base call keeps the usual behaviour.
    int sync() override {
        ++syncs;
        return std::stringbuf::sync();
    }
};

TEST(ValuePrinters, MatrixRowsFlush) {
    FlushCounter buf;
    std::ostream os(&buf);
    PrintMat33(os, Mat33());
    // One flush for each of the three rows. The text ends in '|', so the flush must not come with
    // a line end after the last row.
    EXPECT_EQ(buf.syncs, 3);
    EXPECT_EQ(buf.str().back(), '|');
}

TEST(ValuePrinters, OperatorsMatchPrinters) {
    std::ostringstream a, b;
    // 1e7f prints with an exponent, so the comparison covers that form too.
    Float3 f(0.5f, 1e7f, -2);
    PrintFloat3(a, f);
    b << f;
    EXPECT_EQ(a.str(), b.str());
    std::ostringstream c, d;
    Mat44 m(Float3(1, 2, 3), Mat33(), 2);
    PrintMat44(c, m);
    d << m;
    EXPECT_EQ(c.str(), d.str());
    // Printers return the stream and write no line end.
    std::ostringstream e;
    // Chaining works because the printer returns its stream, and the bar right behind the text
    // proves nothing was added after it.
    PrintQuaternion(e, Quaternion()) << "|";
    EXPECT_EQ(e.str(), "[     0,(     0,     0,     0)]|");
}

// ---- FixedArray -------------------------------------------------------------

TEST(FixedArrayTest, ZeroWhenBuilt) {
    FixedArray<3, uint8_t> a;
    EXPECT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], 0);
    EXPECT_EQ(a[2], 0);
    FixedArray<17, float> f;
    for (std::size_t i = 0; i < f.size(); ++i) EXPECT_EQ(f[i], 0.0f);
    FixedArray<6, uint16_t> u;
    for (std::size_t i = 0; i < u.size(); ++i) EXPECT_EQ(u[i], 0);
    // Zeroing has to reach through the outer array into the inner ones.
    FixedArray<2, FixedArray<5, float>> rows;
    for (std::size_t i = 0; i < 2; ++i)
        for (std::size_t j = 0; j < 5; ++j) EXPECT_EQ(rows[i][j], 0.0f);
}

TEST(FixedArrayTest, CopiesEveryElement) {
    FixedArray<3, uint8_t> a;
    a[0] = 1;
    a[1] = 200;
    a[2] = 255;
    FixedArray<3, uint8_t> b(a);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], 200);
    EXPECT_EQ(b[2], 255);
    FixedArray<3, uint8_t> c;
    // Assignment replaces the contents of an array already built, a separate path from the copy
    // constructor above.
    c = a;
    EXPECT_EQ(c[0], 1);
    EXPECT_EQ(c[1], 200);
    EXPECT_EQ(c[2], 255);
    a[1] = 7; // the copies are independent
    EXPECT_EQ(b[1], 200);
    EXPECT_EQ(c[1], 200);
    // Reading through a const reference shows the later change, as it refers to a itself and not
    // to a copy.
    const FixedArray<3, uint8_t>& ca = a;
    EXPECT_EQ(ca[1], 7);

    FixedArray<2, FixedArray<5, float>> rows;
    rows[1][4] = 2.5f;
    // Copying the outer array copies the inner arrays with it, both the element that was set and
    // the ones still zero.
    FixedArray<2, FixedArray<5, float>> rows2 = rows;
    EXPECT_EQ(rows2[1][4], 2.5f);
    EXPECT_EQ(rows2[0][4], 0.0f);
}

} // namespace
} // namespace Vornik
