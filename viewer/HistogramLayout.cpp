/*
 * Computes the positions, colours and texts of the histogram drawing without touching a window.
 * ComputeHistogramScale comes first: its result converts between grey values and pixels for the
 * columns, the two range lines and the dragging. Counts are drawn on a logarithmic scale, and a
 * palette replaces the greys in colour mode.
 */
#include "viewer/HistogramLayout.h"

#include "core/image/RasterSource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr uint32_t kOutsideRange = MakePixelWord(180, 180, 180);

uint32_t Grey(int level)
{
    return MakePixelWord(level, level, level);
}

// The format must hold exactly one %lld; the long long parameter widens an int argument to match
// it. Text beyond 95 characters is cut off.
std::string Format(const char* format, long long value)
{
    char text[96];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

}  // namespace

// One pixel stays free at each side: w = 258 and the values 0 to 256 give sx = 1. An image with a
// single grey value counts as a span of 1, which avoids dividing by zero. `lowest` and `sx` must
// be set before the two line positions are computed from them.
HistogramScale ComputeHistogramScale(int w, int h, int lowest, int highest, uint32_t peak, int minimum, int maximum)
{
    HistogramScale s;
    s.lowest = lowest;
    s.highest = highest;
    s.sx = static_cast<double>(w - 2) / static_cast<double>(std::max(highest - lowest, 1));
    const double logPeak = peak > 1 ? std::log(static_cast<double>(peak)) : 0.0;
    s.sy = logPeak > 0.0 ? static_cast<double>(h - 40) / logPeak : 0.0;
    s.minX = HistogramLineX(minimum, s);
    s.maxX = HistogramLineX(maximum, s);
    return s;
}

// The 1.5 is the left border pixel plus 0.5 for rounding. With lowest = 100 and sx = 0.5, value
// 300 lands on 101; values below `lowest` land on 1.
int HistogramLineX(int value, const HistogramScale& scale)
{
    return static_cast<int>(std::max(value - scale.lowest, 0) * scale.sx + 1.5);
}

// Undoes the scaling but not the border pixel: in the same example, xPrime = 100 gives 300.
int HistogramValueAt(int xPrime, const HistogramScale& scale)
{
    return static_cast<int>(xPrime / scale.sx + scale.lowest + 0.5);
}

// `counts` must have 65536 entries or be null, which gives blank columns. A column shows the
// largest count among its values, not their sum, so narrow peaks stay visible.
std::vector<HistogramColumn> ComputeHistogramColumns(const uint32_t* counts, const HistogramScale& scale, int w,
                                                     int h, bool colourMode, std::span<const uint32_t> palette)
{
    std::vector<HistogramColumn> columns(static_cast<std::size_t>(std::max(w, 0)));
    if (counts == nullptr)
        return columns;
    const int span = scale.maxX - scale.minX;
    const int levels = static_cast<int>(palette.size()) - 1;
    for (int x = 1; x <= w - 2; ++x) {
        // Each column ends where the next begins, so no value is used twice. When values are wider
        // than a pixel, some columns get none: with sx = 2 and lowest = 0, column 1 holds value 0
        // and column 2 is empty.
        const int from = std::max(static_cast<int>((x - 1) / scale.sx + scale.lowest + 0.5), 0);
        const int to = std::min(static_cast<int>(x / scale.sx + scale.lowest + 0.5), 65536);
        uint32_t c = 0;
        for (int v = from; v < to; ++v)
            c = std::max(c, counts[v]);
        if (c == 0)
            continue;
        HistogramColumn& column = columns[static_cast<std::size_t>(x)];
        // A count equal to the square root of the peak reaches about half the peak's height.
        column.top = (h - 26) - static_cast<int>(std::log(static_cast<double>(c)) * scale.sy);
        column.bottom = h - 27;
        // Strictly between the lines, so `span` is at least 2 here and the divisions are sound.
        // With lines at 10 and 110, column 60 gets grey 255 - 128 = 127.
        if (scale.minX < x && x < scale.maxX) {
            if (colourMode && levels > 0)
                column.colour = palette[static_cast<std::size_t>(
                    std::clamp(static_cast<int>((x - scale.minX) * static_cast<double>(levels) / span + 0.5), 0, levels))];
            else
                column.colour = Grey(255 - static_cast<int>((x - scale.minX) * 255.0 / span + 0.5));
        } else {
            column.colour = kOutsideRange;
        }
    }
    return columns;
}

