/*
 * Turns the typed inputs of a spot search into something to look up. ClassifySpotSearchText sorts
 * free text into an id, an annotation search or nothing, while the number readers give 0 or a
 * marker value instead of failing. ConvertPiMwToPosition finds a gel position by walking each
 * calibrated axis with WalkAxisToPosition, as the calibration is only asked for values at
 * positions, never the reverse. FindNearestSpotIndex scans a spot list for the entry closest to a
 * point. Nothing is kept between calls.
 */
#include "model/results/FindSpotSearch.h"

#include "core/gel/Calibration.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotList.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

SpotSearchRequest ClassifySpotSearchText(std::string_view text)
{
    SpotSearchRequest request;
    if (text.empty())
        return request;
    std::size_t at = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        at = 1;
    }
    const std::string_view digits = text.substr(at);
    // With one sign removed, the rest must be digits only, so "+-5", "12a" and "12 " all become
    // annotation searches.
    const bool numeric = !digits.empty() && std::all_of(digits.begin(), digits.end(), IsDigit);
    int64_t value = 0;
    if (numeric) {
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        (void)end;
        if (error != std::errc() || value > std::numeric_limits<int32_t>::max())
            value = -1;  // too long for an id: no superspot has it
        else if (negative)
            value = -value;
    }
    // "+12" gives id 12, "-3" gives None, and "99999999999" was set to -1 above and gives None
    // too. "0" and "-0" both have value 0 and fall through to the annotation search.
    if (numeric && value > 0) {
        request.kind = SpotSearchRequest::Id;
        request.id = static_cast<int>(value);
    } else if (numeric && value < 0) {
        request.kind = SpotSearchRequest::None;
    } else {
        request.kind = SpotSearchRequest::Annotation;
    }
    return request;
}

double ReadLeadingNumber(std::string_view text)
{
    std::size_t at = 0;
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are consumed by hand
    // first.
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    double value = 0.0;
    const auto [end, error] =
        std::from_chars(text.data() + at, text.data() + text.size(), value, std::chars_format::general);
    (void)end;
    // from_chars also reads "inf" and "nan", which the finite check turns into 0 along with
    // out-of-range numbers.
    if (error != std::errc() || !std::isfinite(value))
        return 0.0;
    return negative ? -value : value;
}

double ReadPixelField(std::string_view text) { return text.empty() ? kNoPixelValue : ReadLeadingNumber(text); }

double WalkAxisToPosition(const std::function<double(double)>& valueAt, double length, double n, double target)
{
    const double step = length / n;
    // The loop below starts at 1.5 and would not run once, so there is no interval to test.
    if (n <= 1.5)
        return step;
    double previous = valueAt(step);
    double best = std::fabs(target - previous);
    double bestPosition = step;
    for (double s = 1.5; s < n; s += 1.0) {
        const double current = valueAt(s * step);
        // Taking min and max of the two ends lets the same test serve rising and falling axes. On
        // an axis that crosses the target twice, the crossing at the lower position wins.
        if (target >= std::min(previous, current) && target <= std::max(previous, current))
            return s * step;
        const double middle = std::fabs(target - (previous + current) / 2.0);
        if (middle < best) {
            best = middle;
            bestPosition = (s + 0.5) * step;
        }
        previous = current;
    }
    return bestPosition;
}

CalibratedPosition ConvertPiMwToPosition(Calibration& calibration, int width, int height, double pi, double mw)
{
    CalibratedPosition position;
    const bool hasPi = calibration.HasIsoelectricAxis();
    const bool hasMw = calibration.HasMwAxis();
    if (!hasPi && !hasMw)
        return position;
    // Both axes share this step count, taken from the longer side: 200 x 100 pixels give n =
    // 199.5, so steps are about 1.003 pixels along the long side and 0.501 along the short one.
    const double n = std::max(width, height) - 0.5;
    // The pI axis is fitted against y when the calibration swaps its axes.
    CalibrationPoint probe;
    // The coordinates must differ, as the value returned for axis 0 tells which of them the
    // calibration used.
    probe.x = 0.0f;
    probe.y = 1.0f;
    const bool swapped = calibration.AxisPosition(probe, 0) == probe.y;
    auto along = [&](int axis) {
        // The axis is captured by value because this inner function outlives the call that made
        // it.
        return [&calibration, axis](double at) { return static_cast<double>(calibration.Evaluate(static_cast<float>(at), axis)); };
    };
    if (hasPi) {
        const double length = swapped ? height : width;
        const double at = WalkAxisToPosition(along(0), length, n, pi);
        (swapped ? position.y : position.x) = at;
    }
    if (hasMw) {
        const double length = swapped ? width : height;
        const double at = WalkAxisToPosition(along(1), length, n, mw);
        (swapped ? position.x : position.y) = at;
    }
    return position;
}

int FindNearestSpotIndex(SpotList& spots, int x, int y)
{
    const int count = spots.GetCount();
    int nearest = -1;
    int64_t bestDistance = 0;
    for (int i = 0; i < count; ++i) {
        const Spot& spot = *spots.ItemAt(i);
        const double dx = spot.x - x;
        const double dy = spot.y - y;
        // The cast drops the fraction, so squared distances 1.69 and 1.0 tie and the earlier index
        // stays.
        const auto distance = static_cast<int64_t>(dx * dx + dy * dy);
        if (nearest < 0 || distance < bestDistance) {
            nearest = i;
            bestDistance = distance;
        }
    }
    return nearest;
}
