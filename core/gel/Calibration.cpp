/*
 * Keeps a gel's calibration points and fits one function per axis, which then turns positions or
 * intensities into values. Points and modes are the input; Update filters the points of each axis
 * and stores a line or spline nodes, and Evaluate applies what is stored according to the axis's
 * mode. SetModes does not refit, so a new mode needs an Update, or a point operation that runs it,
 * before results are read. Line fits also write their value ranges to one process-wide record,
 * which GetAxisRange reads back.
 */
#include "core/gel/Calibration.h"

#include <algorithm>
#include <cmath>

namespace {

// These numbers are the bytes packed by GetModes and unpacked by SetModes, so renumbering them
// changes the meaning of packed values kept elsewhere.
constexpr int kModeLinear = 0;
constexpr int kModeLogarithmic = 1;
constexpr int kModeClampedSpline = 2;
constexpr int kModeNaturalSpline = 3;

// ln of a position for the logarithmic fit; positions at or below 0 (which
// have no logarithm) count as 1e-7.
double LogPosition(double p)
{
    // Fitting and evaluation both go through this function; a different floor in one of them would
    // make the line miss its own points. ln(1e-7) is about -16.12.
    return std::log(p > 0.0 ? p : 1e-7);
}

// Least-squares line through (p, v). When all positions are equal no slope
// follows from the sums; the line is then the flat mean of the values, so
// that evaluation stays finite.
void FitLine(const std::vector<double>& p, const std::vector<double>& v, float& slope, float& offset)
{
    // The caller passes at least two points, so n is never 0 in the divisions below.
    const auto n = static_cast<long double>(p.size());
    long double sumP = 0, sumV = 0;
    for (size_t k = 0; k < p.size(); ++k) {
        sumP += p[k];
        sumV += v[k];
    }
    const long double meanP = sumP / n;
    const long double meanV = sumV / n;
    long double sxv = 0, sxx = 0;
    for (size_t k = 0; k < p.size(); ++k) {
        const long double d = p[k] - meanP;
        // The deviations d sum to zero, so the mean of v need not be subtracted. Positions 0, 10,
        // 20 with values 3, 5, 7 give sxv = 40 and sxx = 200, hence slope 0.2 and offset 5 - 0.2 *
        // 10 = 3.
        sxv += d * v[k];
        sxx += d * d;
    }
    if (sxx == 0) {
        slope = 0.0f;
        offset = static_cast<float>(meanV);
        return;
    }
    const long double s = sxv / sxx;
    slope = static_cast<float>(s);
    offset = static_cast<float>(meanV - s * meanP);
}

// Slope of the secant through two nodes; 1000 when their positions are equal.
double EndSlope(double p0, double v0, double p1, double v1)
{
    return p1 == p0 ? 1000.0 : (v1 - v0) / (p1 - p0);
}

}  // namespace

CalibrationRanges& ProcessCalibrationRanges()
{
    // One record is shared by every Calibration; its ranges are 0 until a first line fit fills
    // them.
    static CalibrationRanges ranges;
    return ranges;
}

Calibration::Calibration()
{
    // Evaluate does not check whether an axis was ever fitted: with these start values a linear
    // axis answers position + 1. Callers test the point count first, as GetXValue and GetYValue
    // do.
    slopes_.fill(1.0f);
    offsets_.fill(1.0f);
}

float Calibration::AxisValue(const CalibrationPoint& point, int axis) const
{
    switch (axis) {
    case 0:
        return point.pI;
    case 1:
        return point.mw;
    case 2:
        return point.sm;
    default:
        // Any other axis reads as unset, so CountAxisPoints gives 0 for it.
        return kCalibrationUnset;
    }
}

float Calibration::AxisPosition(const CalibrationPoint& point, int axis) const
{
    switch (axis) {
    case 0:
        return Rotated() ? point.y : point.x;
    case 1:
        return Rotated() ? point.x : point.y;
    default:
        return point.intensity;
    }
}

