#pragma once

#include <string>

class Calibration;
struct CalibrationPoint;

// The window-free rules of the calibration point editor and its plot.
//
// The plot draws the chosen axis (0 pI, 1 MW, 2 mass) over its extent: the
// gel's width or height for pI and MW (swapped when the calibration's axes
// are), the largest set intensity I (at least 0.1, rounded up) for mass. It
// leaves 40 pixels left of the vertical axis (more when its value labels,
// such as MW values of five digits, need them), 20 above the bottom and 5
// elsewhere.
namespace calibration_editing {

inline constexpr float kUnset = -1000.0f;
inline constexpr int kLeftMargin = 40;
inline constexpr int kBottomMargin = 20;

// Whether the calibration's pI axis runs along the gel's y.
bool IsRotated(const Calibration& calibration);

// The point nearest to (x, y) by its gel position; -1 without points.
// `distance` receives its distance when given.
int FindNearestPoint(const Calibration& calibration, float x, float y, double* distance);

// A value typed by the user: the number, or kUnset when the text is not one
// (empty, letters, trailing rubbish).
float ParseValue(const std::string& text);

// "%.1f" of a position, "%.3f" of an intensity, "%.2f" of a value; empty for
// a negative value where `emptyWhenNegative` says so.
std::string FormatNumber(double value, int decimals, bool emptyWhenNegative);

// The extent L of an axis (0 when the calibration refers to no image).
double AxisExtent(const Calibration& calibration, int axis, int imageWidth, int imageHeight);

// The label of a horizontal tick t pixels from the left edge at x scale
// `xScale` (axis units per pixel): whole numbers when a pixel is more than
// one unit, else two decimals.
std::string TickLabel(int t, double xScale, int left = kLeftMargin);

// Sets the function (0 linear, 1 logarithmic, 2 full spline, 3 natural
// spline) of one axis and refits.
void SetAxisMode(Calibration& calibration, int axis, int mode);

// The scales of the plot: x in axis units per pixel, y in pixels per value
// unit, and the value at the horizontal axis. A plot narrower than 51
// pixels or an axis without extent gets an x scale of 1, so that it still
// draws its frame.
struct PlotScale {
    double xScale = 1.0;
    double yScale = 1.0;
    float yOrigin = 0.0f;
    int left = kLeftMargin;  // x of the vertical axis
};
PlotScale ComputePlotScale(Calibration& calibration, int axis, double extent, int w, int h, int left = kLeftMargin);

// The x scale of a plot w wide whose vertical axis stands at `left`.
double PlotXScale(double extent, int w, int left);

// Where a point stands in a plot of height h.
int PlotX(double position, const PlotScale& scale);
int PlotY(double value, int h, const PlotScale& scale);

// The label of the gel's horizontal (or vertical) axis: the value the
// calibration gives along it when that axis has more than one point ("pI"
// or "MW"), else "X" (or "Y").
const char* AxisLabel(const Calibration& calibration, bool horizontal);
// The calibrated value at a gel coordinate along that axis, or the
// coordinate itself without a usable axis.
float AxisValueAt(Calibration& calibration, bool horizontal, float coordinate);

}  // namespace calibration_editing
