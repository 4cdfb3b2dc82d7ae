#pragma once

#include "core/base/Image16.h"

// ImageTransform: a point mapping between a gel image (the source) and its
// transformed form (the target), in whole pixels: x the column, y the row.
// Forward maps a source point to the target, Backward a target point to the
// source. Arithmetic is integer, with arithmetic shifts of 16.16 values.
class ImageTransform {
public:
    virtual ~ImageTransform() = default;
    virtual void Forward(int& x, int& y) const = 0;
    virtual void Backward(int& x, int& y) const = 0;
    // How far the target's x axis is turned towards the source's y axis:
    // the squared sine of the turn, 0 for none and 1 for a quarter turn.
    virtual double AxisTurnShare() const { return 0.0; }
};

// The physical size of a transformed image, in micrometres: each target axis
// keeps the pixel pitch of the source axes it came from (mixed by the turn)
// and takes its new pixel count. An unknown size (0) stays unknown.
struct PhysicalSize {
    uint32_t width = 0;
    uint32_t height = 0;
};
PhysicalSize TransformedPhysicalSize(const ImageTransform& transform, PhysicalSize size, int sourceWidth,
                                     int sourceHeight, int targetWidth, int targetHeight);

// Rotation about the image centre by an angle in degrees, with sine and
// cosine as 16.16 values (truncated). The target is large enough for the
// rotated corners: TargetWidth, TargetHeight.
class RotationTransform : public ImageTransform {
public:
    RotationTransform(double degrees, int sourceWidth, int sourceHeight);
    void Forward(int& x, int& y) const override;
    void Backward(int& x, int& y) const override;
    int TargetWidth() const { return targetWidth_; }
    int TargetHeight() const { return targetHeight_; }
    double AxisTurnShare() const override;

private:
    int64_t s_, c_;
    int64_t cx_, cy_, tx_, ty_;
    int targetWidth_, targetHeight_;
};

// A quarter turn, clockwise or not; the target is H wide and W high.
class QuarterTurnTransform : public ImageTransform {
public:
    QuarterTurnTransform(bool clockwise, int sourceWidth, int sourceHeight)
        : clockwise_(clockwise), width_(sourceWidth), height_(sourceHeight)
    {
    }
    void Forward(int& x, int& y) const override;
    void Backward(int& x, int& y) const override;
    double AxisTurnShare() const override { return 1.0; }

private:
    bool clockwise_;
    int width_, height_;
};

// A mirror image, left-right or top-bottom; its own inverse.
class MirrorTransform : public ImageTransform {
public:
    MirrorTransform(bool leftRight, int width, int height) : leftRight_(leftRight), width_(width), height_(height) {}
    void Forward(int& x, int& y) const override;
    void Backward(int& x, int& y) const override { Forward(x, y); }

private:
    bool leftRight_;
    int width_, height_;
};

// Fills `target` (rows x columns, stride = columns) by mapping every target
// pixel back into the source; pixels whose source point lies outside the
// source are 0. False (target empty) when the size cannot be allocated.
[[nodiscard]]
bool TransformRaster(const Image16& source, const ImageTransform& transform, int columns, int rows,
                     Image16& target);