float Calibration::Evaluate(float position, int axis)
{
    if (axis < 0 || axis >= 4)
        return kCalibrationUnset;
    const auto a = static_cast<size_t>(axis);
    switch (modes_[a]) {
    case kModeLinear:
        return slopes_[a] * position + offsets_[a];
    case kModeLogarithmic:
        return static_cast<float>(offsets_[a] + slopes_[a] * LogPosition(position));
    case kModeClampedSpline:
    case kModeNaturalSpline: {
        CubicSpline& spline = splines_[a];
        // Update stores the nodes and both end slopes alike for either spline mode; the kind of
        // ends is chosen here, on each call. This change to the spline is why Evaluate is not
        // const.
        spline.SetEnds(modes_[a] == kModeClampedSpline ? CubicSpline::Ends::Clamped : CubicSpline::Ends::Natural);
        double value = 0.0;
        return spline.Evaluate(position, value) ? static_cast<float>(value) : kCalibrationUnset;
    }
    default:
        // A stored mode byte of a later or damaged version: no function.
        return kCalibrationUnset;
    }
}

void Calibration::SetModes(int packed)
{
    // 0x020100 gives mode 0 to axis 0, mode 1 to axis 1 and mode 2 to axis 2; bits above the third
    // byte are dropped.
    modes_[0] = packed & 0xFF;
    modes_[1] = (packed >> 8) & 0xFF;
    modes_[2] = (packed >> 16) & 0xFF;
}

int Calibration::GetModes() const
{
    return modes_[0] + modes_[1] * 256 + modes_[2] * 65536;
}

int Calibration::CountAxisPoints(int axis) const
{
    return static_cast<int>(std::count_if(points_.begin(), points_.end(), [&](const CalibrationPoint& p) {
        // Update relies on this count to know that an axis has two points before it indexes the
        // first and last pairs.
        return AxisValue(p, axis) > kCalibrationUnset;
    }));
}

bool Calibration::IsEqual(const Calibration& other) const
{
    // Slopes, offsets and splines are not compared, only the input they are fitted from.
    for (int axis = 0; axis < kAxes; ++axis) {
        if (GetMode(axis) != other.GetMode(axis))
            return false;
    }
    return points_ == other.points_;
}

void Calibration::Assign(const Calibration& other)
{
    if (&other == this)
        return;
    points_ = other.points_;
    modes_ = other.modes_;
    // The fit is not copied but computed again with this object's own rotation setting, so equal
    // points can give different functions in two objects.
    Update();
}

void Calibration::SetPoints(std::span<const CalibrationPoint> records)
{
    // The bulk count has to be set first: it starts at 0, and 0 or a negative count removes every
    // point. A count of 5 with 3 records takes 3. The records must not lie in this object's own
    // point list, which is overwritten.
    const size_t count = std::min(records.size(), static_cast<size_t>(std::max(bulkPointCount_, 0)));
    points_.assign(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(count));
    Update();
}

int Calibration::SetPoint(float x, float y, float intensity, float pI, float mw, float sm)
{
    // FindPoint reads stored points as (y, x) when rotated, so the arguments are swapped to match:
    // for (3, 7) it is asked for (7, 3) and still finds the point with x = 3 and y = 7.
    const int index = Rotated() ? FindPoint(y, x) : FindPoint(x, y);
    if (pI < 0 && mw < 0 && sm < 0)
        return index;
    if (index >= 0) {
        // Only the values given are overwritten; the point keeps its stored intensity, and the
        // argument for it is ignored.
        CalibrationPoint& p = points_[static_cast<size_t>(index)];
        if (pI >= 0)
            p.pI = pI;
        if (mw >= 0)
            p.mw = mw;
        if (sm >= 0)
            p.sm = sm;
        Update();
        return index;
    }
    // A new point takes its values unfiltered, so an unknown one has to be passed as
    // kCalibrationUnset: -1 lies above that limit and would count as set.
    points_.push_back({x, y, intensity, pI, mw, sm});
    Update();
    return PointCount() - 1;
}

