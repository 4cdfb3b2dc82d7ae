/*
 * Checks the arithmetic that turns a mouse drag into a rotation, without opening a window. A
 * Trackball is given its window size before BeginDrag; Drag then projects the pressed and the
 * current point onto a curved surface and turns about the axis perpendicular to both. The later
 * cases cover the quaternion, matrix and vector types that hold such a rotation, where one changed
 * sign would turn the relief the wrong way.
 */
#include "viewer/Trackball.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

TEST(Trackball, TableOfDragCases)
{
    struct Row {
        const char* name;
        float radius;
        float fromX, fromY, toX, toY;  // pixels in a 200 x 200 window
        float angle;                   // radians
        Vector3 axis;                  // expected direction (ignored for angle 0)
    };
    // Third row in numbers: the centre projects to z = 0.8, and the right edge, at x = 1, gets z =
    // 0.64 / 2 = 0.32 from the outer sheet. The chord sqrt(1 + 0.48 * 0.48) = 1.109 over 2r = 1.6
    // gives 2 asin(0.693), about 1.532 radians.
    const Row rows[] = {
        {"a drag that does not move is the identity", 0.8f, 120, 80, 120, 80, 0.0f, {1, 0, 0}},
        {"points more than 2r apart give a half turn", 0.1f, 0, 100, 200, 100, kPi, {0, -1, 0}},
        {"centre to right edge turns about -y by about 88 degrees", 0.8f, 100, 100, 200, 100, 1.5325f, {0, -1, 0}},
        {"centre to top edge turns about +x", 0.8f, 100, 100, 100, 0, 1.5325f, {1, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Trackball ball(row.radius, UnitQuaternion());
        ball.SetWindowSize(200, 200);
        ball.BeginDrag(row.fromX, row.fromY);
        ball.Drag(row.toX, row.toY);
        const UnitQuaternion& q = ball.GetRotation();
        EXPECT_NEAR(q.Angle(), row.angle, 2e-3f);
        // A zero turn has no vector part, so there is no axis to normalise.
        if (row.angle > 0.0f) {
            const Vector3 axis = Vector3::Normalized({q.x, q.y, q.z});
            EXPECT_NEAR(axis.x, row.axis.x, 1e-4f);
            EXPECT_NEAR(axis.y, row.axis.y, 1e-4f);
            EXPECT_NEAR(axis.z, row.axis.z, 1e-4f);
        }
    }
}

TEST(Trackball, RightwardDragMovesTheFrontSideToTheRight)
{
    Trackball ball(0.8f, UnitQuaternion());
    ball.SetWindowSize(200, 200);
    ball.BeginDrag(100, 100);
    ball.Drag(200, 100);
    // The point facing the viewer (0, 0, 1) goes to positive x.
    const Matrix4 m = ball.GetRotation().ToMatrix();
    // At takes the row first: row 0 of column 2 is the x to which (0, 0, 1) is carried, here
    // sin(1.5325), about 0.999.
    const float x = m.At(0, 2);
    EXPECT_GT(x, 0.9f);
}

TEST(Trackball, ProjectionMeetsTheSheetAtRadiusOverRootTwo)
{
    const float r = 0.8f;
    const float d = r / std::sqrt(2.0f);
    // The two points lie just either side of the seam, so both formulas are used. At d, about
    // 0.566, the sphere's sqrt(r * r - d * d) and the sheet's r * r / (2 * d) both equal d, so a
    // drag across it does not jump.
    const Vector3 inside = Trackball::ProjectToSphere(r, d - 1e-4f, 0.0f);
    const Vector3 outside = Trackball::ProjectToSphere(r, d + 1e-4f, 0.0f);
    EXPECT_NEAR(inside.z, d, 1e-3f);
    EXPECT_NEAR(outside.z, d, 1e-3f);
    EXPECT_NEAR(Trackball::ProjectToSphere(r, 0, 0).z, r, 1e-6f);
}

TEST(Trackball, RadiusIsClampedToTenthAndOne)
{
    EXPECT_FLOAT_EQ(Trackball(0.05f, UnitQuaternion()).GetRadius(), 0.1f);
    EXPECT_FLOAT_EQ(Trackball(1.5f, UnitQuaternion()).GetRadius(), 1.0f);
    EXPECT_FLOAT_EQ(Trackball(0.8f, UnitQuaternion()).GetRadius(), 0.8f);
}

TEST(Trackball, ReleaseAddsNoRotationAndEndsTheDrag)
{
    Trackball ball(0.8f, UnitQuaternion());
    ball.SetWindowSize(100, 100);
    ball.BeginDrag(50, 50);
    // The release point is half a window away from the press, yet must not count as a last Drag. w
    // is the cosine of half the angle, so 1 means no turn.
    ball.EndDrag(100, 50);
    EXPECT_FALSE(ball.IsDragging());
    ball.Drag(0, 0);
    EXPECT_FLOAT_EQ(ball.GetRotation().w, 1.0f);
}

TEST(Trackball, ZeroSizedWindowDoesNothing)
{
    Trackball ball(0.8f, UnitQuaternion());
    ball.SetWindowSize(0, 0);
    // Pixels cannot be scaled by a size of zero, so the press must not start a drag.
    ball.BeginDrag(0, 0);
    ball.Drag(10, 10);
    EXPECT_FALSE(ball.IsDragging());
    EXPECT_FLOAT_EQ(ball.GetRotation().w, 1.0f);
}

TEST(Quaternion, MatrixLayoutIsOpenGlColumnOrder)
{
    // The first four floats are OpenGL's first column. The matrix is the
    // transpose of the textbook one: a quarter turn about z puts (0, -1, 0)
    // in column 0, which is what makes a rightward drag carry the front of
    // the relief to the right.
    const UnitQuaternion q(kPi / 2, {0, 0, 1});
    const Matrix4 m = q.ToMatrix();
    const float expected[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[static_cast<std::size_t>(i)], expected[i], 1e-6f) << "index " << i;
    // Row 1 of column 0 is the float at index 1: At(row, column) reads m[4 * column + row].
    EXPECT_NEAR(m.At(1, 0), -1.0f, 1e-6f);
}

TEST(Quaternion, PlainMatrixScalesByNormAndZeroGivesIdentity)
{
    const Quaternion doubled(2, 0, 0, 2);  // 2 x (quarter turn about z)
    const Matrix4 plain = doubled.ToMatrix();
    const Matrix4 unit = UnitQuaternion(doubled).ToMatrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(plain.m[static_cast<std::size_t>(i)], unit.m[static_cast<std::size_t>(i)], 1e-6f);
    const Matrix4 zero = Quaternion(0, 0, 0, 0).ToMatrix();
    // The comparison is exact: dividing by the zero norm would leave NaNs, which equal nothing.
    EXPECT_EQ(zero.m, Matrix4().m);
}

TEST(Quaternion, HamiltonProductComposesRotations)
{
    Quaternion a = UnitQuaternion(kPi / 2, {0, 0, 1});
    a.Multiply(UnitQuaternion(kPi / 2, {0, 0, 1}));
    EXPECT_NEAR(UnitQuaternion(a).Angle(), kPi, 1e-5f);
    Quaternion i(0, 1, 0, 0);
    // Multiply overwrites its left operand, and order matters: j i would give z = -1.
    i.Multiply(Quaternion(0, 0, 1, 0));  // i j = k
    EXPECT_EQ(i.w, 0.0f);
    EXPECT_EQ(i.z, 1.0f);
}

TEST(Vector3, OrDefaultReplacesOnlyTinyVectors)
{
    EXPECT_EQ(Vector3::OrDefault({1e-8f, -1e-8f, 0}, {1, 0, 0}), (Vector3{1, 0, 0}));
    EXPECT_EQ(Vector3::OrDefault({1e-6f, 0, 0}, {1, 0, 0}), (Vector3{1e-6f, 0, 0}));
    EXPECT_EQ(Vector3::Cross({1, 0, 0}, {0, 1, 0}), (Vector3{0, 0, 1}));
}

}  // namespace
