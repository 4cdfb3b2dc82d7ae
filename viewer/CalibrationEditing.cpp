/*
 * Turns a Calibration into the numbers and labels that a point editor and its plot need, and reads
 * typed values back. For the plot, AxisExtent gives the length of an axis, ComputePlotScale
 * derives a PlotScale from it, and PlotX and PlotY place points with that scale. IsRotated decides
 * which side of the gel belongs to which axis, for the extent as well as for labels and values.
 * Nothing is kept between calls, so a PlotScale must be computed anew after the fit, the extent or
 * the plot size changes.
 */
#include "viewer/CalibrationEditing.h"

#include "core/gel/Calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace calibration_editing {

bool IsRotated(const Calibration& calibration)
{
    CalibrationPoint probe;
    probe.x = 1.0f;
    probe.y = 0.0f;
    return calibration.AxisPosition(probe, 0) != 1.0f;
}

// The first point is taken unconditionally, and the strict comparison keeps the earlier of two
// equally near points. Without points the distance is set to 0, so the caller must look at the
// index.
int FindNearestPoint(const Calibration& calibration, float x, float y, double* distance)
{
    int nearest = -1;
    double best = 0.0;
    const auto& points = calibration.Points();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double d = std::hypot(static_cast<double>(points[i].x) - x, static_cast<double>(points[i].y) - y);
        if (nearest < 0 || d < best) {
            nearest = static_cast<int>(i);
            best = d;
        }
    }
    if (distance != nullptr)
        *distance = best;
    return nearest;
}

float ParseValue(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    const float value = std::strtof(begin, &end);
    // Infinity, NaN and numbers too large for a float are refused like text without a number.
    if (end == begin || !std::isfinite(value))
        return kUnset;
    // Trailing blanks and tabs are accepted: "12.5 " gives 12.5, "12.5a" gives kUnset.
    while (*end == ' ' || *end == '\t')
        ++end;
    return *end == '\0' ? value : kUnset;
}

std::string FormatNumber(double value, int decimals, bool emptyWhenNegative)
{
    if (emptyWhenNegative && value < 0)
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

double AxisExtent(const Calibration& calibration, int axis, int imageWidth, int imageHeight)
{
    if (axis == 2) {
        double largest = 0.1;
        for (const CalibrationPoint& p : calibration.Points())
            largest = std::max(largest, static_cast<double>(p.intensity));
        return std::ceil(largest);
    }
    // Unrotated, axis 0 takes the width and axis 1 the height; rotation flips both.
    const bool alongX = (axis == 0) != IsRotated(calibration);
    return std::max(alongX ? imageWidth : imageHeight, 0);
}

std::string TickLabel(int t, double xScale, int left)
{
    const double value = (t - left) * xScale;
    char text[64];
    // Adding 0.5 before the cut rounds to the nearest whole number: t = 43, left = 40 and a scale
    // of 2.5 give 7.5, shown as "8".
    if (xScale > 1.0)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value + 0.5));
    else
        std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

void SetAxisMode(Calibration& calibration, int axis, int mode)
{
    // The modes share one int, a byte per axis. Axis 1 with mode 3 clears bits 8 to 15 and sets
    // 0x0300, leaving the other axes as they were.
    const int shift = 8 * axis;
    const int packed = (calibration.GetModes() & ~(0xFF << shift)) | ((mode & 0xFF) << shift);
    calibration.SetModes(packed);
    calibration.Update();
}

double PlotXScale(double extent, int w, int left)
{
    const int width = w - left - 10;
    // The fallback also keeps PlotX from dividing by zero.
    return (width > 0 && extent > 0) ? extent / width : 1.0;
}

PlotScale ComputePlotScale(Calibration& calibration, int axis, double extent, int w, int h, int left)
{
    PlotScale s;
    s.left = left;
    s.xScale = PlotXScale(extent, w, left);
    const float to = static_cast<float>(std::max(extent - 1.0, 0.0));
    const float lower = calibration.GetAxisRange(0.0f, to, axis, true);
    const float upper = calibration.GetAxisRange(0.0f, to, axis, false);
    s.yOrigin = std::isfinite(lower) ? lower : 0.0f;
    const double span = std::fabs(static_cast<double>(upper) - lower);
    // The 25 pixels are the bottom margin and 5 at the top. A flat or non-finite range is drawn as
    // if it spanned 2 units, which avoids a division by zero.
    s.yScale = (std::isfinite(span) && span > 0) ? (h - 25) / span : (h - 25) / 2.0;
    return s;
}

int PlotX(double position, const PlotScale& scale)
{
    return static_cast<int>(scale.left + position / scale.xScale);
}

int PlotY(double value, int h, const PlotScale& scale)
{
    // Rows grow downwards, so the value is subtracted: h = 225, origin 10, scale 4 and value 60
    // give row 5.
    return static_cast<int>(h - kBottomMargin - (value - scale.yOrigin) * scale.yScale);
}

namespace {

// The value axis (0 pI, 1 MW) that runs along the gel's x or y.
int AxisAlong(const Calibration& calibration, bool horizontal)
{
    return horizontal == IsRotated(calibration) ? 1 : 0;
}

}  // namespace

const char* AxisLabel(const Calibration& calibration, bool horizontal)
{
    const int axis = AxisAlong(calibration, horizontal);
    if (calibration.CountAxisPoints(axis) > 1)
        return axis == 0 ? "pI" : "MW";
    return horizontal ? "X" : "Y";
}

float AxisValueAt(Calibration& calibration, bool horizontal, float coordinate)
{
    const int axis = AxisAlong(calibration, horizontal);
    // The same condition as in AxisLabel, so a raw coordinate goes with "X" or "Y" and a
    // calibrated value with "pI" or "MW".
    return calibration.CountAxisPoints(axis) > 1 ? calibration.Evaluate(coordinate, axis) : coordinate;
}

}  // namespace calibration_editing
