#include "viewer/Quaternion.h"

#include <algorithm>
#include <cmath>

Matrix4 Quaternion::MatrixWithFactor(float s) const
{
    Matrix4 r;
    r.m = {1 - s * (y * y + z * z), s * (x * y - w * z), s * (x * z + w * y), 0,
           s * (x * y + w * z), 1 - s * (x * x + z * z), s * (y * z - w * x), 0,
           s * (x * z - w * y), s * (y * z + w * x), 1 - s * (x * x + y * y), 0,
           0, 0, 0, 1};
    return r;
}

Matrix4 Quaternion::ToMatrix() const
{
    const float n = Norm2();
    return MatrixWithFactor(n > 0.0f ? 2.0f / n : 0.0f);
}

void Quaternion::Normalize()
{
    const float n = std::sqrt(Norm2());
    w /= n;
    x /= n;
    y /= n;
    z /= n;
}

void Quaternion::Multiply(const Quaternion& q)
{
    const Vector3 v1{x, y, z};
    const Vector3 v2{q.x, q.y, q.z};
    const Vector3 v = Vector3::Add(Vector3::Add(Vector3::Scale(w, v2), Vector3::Scale(q.w, v1)), Vector3::Cross(v1, v2));
    w = w * q.w - Vector3::Dot(v1, v2);
    x = v.x;
    y = v.y;
    z = v.z;
}

UnitQuaternion::UnitQuaternion(float angle, const Vector3& axis)
{
    const Vector3 a = Vector3::Scale(std::sin(angle / 2.0f), Vector3::Normalized(axis));
    w = std::cos(angle / 2.0f);
    x = a.x;
    y = a.y;
    z = a.z;
}

UnitQuaternion::UnitQuaternion(const Quaternion& q) : Quaternion(q)
{
    Normalize();
}

Matrix4 UnitQuaternion::ToMatrix() const
{
    return MatrixWithFactor(2.0f);
}

float UnitQuaternion::Angle() const
{
    return 2.0f * std::acos(std::clamp(w, -1.0f, 1.0f));
}
