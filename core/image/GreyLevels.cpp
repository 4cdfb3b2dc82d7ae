#include "core/image/GreyLevels.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

constexpr int kBins = 65536;

// The first bin whose cumulative count reaches `rank` (1-based).
int BinOfRank(std::span<const uint32_t> histogram, uint64_t rank)
{
    uint64_t sum = 0;
    for (int v = 0; v < kBins; ++v) {
        sum += histogram[static_cast<std::size_t>(v)];
        if (sum >= rank)
            return v;
    }
    return kBins - 1;
}

// |mean of e^(2 pi i v / q)| over the values in [low, high]: 1 when all of
// them lie on one comb of step q, near 0 when they spread evenly over the
// phases. The histogram is folded modulo q first, so a step costs one pass
// over the range and q rotations.
double Concentration(std::span<const uint32_t> histogram, int low, int high, int q, std::vector<double>& folded)
{
    folded.assign(static_cast<std::size_t>(q), 0.0);
    double total = 0.0;
    int phase = 0;
    for (int v = low; v <= high; ++v) {
        const double count = histogram[static_cast<std::size_t>(v)];
        folded[static_cast<std::size_t>(phase)] += count;
        total += count;
        if (++phase == q)
            phase = 0;
    }
    if (total <= 0.0)
        return 0.0;
    const std::complex<double> turn = std::polar(1.0, 2.0 * std::numbers::pi / q);
    std::complex<double> w = 1.0;
    std::complex<double> sum = 0.0;
    for (int r = 0; r < q; ++r) {
        sum += folded[static_cast<std::size_t>(r)] * w;
        w *= turn;
    }
    return std::abs(sum) / total;
}

// In-place radix-2 discrete Fourier transform (size a power of two).
void Fft(std::vector<std::complex<double>>& a)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const std::complex<double> turn = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(length));
        for (std::size_t start = 0; start < n; start += length) {
            std::complex<double> w = 1.0;
            for (std::size_t k = 0; k < length / 2; ++k) {
                const std::complex<double> u = a[start + k];
                const std::complex<double> v = a[start + k + length / 2] * w;
                a[start + k] = u + v;
                a[start + k + length / 2] = u - v;
                w *= turn;
            }
        }
    }
}

}  // namespace

GreyComb FindGreyComb(std::span<const uint32_t> histogram)
{
    GreyComb none;
    if (histogram.size() != kBins)
        return none;
    uint64_t pixels = 0;
    for (uint32_t count : histogram)
        pixels += count;
    if (pixels == 0)
        return none;
    // The central range: a few saturated or stray pixels do not widen it.
    const int low = BinOfRank(histogram, std::max<uint64_t>(1, pixels / 1000));
    const int high = BinOfRank(histogram, std::max<uint64_t>(1, pixels - pixels / 1000));
    const int span = high - low;
    // Steps that leave more teeth than exact data may have levels do not
    // change what the count is used for, and are not looked for.
    const int smallest = std::max(kMinCombStep, (span + kExactLevelLimit - 1) / kExactLevelLimit);
    const int largest = span / kMinCombTeeth;
    if (largest < smallest)
        return none;

    // Every step at once: the concentration at step q is the histogram's
    // spectrum at frequency 1 / q. Padded to four times the range, so that
    // a frequency between two bins loses little of its line.
    std::size_t n = 1;
    while (n < 4 * (static_cast<std::size_t>(span) + 1))
        n <<= 1;
    std::vector<std::complex<double>> spectrum(n);
    double inRange = 0.0;
    for (int v = low; v <= high; ++v) {
        spectrum[static_cast<std::size_t>(v - low)] = histogram[static_cast<std::size_t>(v)];
        inRange += histogram[static_cast<std::size_t>(v)];
    }
    Fft(spectrum);
    int candidate = 0;
    double strongest = -1.0;
    for (int q = smallest; q <= largest; ++q) {
        const double k = static_cast<double>(n) / q;
        const auto below = static_cast<std::size_t>(std::floor(k));
        const double line = std::max(std::abs(spectrum[below]), std::abs(spectrum[std::min(below + 1, n - 1)]));
        // On a tie the larger step: a comb of step q also lies on q / 2.
        if (line >= strongest) {
            strongest = line;
            candidate = q;
        }
    }
    if (inRange <= 0.0 || strongest / inRange < 0.5 * kMinCombConcentration)
        return none;

    // The exact step near the candidate, then the exact test.
    std::vector<double> folded;
    const auto exact = [&](int q) { return Concentration(histogram, low, high, std::max(q, 1), folded); };
    GreyComb best;
    for (int q = std::max(smallest, candidate - 2); q <= std::min(largest, candidate + 2); ++q) {
        const double c = exact(q);
        if (c >= best.concentration) {
            best.step = q;
            best.concentration = c;
        }
    }
    // Exact steps lie on their halves as well as they lie on the step.
    while (2 * best.step <= largest) {
        const double c = exact(2 * best.step);
        if (c < 0.9 * best.concentration)
            break;
        best.step *= 2;
        best.concentration = c;
    }
    if (best.concentration < kMinCombConcentration)
        return none;
    // A narrow histogram (a flat background) concentrates the phases of every
    // step much wider than itself, smoothly over the steps; a comb does so
    // at its own step only.
    if (exact(static_cast<int>(std::lround(best.step * 0.95))) >= 0.5 * best.concentration ||
        exact(static_cast<int>(std::lround(best.step * 1.05))) >= 0.5 * best.concentration)
        return none;
    best.teeth = span / best.step + 1;
    return best;
}

int CountEffectiveGreyLevels(const Image16& image, int low, int high)
{
    if (image.pixels == nullptr)
        return 0;
    std::vector<uint32_t> histogram(kBins, 0u);
    for (int i = 0; i < image.height; ++i) {
        const uint16_t* row = image.RowAt(i);
        for (int j = 0; j < image.width; ++j)
            ++histogram[row[j]];
    }
    int distinct = 0;
    for (int v = std::max(low, 0); v <= std::min(high, 65535); ++v)
        distinct += histogram[static_cast<std::size_t>(v)] != 0 ? 1 : 0;
    if (distinct <= kExactLevelLimit)
        return distinct;
    const GreyComb comb = FindGreyComb(histogram);
    return comb.step > 0 ? std::min(distinct, comb.teeth) : distinct;
}
