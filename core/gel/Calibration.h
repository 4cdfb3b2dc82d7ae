#pragma once

#include "core/gel/CubicSpline.h"

#include <array>
#include <span>
#include <vector>

// A value of a calibration point, or a result of Calibration::Evaluate, at or
// below this means "not set" / "no value".
inline constexpr float kCalibrationUnset = -1000.0f;

// One calibration point: a position on the gel image (pixels), the intensity
// of the spot there, and up to three known values: isoelectric point (pI),
// molecular weight (MW) and amount (SM). A value of kCalibrationUnset or less
// is not set.
struct CalibrationPoint {
    float x = 0.0f;
    float y = 0.0f;
    float intensity = kCalibrationUnset;
    float pI = kCalibrationUnset;
    float mw = kCalibrationUnset;
    float sm = kCalibrationUnset;

    bool operator==(const CalibrationPoint&) const = default;
};

// Calibration: turns positions on a gel into pI and molecular weight, and
// spot intensities into amounts, one fitted function per axis.
//
// Axis 0 is pI against x, axis 1 MW against y (the two positions swap when
// the experiment's "MW calibration axis" setting is on), axis 2 the amount
// against the point's intensity. An axis is fitted when more than one point
// has its value. Each axis has a mode: 0 least-squares line, 1 least-squares
// line over ln(position) (ln(1e-7) for positions at or below 0), 2 cubic
// spline with clamped ends (slopes from the first two and last two points in
// point order, 1000 when their positions are equal), 3 cubic spline with
// natural ends. Evaluate answers kCalibrationUnset when an axis has no usable
// fit.
//
// The fit changes only through Update, which every point operation except
// ClearPoints runs. The ranges of the last line fits are process-wide, as
// the views read them for every gel (GetAxisRange).
class Calibration {
public:
    static constexpr int kAxes = 3;

    Calibration();

    // The setting that swaps the pI and MW positions (null: never swapped).
    // The gel hands in its experiment's setting.
    void SetRotatedReference(const bool* rotated) { rotated_ = rotated; }

    // The value of the axis at a position (an intensity for axis 2).
    float Evaluate(float position, int axis);

    // Axis 0 from the lowest byte, axis 1 from the second, axis 2 from the
    // third.
    void SetModes(int packed);
    int GetModes() const;
    int GetMode(int axis) const { return modes_[static_cast<size_t>(axis)]; }

    int CountAxisPoints(int axis) const;
    bool HasIsoelectricAxis() const { return CountAxisPoints(0) > 1; }
    bool HasMwAxis() const { return CountAxisPoints(1) > 1; }
    bool HasThirdAxis() const { return CountAxisPoints(2) > 1; }
    // Any axis has more than one point.
    bool IsCalibrated() const { return HasIsoelectricAxis() || HasMwAxis() || HasThirdAxis(); }

    // Same modes of axes 0..2 and the same points in the same order.
    bool IsEqual(const Calibration& other) const;
    // Copies points and modes, then refits. The rotated reference stays.
    void Assign(const Calibration& other);

    // Replaces every point by the records (as many as the bulk count says,
    // and never more than are given), then refits.
    void SetPoints(std::span<const CalibrationPoint> records);
    void SetBulkPointCount(int count) { bulkPointCount_ = count; }
    int BulkPointCount() const { return bulkPointCount_; }

    // Sets the given values (>= 0) of the point at (x, y), or appends a new
    // point with all six values, and refits; returns the point's index.
    // With none of pI, MW, SM given nothing changes and the result is the
    // index of the point at (x, y), or -1.
    int SetPoint(float x, float y, float intensity, float pI, float mw, float sm);
    // The first point whose position, read as (y, x) when the axes are
    // swapped, equals (a, b) exactly; -1 when none.
    int FindPoint(float a, float b) const;
    // Removes the point and refits; an index outside the points does nothing.
    void RemovePoint(int index);
    // Removes every point without refitting.
    void ClearPoints() { points_.clear(); }
    // Refits every axis.
    void Update();

    // One end of the range to show for an axis: the spline's range end; for
    // the logarithmic fit m - 0.6 (M - m) or M + 0.6 (M - m) over the last
    // logarithmic fit's value range; for the line the extreme of its values
    // at p1 and p2 and the last line fit's value range.
    float GetAxisRange(float p1, float p2, int axis, bool lower);

    const std::vector<CalibrationPoint>& Points() const { return points_; }
    int PointCount() const { return static_cast<int>(points_.size()); }
    float Slope(int axis) const { return slopes_[static_cast<size_t>(axis)]; }
    float Offset(int axis) const { return offsets_[static_cast<size_t>(axis)]; }

    // The value of a point for an axis, and the position it is fitted
    // against.
    float AxisValue(const CalibrationPoint& point, int axis) const;
    float AxisPosition(const CalibrationPoint& point, int axis) const;

private:
    bool Rotated() const { return rotated_ != nullptr && *rotated_; }

    std::vector<CalibrationPoint> points_;
    std::array<int, 4> modes_{};
    int bulkPointCount_ = 0;
    const bool* rotated_ = nullptr;
    std::array<float, 4> slopes_{};
    std::array<float, 4> offsets_{};
    std::array<CubicSpline, 4> splines_;
};

// The value ranges of the last line fits of each axis, over all gels.
struct CalibrationRanges {
    std::array<float, 4> linearMin{}, linearMax{};
    std::array<float, 4> logMin{}, logMax{};
};
CalibrationRanges& ProcessCalibrationRanges();
