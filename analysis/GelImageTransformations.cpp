#include "analysis/GelImageTransformations.h"

#include "core/gel/Gel.h"
#include "core/base/ParallelRows.h"
#include "core/base/ProgressScope.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// The target size floor(n * f + 0.5); -1 when it does not fit an image.
int64_t ScaledSize(int n, double factor)
{
    const double size = std::floor(static_cast<double>(n) * factor + 0.5);
    if (!(size >= 0.0) || size > static_cast<double>(std::numeric_limits<int32_t>::max()))
        return -1;
    return static_cast<int64_t>(size);
}

// Where a target position falls in the source: the sample below, the one
// after it (the last one repeated at the edge) and the fraction between.
struct Tap {
    int low = 0;
    int high = 0;
    float fraction = 0.0f;
};

Tap TapAt(int64_t index, double step, int count)
{
    const double position = static_cast<double>(index) * step;
    int64_t low = static_cast<int64_t>(std::floor(position));
    int64_t high = low + 1;
    if (high >= count) {
        high = count - 1;
        low = std::min<int64_t>(low, count - 1);
    }
    Tap tap;
    tap.low = static_cast<int>(low);
    tap.high = static_cast<int>(high);
    tap.fraction = static_cast<float>(position - static_cast<double>(low));
    return tap;
}

// One target pixel from its four neighbours. Interpolated as a + t (b - a)
// rather than (1 - t) a + t b, so that equal neighbours give their own value
// exactly and a flat region is not truncated one grey value down.
inline uint16_t Bilinear(uint16_t s00, uint16_t s01, uint16_t s10, uint16_t s11, float u, float v)
{
    const double top = s00 + static_cast<double>(u) * (static_cast<double>(s01) - s00);
    const double bottom = s10 + static_cast<double>(u) * (static_cast<double>(s11) - s10);
    return static_cast<uint16_t>(top + static_cast<double>(v) * (bottom - top));
}

}  // namespace

void ScaleUpImage(const Image16& source, const std::string& fileName, Image16& target, double factor,
                  double& effective)
{
    if (factor == 1.0) {
        effective = 1.0;
        return;
    }
    if (factor != 0.0)
        effective = factor;
    const double percent = effective * 100.0;
    const long long shown = std::isfinite(percent) && std::fabs(percent) < 1e15 ? static_cast<long long>(percent) : 0;
    SetProgressText("Scaling up image (" + fileName + ") by a factor of " + std::to_string(shown) + "% ...");
    ResampleBilinear(source, target, effective, effective);
}

void ScaleUpImage(Gel& gel, Image16& target, double factor, double& effective)
{
    ScaleUpImage(gel.RawImage(), gel.GetFileName(), target, factor, effective);
}

void ResampleBilinear(const Image16& source, Image16& target, double fx, double fy)
{
    const bool usable = std::isfinite(fx) && std::isfinite(fy) && fx > 0.0 && fy > 0.0;
    const int64_t width = usable ? ScaledSize(source.width, fx) : -1;
    const int64_t height = usable ? ScaledSize(source.height, fy) : -1;
    if (source.IsEmpty() || width <= 0 || height <= 0 ||
        !target.Create(static_cast<int>(height), static_cast<int>(width), static_cast<int>(width))) {
        static_cast<void>(target.Create(0, 0, 0));  // emptying cannot fail
        return;
    }
    const double stepX = 1.0 / fx;
    const double stepY = 1.0 / fy;
    std::vector<Tap> columns(static_cast<size_t>(width));
    for (int64_t k = 0; k < width; ++k)
        columns[static_cast<size_t>(k)] = TapAt(k, stepX, source.width);
    ForEachRowBlock(static_cast<int>(height), [&](int firstRow, int endRow) {
        for (int i = firstRow; i < endRow; ++i) {
            const Tap row = TapAt(i, stepY, source.height);
            const uint16_t* upper = source.RowAt(row.low);
            const uint16_t* lower = source.RowAt(row.high);
            uint16_t* out = target.RowAt(i);
            for (int64_t k = 0; k < width; ++k) {
                const Tap& c = columns[static_cast<size_t>(k)];
                out[k] = Bilinear(upper[c.low], upper[c.high], lower[c.low], lower[c.high], c.fraction, row.fraction);
            }
        }
    });
}
