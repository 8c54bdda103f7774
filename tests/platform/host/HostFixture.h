// Shared pieces of the host stand-in's tests.
#pragma once

#include "host/sdk.h"
#include "host/testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// Resets the host on both sides of a test, so that it neither starts from state left by earlier
// code nor leaves its own behind.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override { host::test::Reset(); }
    void TearDown() override { host::test::Reset(); }
};

inline Matrix3 RotationMatrix(float angle, const Point3& axis) {
    Matrix3 m;
    QFromAngAxis(angle, axis).MakeMatrix(m);
    return m;
}

// A rigid transform: rotate by q, then move by t (row vectors).
inline Matrix3 Rigid(const Quat& q, const Point3& t) {
    Matrix3 m;
    q.MakeMatrix(m);
    m.SetTrans(t);
    return m;
}

// Returns an AssertionResult rather than a bool, so that EXPECT_TRUE prints both matrices on a
// mismatch.
inline ::testing::AssertionResult MatrixNear(const Matrix3& a, const Matrix3& b,
                                             float eps = 1e-5f) {
    if (a.Equals(b, eps)) return ::testing::AssertionSuccess();
    auto rows = [](const Matrix3& m) {
        std::string s;
        // Four rows of three: the rotation rows, then the translation.
        for (int i = 0; i < 4; ++i) {
            s += "(";
            s += std::to_string(m[i].x);
            s += ",";
            s += std::to_string(m[i].y);
            s += ",";
            s += std::to_string(m[i].z);
            s += ")";
        }
        return s;
    };
    return ::testing::AssertionFailure() << rows(a) << " vs " << rows(b);
}

// The tolerance holds for each axis, not for the distance: differences of 0.9e-5 on all three axes
// pass, though the points are about 1.56e-5 apart.
inline ::testing::AssertionResult PointNear(const Point3& a, const Point3& b, float eps = 1e-5f) {
    if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << "," << a.y << "," << a.z << ") vs ("
                                         << b.x << "," << b.y << "," << b.z << ")";
}

// Same rotation: q and -q are one rotation.
inline ::testing::AssertionResult QuatNear(const Quat& a, const Quat& b, float eps = 1e-5f) {
    // A negative dot product means the two lie in opposite hemispheres, so b is negated before
    // comparing. For (0,0,0,1) and (0,0,0,-1) d is -1, the sign flips b, and they match.
    const float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    const float sign = d < 0 ? -1.0f : 1.0f;
    if (std::fabs(a.x - sign * b.x) <= eps && std::fabs(a.y - sign * b.y) <= eps &&
        std::fabs(a.z - sign * b.z) <= eps && std::fabs(a.w - sign * b.w) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << a.x << "," << a.y << "," << a.z << "," << a.w << ") vs (" << b.x << "," << b.y
           << "," << b.z << "," << b.w << ")";
}
