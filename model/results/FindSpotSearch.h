#pragma once

#include <functional>
#include <optional>
#include <string_view>

class Calibration;
class SpotList;

// The rules of the find-spot search, apart from its dialog.

// What the "ID or annotation" text asks for: nothing (empty text or a
// negative number), the superspot of a positive id, or a search of the
// superspot annotations (any other text, "0" included).
struct SpotSearchRequest {
    enum Kind { None, Id, Annotation };
    Kind kind = None;
    int id = 0;
};
SpotSearchRequest ClassifySpotSearchText(std::string_view text);

// A position field read as a number: the longest leading part that forms a
// decimal real (leading blanks skipped, optional sign, fraction and
// exponent); 0 when the text does not begin with one.
double ReadLeadingNumber(std::string_view text);

// A pixel field: its number, or -1000 (no pixel value) when it is empty.
inline constexpr double kNoPixelValue = -1000.0;
double ReadPixelField(std::string_view text);

// The position along one axis whose calibrated value is `target`: the axis
// is walked in steps of length / n (about a pixel) with `valueAt` giving
// the value at a position; the first step s (1.5, 2.5, ...) whose value and
// its predecessor's enclose the target gives s steps; without such a step
// the half step whose middle value came closest. n <= 1.5 gives one step.
double WalkAxisToPosition(const std::function<double(double)>& valueAt, double length, double n, double target);

// A gel position from pI and MW through the calibration of an image of
// width x height pixels: the pI axis sets x (y when the calibration's axes
// are swapped), the MW axis y (x when swapped); a coordinate whose axis the
// calibration lacks stays empty.
struct CalibratedPosition {
    std::optional<double> x;
    std::optional<double> y;
};
CalibratedPosition ConvertPiMwToPosition(Calibration& calibration, int width, int height, double pi, double mw);

// The index of the spot nearest to (x, y) by the squared distance
// truncated to an integer (the first wins ties); -1 without spots.
int FindNearestSpotIndex(SpotList& spots, int x, int y);