int Calibration::FindPoint(float a, float b) const
{
    for (size_t i = 0; i < points_.size(); ++i) {
        const CalibrationPoint& p = points_[i];
        const float first = Rotated() ? p.y : p.x;
        const float second = Rotated() ? p.x : p.y;
        // The comparison is exact, without tolerance, so callers must pass the very coordinates
        // that were stored.
        if (first == a && second == b)
            return static_cast<int>(i);
    }
    return -1;
}

void Calibration::RemovePoint(int index)
{
    if (index < 0 || index >= PointCount())
        return;
    // Later points move down by one, so indices held by a caller past this one are no longer
    // right.
    points_.erase(points_.begin() + index);
    Update();
}

void Calibration::Update()
{
    CalibrationRanges& ranges = ProcessCalibrationRanges();
    for (int axis = 0; axis < kAxes; ++axis) {
        const auto a = static_cast<size_t>(axis);
        // An axis that drops to one point or none keeps its previous fit and ranges; the count,
        // not the fit, tells whether it is calibrated.
        if (CountAxisPoints(axis) <= 1)
            continue;
        std::vector<double> positions;
        std::vector<double> values;
        for (const CalibrationPoint& point : points_) {
            const float value = AxisValue(point, axis);
            if (value <= kCalibrationUnset)
                continue;
            positions.push_back(AxisPosition(point, axis));
            values.push_back(value);
        }
        // These are iterators into values, which must stay unchanged until the ranges are stored;
        // the logarithmic case alters positions only.
        const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
        switch (modes_[a]) {
        case kModeLinear:
            ranges.linearMin[a] = static_cast<float>(*lowest);
            ranges.linearMax[a] = static_cast<float>(*highest);
            FitLine(positions, values, slopes_[a], offsets_[a]);
            break;
        case kModeLogarithmic:
            for (double& p : positions)
                p = LogPosition(p);
            ranges.logMin[a] = static_cast<float>(*lowest);
            ranges.logMax[a] = static_cast<float>(*highest);
            FitLine(positions, values, slopes_[a], offsets_[a]);
            break;
        case kModeClampedSpline:
        case kModeNaturalSpline: {
            const size_t n = positions.size();
            // The slopes follow point order, not sorted position. With two points n - 2 is 0, so
            // both ends use the same pair: (0, 3) and (10, 5) give 0.2 twice.
            const double first = EndSlope(positions[0], values[0], positions[1], values[1]);
            const double last = EndSlope(positions[n - 2], values[n - 2], positions[n - 1], values[n - 1]);
            // An axis has two points at least here.
            static_cast<void>(splines_[a].SetNodes(positions, values, first, last));
            break;
        }
        default:
            break;  // an unknown mode keeps the previous fit
        }
    }
}

float Calibration::GetAxisRange(float p1, float p2, int axis, bool lower)
{
    if (axis < 0 || axis >= 4)
        return kCalibrationUnset;
    const auto a = static_cast<size_t>(axis);
    // The record holds whichever gel was fitted last in that mode, so the answer can depend on
    // another Calibration.
    const CalibrationRanges& ranges = ProcessCalibrationRanges();
    switch (modes_[a]) {
    case kModeClampedSpline:
    case kModeNaturalSpline:
        return static_cast<float>(splines_[a].RangeEnd(lower));
    case kModeLogarithmic: {
        const float m = ranges.logMin[a];
        const float span = ranges.logMax[a] - m;
        // A last logarithmic fit over values 100 to 200 gives 40 and 260; p1 and p2 play no part
        // here or for splines.
        return lower ? m - 0.6f * span : ranges.logMax[a] + 0.6f * span;
    }
    case kModeLinear: {
        const float v1 = Evaluate(p1, axis);
        const float v2 = Evaluate(p2, axis);
        // A line may fall, so both ends are evaluated and the order of p1 and p2 does not matter.
        // Slope -0.01 and offset 10 over 0 to 1000 give 10 and 0; with fitted values from 3 to 9
        // the range is 0 to 10.
        return lower ? std::min({v1, v2, ranges.linearMin[a]}) : std::max({v1, v2, ranges.linearMax[a]});
    }
    default:
        return kCalibrationUnset;
    }
}
