/*
 * Supplies two display-range routines through the gelanalysis service slot; the constructor keeps
 * the table it replaces and the destructor puts it back, so nested instances must end in reverse
 * order. Both routines judge from percentiles of the central window whether the image is bright
 * and, if asked, invert the pixels in place. The first can also scale the pixels beforehand, while
 * the second returns the range to display.
 */
#include "tests/core/gel/ReferenceGelAnalysis.h"

#include "core/base/Image16.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Percentiles {
    int low = 0, median = 0, high = 0;
};

// The 0.1 %, 50 % and 99.9 % values of the central half window by sorting.
Percentiles CentralPercentiles(const Image16& image)
{
    std::vector<uint16_t> v;
    for (int i = image.height / 4; i < image.height * 3 / 4; ++i)
        for (int j = image.width / 4; j < image.width * 3 / 4; ++j)
            v.push_back(*image.PixelAt(i, j));
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    // Ranks count from 1 and are clamped to the list. With 10 values the three ranks are 0 raised
    // to 1, 5 and 10, giving v[0], v[4] and v[9].
    const auto rank = [&](double r) {
        const size_t k = std::max<size_t>(1, static_cast<size_t>(r));
        return int{v[std::min(k, v.size()) - 1]};
    };
    const double n = static_cast<double>(v.size());
    return {rank(std::floor(n * 0.001)), rank(std::floor((n + 1) * 0.5)), rank(std::ceil(n * 0.999))};
}

uint16_t Largest(const Image16& image)
{
    uint16_t m = 0;
    for (int i = 0; i < image.height; ++i)
        for (int j = 0; j < image.width; ++j)
            m = std::max(m, *image.PixelAt(i, j));
    return m;
}

// Bright means the median lies nearer the high end: 10, 200, 250 gives 50 < 190. A tie, such as
// the all-zero result of an empty window, is not bright.
bool Bright(const Percentiles& p)
{
    return (p.high - p.median) < (p.median - p.low);
}

// top must be at least the largest pixel, or the difference wraps in 16 bits.
void Invert(Image16& image, int top)
{
    for (int i = 0; i < image.height; ++i)
        for (int j = 0; j < image.width; ++j)
            *image.PixelAt(i, j) = static_cast<uint16_t>(top - *image.PixelAt(i, j));
}

}  // namespace

ReferenceGelAnalysis::ReferenceGelAnalysis()
{
    gelanalysis::Services s;
    s.computeDisplayRange = [](Image16& image, int factor, bool scale, bool invert) {
        if (image.IsEmpty())
            return;
        if (scale) {
            int bits = 8;
            while (bits < 16 && (Largest(image) >> bits) != 0)
                ++bits;
            // Factor 0 stretches to 16 bits: a largest value of 1000 needs 10 bits, so pixels are
            // multiplied by 64. A negative factor leaves them as they are.
            const int multiplier = factor == 0 ? 1 << (16 - bits) : factor < 0 ? 1 : std::min(factor, 1000);
            for (int i = 0; i < image.height; ++i)
                for (int j = 0; j < image.width; ++j)
                    *image.PixelAt(i, j) = static_cast<uint16_t>(std::min(65535, *image.PixelAt(i, j) * multiplier));
        }
        if (invert && Bright(CentralPercentiles(image)))
            Invert(image, Largest(image));
    };
    s.computeDisplayRangeAutoInvert = [](Image16& image, bool invert) {
        const Percentiles p = CentralPercentiles(image);
        if (invert && Bright(p)) {
            const int top = Largest(image);
            Invert(image, top);
            // Inversion swaps the ends, so the old percentiles can be reused: top 255 with low 10
            // and high 250 gives 5 to 245.
            return gelanalysis::DisplayRange{top - p.high, top - p.low, true};
        }
        return gelanalysis::DisplayRange{p.low, p.high, false};
    };
    previous_ = gelanalysis::SetServices(std::move(s));
}

ReferenceGelAnalysis::~ReferenceGelAnalysis()
{
    gelanalysis::SetServices(std::move(previous_));
}
