/*
 * Maps pixels between a source image and its rotated, quarter-turned or mirrored copy, and carries
 * the physical size along. TransformRaster walks the target and asks the transform's Backward for
 * the source pixel behind each position; Forward maps source coordinates to the target. Rotation
 * works in 16.16 fixed point about the two image centres, while quarter turns and mirrors are
 * exact index swaps.
 */
#include "core/image/ImageTransform.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr double kRadiansPerDegree = 0.017453292519943295;

// Products of 16.16 values with image sizes exceed 32 bits for large images,
// so every product is formed in 64 bits; >> of a negative value is an
// arithmetic shift in C++20.
int ClampToInt(int64_t v)
{
    return static_cast<int>(std::clamp<int64_t>(v, 0, std::numeric_limits<int>::max()));
}

}  // namespace

RotationTransform::RotationTransform(double degrees, int sourceWidth, int sourceHeight)
    : s_(static_cast<int64_t>(std::trunc(std::sin(degrees * kRadiansPerDegree) * 65536))),
      c_(static_cast<int64_t>(std::trunc(std::cos(degrees * kRadiansPerDegree) * 65536)))
{
    const int64_t w = sourceWidth;
    const int64_t h = sourceHeight;
    // The wider of the two diagonals' horizontal extents is the bounding width. At 45 degrees s_
    // and c_ are 46340, so a 100 x 50 source gives 6951000 >> 16 = 106 columns.
    targetWidth_ = ClampToInt(std::max(std::llabs(c_ * w + s_ * h) >> 16, std::llabs(s_ * h - c_ * w) >> 16));
    targetHeight_ = ClampToInt(std::max(std::llabs(s_ * w + c_ * h) >> 16, std::llabs(c_ * h - s_ * w) >> 16));
    cx_ = w / 2;
    cy_ = h / 2;
    tx_ = targetWidth_ / 2;
    ty_ = targetHeight_ / 2;
}

double RotationTransform::AxisTurnShare() const
{
    // From the 16.16 sine and cosine the pixels were turned with.
    const double s = static_cast<double>(s_), c = static_cast<double>(c_);
    // Truncation keeps s_ and c_ from squaring to exactly one, so the share is normalised by their
    // sum: 0 unturned, 0.5 at 45 degrees, 1 at 90.
    return s * s + c * c > 0.0 ? s * s / (s * s + c * c) : 0.0;
}

PhysicalSize TransformedPhysicalSize(const ImageTransform& transform, PhysicalSize size, int sourceWidth,
                                     int sourceHeight, int targetWidth, int targetHeight)
{
    if (size.width == 0 || size.height == 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return size;
    const double pitchX = static_cast<double>(size.width) / sourceWidth;
    const double pitchY = static_cast<double>(size.height) / sourceHeight;
    const double turn = std::clamp(transform.AxisTurnShare(), 0.0, 1.0);
    const auto micrometres = [](double value) {
        return static_cast<uint32_t>(std::clamp(std::round(value), 0.0, 4294967295.0));
    };
    // Each target axis blends the source pitches by the turn share. For 100 x 50 pixels with
    // pitches 20 and 40, a quarter turn to 50 x 100 gives 50 * 40 by 100 * 20.
    return {micrometres(std::max(targetWidth, 0) * (pitchX * (1.0 - turn) + pitchY * turn)),
            micrometres(std::max(targetHeight, 0) * (pitchY * (1.0 - turn) + pitchX * turn))};
}

void RotationTransform::Forward(int& x, int& y) const
{
    const int64_t dx = x - cx_;
    const int64_t dy = y - cy_;
    // The shift rounds towards minus infinity, so Forward followed by Backward can miss the
    // starting pixel by a little.
    x = static_cast<int>(((dx * c_ - s_ * dy) >> 16) + tx_);
    y = static_cast<int>(ty_ + ((c_ * dy + s_ * dx) >> 16));
}

void RotationTransform::Backward(int& x, int& y) const
{
    const int64_t dx = x - tx_;
    const int64_t dy = y - ty_;
    x = static_cast<int>(((s_ * dy + c_ * dx) >> 16) + cx_);
    y = static_cast<int>(cy_ + ((c_ * dy - dx * s_) >> 16));
}

void QuarterTurnTransform::Forward(int& x, int& y) const
{
    const int sx = x;
    const int sy = y;
    if (clockwise_) {
        // With height_ 3, source (0, 0) lands at x = 2, y = 0, and Backward returns it to (0, 0).
        x = height_ - 1 - sy;
        y = sx;
    } else {
        x = sy;
        y = width_ - 1 - sx;
    }
}

void QuarterTurnTransform::Backward(int& x, int& y) const
{
    const int tx = x;
    const int ty = y;
    if (clockwise_) {
        x = ty;
        y = height_ - 1 - tx;
    } else {
        x = width_ - 1 - ty;
        y = tx;
    }
}

void MirrorTransform::Forward(int& x, int& y) const
{
    if (leftRight_)
        x = width_ - 1 - x;
    else
        y = height_ - 1 - y;
}

bool TransformRaster(const Image16& source, const ImageTransform& transform, int columns, int rows,
                     Image16& target)
{
    if (!target.Create(rows, columns, columns)) {
        static_cast<void>(target.Create(0, 0, 0));  // emptying cannot fail
        return false;
    }
    // Positions that map outside the source keep this 0. The source must be a different image, as
    // its pixels are read only after this fill.
    target.Fill(0);
    if (source.pixels == nullptr)
        return true;
    for (int i = 0; i < rows; ++i) {
        uint16_t* out = target.RowAt(i);
        for (int j = 0; j < columns; ++j) {
            int x = j;
            int y = i;
            // Going backward gives each target pixel one lookup, so rounding leaves no holes.
            transform.Backward(x, y);
            if (x >= 0 && y >= 0 && x < source.width && y < source.height)
                out[j] = *source.PixelAt(y, x);
        }
    }
    return true;
}
