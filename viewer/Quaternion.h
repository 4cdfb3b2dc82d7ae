#pragma once

#include "viewer/Matrix4.h"
#include "viewer/Vector3.h"

// Quaternion: w is the scalar part, (x, y, z) the vector part. The 3-D gel
// view keeps its rotation in one; a plain quaternion need not have unit
// length, so its matrix scales by 2 / |q|^2 (0 for the zero quaternion).
class Quaternion {
public:
    Quaternion() = default;
    Quaternion(float w, float x, float y, float z) : w(w), x(x), y(y), z(z) {}
    virtual ~Quaternion() = default;
    Quaternion(const Quaternion&) = default;
    Quaternion& operator=(const Quaternion&) = default;

    virtual Matrix4 ToMatrix() const;

    // Divides all four parts by the norm.
    void Normalize();
    // this = this (x) q, the Hamilton product.
    void Multiply(const Quaternion& q);
    float Norm2() const { return w * w + x * x + y * y + z * z; }

    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

protected:
    // The rotation matrix with factor s in place of 2.
    Matrix4 MatrixWithFactor(float s) const;
};

// UnitQuaternion: a quaternion kept at length 1, a rotation. The default is
// the identity.
class UnitQuaternion : public Quaternion {
public:
    UnitQuaternion() = default;
    // The rotation by `angle` radians about `axis` (normalised here).
    UnitQuaternion(float angle, const Vector3& axis);
    // A copy of q divided by its norm.
    explicit UnitQuaternion(const Quaternion& q);

    Matrix4 ToMatrix() const override;
    // The rotation angle 2 acos(w), in radians.
    float Angle() const;
};