uint32_t HistogramStripColour(int x, int w, bool colourMode, std::span<const uint32_t> palette)
{
    if (w <= 0)
        return Grey(255);
    const int levels = static_cast<int>(palette.size()) - 1;
    if (colourMode && levels > 0) {
        const int64_t step = (static_cast<int64_t>(levels) * 65536) / w;
        return palette[static_cast<std::size_t>(std::clamp<int64_t>(x * step / 65536, 0, levels))];
    }
    // 16711680 is 255 * 65536, so the step is a 16.16 fixed-point number. With w = 256 it is
    // 65280, and x = 128 gives 127, hence grey 128.
    const int64_t step = 16711680 / w;
    return Grey(255 - static_cast<int>(std::clamp<int64_t>(x * step / 65536, 0, 255)));
}

// Returns 1 for the maximum line, 2 for the minimum, 3 for the range between them and 0 for none.
// A line is caught up to 9 pixels away; where both are in reach, the maximum wins.
int HistogramDragMode(int xPrime, const HistogramScale& scale)
{
    const int dMax = xPrime - scale.maxX;
    const int dMin = xPrime - scale.minX;
    if (std::abs(dMax) < 10)
        return 1;
    if (std::abs(dMin) < 10)
        return 2;
    if (dMax < 0 && dMin > 0)
        return 3;
    return 0;
}

// A dragged single line stops 2 grey values short of the other.
HistogramRange HistogramDragRange(int mode, int xPrime, int startX, int startMin, int startMax, int minimum,
                                  int maximum, const HistogramScale& scale)
{
    HistogramRange r{minimum, maximum};
    const int value = static_cast<int>(xPrime / scale.sx + 0.5) + scale.lowest;
    switch (mode) {
    case 1:
        r.maximum = std::max(minimum + 2, value);
        break;
    case 2:
        r.minimum = std::min(maximum - 2, value);
        break;
    case 3: {
        // Measured from the start of the drag, so rounding does not build up. With sx = 0.5,
        // moving 10 pixels left is -20: a range of 10 to 300 becomes 0 to 280, as the minimum
        // stops at 0 while the maximum moves on.
        const double delta = (xPrime - startX) / scale.sx;
        r.minimum = static_cast<int>(std::max(startMin + delta + 0.5, 0.0));
        r.maximum = static_cast<int>(std::max(r.minimum + 2.0, startMax + delta + 0.5));
        break;
    }
    default:
        break;
    }
    return r;
}

std::vector<std::string> HistogramTexts(GreyEncoding encoding, int usedLevels, double highestIntensity,
                                        double lowestIntensity, int userSelection, int pointerValue,
                                        double pointerIntensity)
{
    std::vector<std::string> texts;
    const char* first = encoding == GreyEncoding::SquareRoot    ? "Number of square-root encoded gray values %lld"
                        : encoding == GreyEncoding::Logarithmic ? "Number of logarithmic encoded gray values %lld"
                                                                : "Number of gray values %lld";
    texts.push_back(Format(first, usedLevels));
    texts.push_back(Format("Max. Value: %lld", static_cast<long long>(highestIntensity)));
    texts.push_back(Format("Min. Value: %lld", static_cast<long long>(lowestIntensity)));
    if (userSelection >= 0)
        texts.push_back(Format("User selection %lld", userSelection));
    if (pointerValue != -1)
        texts.push_back(Format("%lld", static_cast<long long>(pointerIntensity)));
    return texts;
}
