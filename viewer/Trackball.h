#pragma once

#include "viewer/Quaternion.h"
#include "viewer/Vector3.h"

// Trackball: turns mouse drags across a window into a rotation about the
// window's centre. A window point is lifted onto a sphere of the given radius
// (in normalised window coordinates: centre (0, 0), right edge x = 1, top
// edge y = 1) that turns into a hyperbolic sheet towards the rim, and the
// rotation between two lifted points accumulates in a unit quaternion.
//
// The radius is kept within [0.1, 1.0]. A window of width or height 0 has no
// normalised coordinates: drags in it do nothing.
class Trackball {
public:
    static constexpr float kMinimumRadius = 0.1f;
    static constexpr float kMaximumRadius = 1.0f;

    Trackball(float radius, const UnitQuaternion& rotation);

    void SetWindowSize(float width, float height)
    {
        width_ = width;
        height_ = height;
    }
    void BeginDrag(float px, float py);
    // Turns the rotation by the way from the last point to (px, py) while a
    // drag is on.
    void Drag(float px, float py);
    // Ends the drag; the release point adds no rotation.
    void EndDrag(float px, float py);
    bool IsDragging() const { return dragging_; }

    float GetRadius() const { return radius_; }
    const UnitQuaternion& GetRotation() const { return rotation_; }
    void SetRotation(const UnitQuaternion& rotation) { rotation_ = rotation; }

    // The lift of normalised (x, y) onto the ball of radius r: the sphere
    // inside r / sqrt(2), the sheet r^2 / (2d) outside.
    static Vector3 ProjectToSphere(float r, float x, float y);
    // The rotation that takes lifted point p1 to lifted point p2 on a ball of
    // radius r (identity about (1, 0, 0) when they coincide).
    static UnitQuaternion RotationBetween(float r, const Vector3& p1, const Vector3& p2);

private:
    bool Normalise(float px, float py, float& x, float& y) const;

    float radius_ = 0.6f;
    float width_ = 0.0f;
    float height_ = 0.0f;
    float lastX_ = 0.0f;
    float lastY_ = 0.0f;
    bool dragging_ = false;
    UnitQuaternion rotation_;
};
