#pragma once

#include <cmath>

// Vector3: a point or direction of the 3-D gel view, in the view's model
// units (floats, as handed to OpenGL).
struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    static Vector3 Add(const Vector3& a, const Vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    static Vector3 Sub(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    static Vector3 Cross(const Vector3& a, const Vector3& b)
    {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static Vector3 Scale(float s, const Vector3& a) { return {s * a.x, s * a.y, s * a.z}; }
    static float Length(const Vector3& a) { return std::sqrt(Dot(a, a)); }
    // a times the reciprocal of its length; the zero vector gives non-finite
    // components, so callers pass vectors through OrDefault first.
    static Vector3 Normalized(const Vector3& a) { return Scale(1.0f / Length(a), a); }
    // d when every component of a is below 1e-7 in size, else a.
    static Vector3 OrDefault(const Vector3& a, const Vector3& d)
    {
        constexpr float kTiny = 1e-7f;
        if (std::fabs(a.x) < kTiny && std::fabs(a.y) < kTiny && std::fabs(a.z) < kTiny)
            return d;
        return a;
    }

    bool operator==(const Vector3&) const = default;
};
