/*
 * Accumulates pointer movement into rotation_ step by step: BeginDrag stores a normalised start
 * point, Drag turns by the way from the stored point to the new one and stores the new one, and
 * EndDrag clears the state. Without a positive window size no drag starts.
 */
#include "viewer/Trackball.h"

#include <algorithm>
#include <cmath>

Trackball::Trackball(float radius, const UnitQuaternion& rotation)
    : radius_(std::clamp(radius, kMinimumRadius, kMaximumRadius)), rotation_(rotation)
{
}

bool Trackball::Normalise(float px, float py, float& x, float& y) const
{
    if (!(width_ > 0.0f) || !(height_ > 0.0f))
        return false;
    x = (2.0f * px - width_) / width_;
    y = (height_ - 2.0f * py) / height_;
    return true;
}

void Trackball::BeginDrag(float px, float py)
{
    float x = 0.0f;
    float y = 0.0f;
    if (!Normalise(px, py, x, y))
        return;
    lastX_ = x;
    lastY_ = y;
    dragging_ = true;
}

void Trackball::Drag(float px, float py)
{
    float x = 0.0f;
    float y = 0.0f;
    if (!dragging_ || !Normalise(px, py, x, y))
        return;
    const Vector3 p1 = ProjectToSphere(radius_, lastX_, lastY_);
    const Vector3 p2 = ProjectToSphere(radius_, x, y);
    rotation_.Multiply(RotationBetween(radius_, p1, p2));
    // Products drift off unit length over long drags.
    rotation_.Normalize();
    lastX_ = x;
    lastY_ = y;
}

void Trackball::EndDrag(float /*px*/, float /*py*/)
{
    dragging_ = false;
    lastX_ = 0.0f;
    lastY_ = 0.0f;
}

Vector3 Trackball::ProjectToSphere(float r, float x, float y)
{
    const float d2 = x * x + y * y;
    // The branches meet at d2 = r^2 / 2: for r = 0.6 both give z of about 0.424 there, so z has no
    // jump.
    const float z = d2 < r * r / 2.0f ? std::sqrt(r * r - d2) : r * r / (2.0f * std::sqrt(d2));
    return {x, y, z};
}

UnitQuaternion Trackball::RotationBetween(float r, const Vector3& p1, const Vector3& p2)
{
    const Vector3 axis = Vector3::OrDefault(Vector3::Cross(p2, p1), {1.0f, 0.0f, 0.0f});
    // Points on the sheet can lie more than 2r apart; the clamp keeps asin defined and limits one
    // step to half a turn.
    const float t = std::clamp(Vector3::Length(Vector3::Sub(p1, p2)) / (2.0f * r), -1.0f, 1.0f);
    return UnitQuaternion(2.0f * std::asin(t), axis);
}
