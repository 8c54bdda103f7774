#include "HostFixture.h"

#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

TEST(HostMath, RowVectorConvention) {
    // A positive turn about Z takes the x axis to the y axis, and a point is
    // scaled, then rotated, then moved when the matrices are multiplied left
    // to right.
    EXPECT_TRUE(
        PointNear(Point3(1, 0, 0) * RotationMatrix(kPi / 2, Point3(0, 0, 1)), Point3(0, 1, 0)));
    const Matrix3 m = ScaleMatrix(Point3(2, 2, 2)) * RotationMatrix(kPi / 2, Point3(0, 0, 1)) *
                      TransMatrix(Point3(10, 0, 0));
    EXPECT_TRUE(PointNear(Point3(1, 0, 0) * m, Point3(10, 2, 0)));
}

TEST(HostMath, QuatFromMatrixFollowsTheLibraryFormula) {
    // Hand-evaluated with the library's formula on the rows as they stand:
    // both of its branches (positive trace, and the largest diagonal).
    const struct {
        Matrix3 m;
        Quat q;
    } cases[] = {
        {Matrix3(), Quat(0, 0, 0, 1)},
        {Matrix3(Point3(0, 1, 0), Point3(-1, 0, 0), Point3(0, 0, 1), Point3(5, 6, 7)),
         Quat(0, 0, 0.70710677f, 0.70710677f)},
        {Matrix3(Point3(1, 0, 0), Point3(0, -1, 0), Point3(0, 0, -1), Point3()), Quat(1, 0, 0, 0)},
        {Matrix3(Point3(-1, 0, 0), Point3(0, -1, 0), Point3(0, 0, 1), Point3()), Quat(0, 0, 1, 0)},
    };
    for (const auto& c : cases) {
        const Quat q(c.m);
        EXPECT_FLOAT_EQ(q.x, c.q.x);
        EXPECT_FLOAT_EQ(q.y, c.q.y);
        EXPECT_FLOAT_EQ(q.z, c.q.z);
        EXPECT_FLOAT_EQ(q.w, c.q.w);
    }
}

TEST(HostMath, QuatAndMatrixAreInverse) {
    const Quat rotations[] = {
        Quat(),
        QFromAngAxis(kPi / 2, Point3(0, 0, 1)),
        QFromAngAxis(kPi, Point3(1, 0, 0)),
        QFromAngAxis(2.5f, Point3(1, 2, 3)),
        QFromAngAxis(3.0f, Point3(1, 1, 0)),
        QFromAngAxis(-0.7f, Point3(0, 1, 0)),
    };
    for (const Quat& q : rotations) {
        Matrix3 m;
        q.MakeMatrix(m);
        EXPECT_TRUE(QuatNear(Quat(m), q));
        Matrix3 back;
        Quat(m).MakeMatrix(back);
        EXPECT_TRUE(MatrixNear(back, m));
    }
    // A quaternion of another length is the same rotation.
    Matrix3 scaled, unit;
    Quat(0, 0, 2, 2).MakeMatrix(scaled);
    Quat(0, 0, 0.70710677f, 0.70710677f).MakeMatrix(unit);
    EXPECT_TRUE(MatrixNear(scaled, unit));
}

TEST(HostMath, QuatProductAppliesLeftOperandFirst) {
    const Quat a = QFromAngAxis(0.4f, Point3(1, 0, 0));
    const Quat b = QFromAngAxis(1.1f, Point3(0, 1, 1));
    Matrix3 ma, mb, mab;
    a.MakeMatrix(ma);
    b.MakeMatrix(mb);
    (a * b).MakeMatrix(mab);
    EXPECT_TRUE(MatrixNear(mab, ma * mb));
    EXPECT_TRUE(QuatNear(a * a.Inverse(), Quat()));
    EXPECT_TRUE(QuatNear(a.Conjugate(), a.Inverse()));
}

TEST(HostMath, AngAxisRoundTrip) {
    for (const Quat& q : {QFromAngAxis(0.5f, Point3(0, 0, 1)),
                          QFromAngAxis(4.0f, Point3(1, -2, 0.5f)), Quat(0, 0, 0, -1)}) {
        const AngAxis a(q);
        EXPECT_GE(a.angle, 0.0f);
        EXPECT_LE(a.angle, 2 * kPi + 1e-5f);
        const Quat back(a);
        Quat n = q;
        n.Normalize();
        // The same quaternion, not merely the same rotation.
        EXPECT_NEAR(back.w, n.w, 1e-5f);
        EXPECT_NEAR(back.x, n.x, 1e-5f);
    }
    EXPECT_TRUE(PointNear(AngAxis(Quat()).axis, Point3(1, 0, 0)));
    EXPECT_FLOAT_EQ(AngAxis(Quat()).angle, 0.0f);
}

TEST(HostMath, Matrix3Flags) {
    const Matrix3 identity;
    EXPECT_EQ(identity.GetIdentFlags(), MAT_IDENT);
    // The four-row constructor validates: a pure rotation keeps unit rows.
    const Matrix3 rot(Point3(0, 1, 0), Point3(-1, 0, 0), Point3(0, 0, 1), Point3());
    EXPECT_EQ(rot.GetIdentFlags(), POS_IDENT | SCL_IDENT);
    const Matrix3 scaled(Point3(2, 0, 0), Point3(0, 2, 0), Point3(0, 0, 2), Point3(1, 0, 0));
    EXPECT_EQ(scaled.GetIdentFlags(), ROT_IDENT);
    // SetTrans clears the translation flag whatever the value; SetRow of an
    // axis clears the rotation and scale flags.
    Matrix3 m;
    m.SetTrans(Point3());
    EXPECT_EQ(m.GetIdentFlags(), ROT_IDENT | SCL_IDENT);
    m.SetRow(1, Point3(0, 1, 0));
    EXPECT_EQ(m.GetIdentFlags(), 0u);
    m.ValidateFlags();
    EXPECT_EQ(m.GetIdentFlags(), MAT_IDENT);
    EXPECT_THROW(m.SetRow(4, Point3()), std::out_of_range);
    EXPECT_THROW((void)Point3()[3], std::out_of_range);
}

TEST(HostMath, Inverse) {
    const Matrix3 m = ScaleMatrix(Point3(1, 2, 3)) * RotationMatrix(1.2f, Point3(1, 1, 0)) *
                      TransMatrix(Point3(4, -5, 6));
    EXPECT_TRUE(MatrixNear(m * Inverse(m), Matrix3()));
    EXPECT_TRUE(MatrixNear(Inverse(m) * m, Matrix3()));
    const Matrix3 singular(Point3(1, 0, 0), Point3(2, 0, 0), Point3(0, 0, 1), Point3(1, 2, 3));
    EXPECT_TRUE(Inverse(singular) == Matrix3());
}

TEST(HostMath, DecomposeMatrix) {
    const Quat q = QFromAngAxis(0.8f, Point3(0, 1, 0));
    Matrix3 r;
    q.MakeMatrix(r);
    // Rows of lengths 1, 2 and 3: each row is normalised on its own.
    Matrix3 m(r[0], r[1] * 2, r[2] * 3, Point3(7, 8, 9));
    Point3 pos, scale;
    Quat rot;
    DecomposeMatrix(m, pos, rot, scale);
    EXPECT_TRUE(PointNear(pos, Point3(7, 8, 9)));
    EXPECT_TRUE(PointNear(scale, Point3(1, 2, 3)));
    EXPECT_TRUE(QuatNear(rot, q));
}

} // namespace
