#include "core/image/MedianNetwork.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TQ_MEDIAN_NETWORK 1
#endif

#if defined(TQ_MEDIAN_NETWORK)

namespace {

constexpr int kWires = 64;
constexpr int kComparators = 543;  // Batcher's odd-even merge sort of 64 wires
constexpr int kLargestRadius = 3;  // a disc of radius 4 holds 69 values
constexpr int kLanes = 16;         // 16-bit values in a 256-bit register

struct Comparator {
    uint8_t low = 0;
    uint8_t high = 0;
};

constexpr std::array<Comparator, kComparators> BatcherComparators()
{
    std::array<Comparator, kComparators> out{};
    size_t n = 0;
    for (int p = 1; p < kWires; p <<= 1)
        for (int k = p; k >= 1; k >>= 1)
            for (int j = k % p; j + k < kWires; j += 2 * k)
                for (int i = 0; i < std::min(k, kWires - j - k); ++i)
                    if ((i + j) / (2 * p) == (i + j + k) / (2 * p))
                        out[n++] = {static_cast<uint8_t>(i + j), static_cast<uint8_t>(i + j + k)};
    return out;
}

// What a kept comparator computes: both results, or only the one that
// reaches the median.
enum class Op : uint8_t { kBoth, kMin, kMax };

struct Step {
    Op op = Op::kBoth;
    uint8_t low = 0;
    uint8_t high = 0;
};

struct Plan {
    std::array<Step, kComparators> steps{};
    size_t count = 0;
    int firstValue = 0;  // the values lie on wires firstValue .. firstValue + n - 1
    int output = 0;      // the median's wire
    bool padsStay = true;  // no comparator moves a value onto a padding wire
};

constexpr int DiscHalfWidth(int radius, int dy)
{
    int w = 0;
    while (w + 1 <= radius && dy * dy + (w + 1) * (w + 1) <= radius * (radius + 1))
        ++w;
    return w;
}

constexpr int DiscCount(int radius)
{
    int count = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        count += 2 * DiscHalfWidth(radius, dy) + 1;
    return count;
}

// The comparators that the median of `values` (odd) needs. The wires
// outside the values hold -infinity below and +infinity above: a comparator
// touching one of them never moves a value (the padding is symmetric, so
// each such pair is in order already), and is left out.
constexpr Plan MedianPlan(int values)
{
    enum Kind : uint8_t { kLow, kValue, kHigh };
    const std::array<Comparator, kComparators> comparators = BatcherComparators();
    Plan plan;
    plan.firstValue = (kWires - values) / 2;
    plan.output = plan.firstValue + (values - 1) / 2;
    std::array<Kind, kWires> kind{};
    for (int w = 0; w < kWires; ++w)
        kind[static_cast<size_t>(w)] = w < plan.firstValue ? kLow : w < plan.firstValue + values ? kValue : kHigh;
    std::array<bool, kComparators> between{};  // both wires hold values
    for (size_t c = 0; c < comparators.size(); ++c) {
        const Comparator pair = comparators[c];
        between[c] = kind[pair.low] == kValue && kind[pair.high] == kValue;
        if (kind[pair.low] > kind[pair.high])
            plan.padsStay = false;
    }
    // Backwards from the median's wire: what each comparator must give.
    std::array<bool, kWires> needed{};
    needed[static_cast<size_t>(plan.output)] = true;
    std::array<Step, kComparators> chosen{};
    std::array<bool, kComparators> kept{};
    for (size_t c = comparators.size(); c-- > 0;) {
        const Comparator pair = comparators[c];
        if (!between[c] || (!needed[pair.low] && !needed[pair.high]))
            continue;
        const Op op = needed[pair.low] && needed[pair.high] ? Op::kBoth : needed[pair.low] ? Op::kMin : Op::kMax;
        chosen[c] = {op, pair.low, pair.high};
        kept[c] = true;
        needed[pair.low] = needed[pair.high] = true;
    }
    for (size_t c = 0; c < comparators.size(); ++c)
        if (kept[c])
            plan.steps[plan.count++] = chosen[c];
    return plan;
}

template <int R>
struct Network {
    static constexpr int kValues = DiscCount(R);
    static constexpr Plan kPlan = MedianPlan(kValues);
    static_assert(kValues <= kWires);
    static_assert(kPlan.padsStay, "a comparator would move a value: the plan leaves such moves out");
    // The disc's offsets (dy, dx), row by row.
    static constexpr std::array<std::pair<int, int>, kValues> kOffsets = [] {
        std::array<std::pair<int, int>, kValues> offsets{};
        size_t n = 0;
        for (int dy = -R; dy <= R; ++dy)
            for (int dx = -DiscHalfWidth(R, dy); dx <= DiscHalfWidth(R, dy); ++dx)
                offsets[n++] = {dy, dx};
        return offsets;
    }();
};

// The functions below use AVX2 and are reached only when the processor has
// it (MedianNetworkFits asks). The attribute on each function, not a
// "#pragma GCC target", so that GCC and Clang both compile them: Clang does
// not apply that pragma, and inlining the intrinsics then fails.
#define TQ_AVX2 __attribute__((target("avx2")))

// Every step is expanded with its wires as constants, so the compiler keeps
// the wires in registers (or its own stack slots) and no table is read.
template <int R, size_t K>
[[gnu::always_inline]] TQ_AVX2 inline void ApplyStep(__m256i* wires)
{
    constexpr Step step = Network<R>::kPlan.steps[K];
    const __m256i a = wires[step.low];
    const __m256i b = wires[step.high];
    if constexpr (step.op != Op::kMax)
        wires[step.low] = _mm256_min_epu16(a, b);
    if constexpr (step.op != Op::kMin)
        wires[step.high] = _mm256_max_epu16(a, b);
}

template <int R, size_t... K>
[[gnu::always_inline]] TQ_AVX2 inline void ApplySteps(__m256i* wires, std::index_sequence<K...>)
{
    (ApplyStep<R, K>(wires), ...);
}

// Wire firstValue + t gets the 16 pixels at disc offset t from column j.
template <int R, size_t... T>
[[gnu::always_inline]] TQ_AVX2 inline void LoadDisc(__m256i* wires, const uint16_t* const* rows, int j,
                                            std::index_sequence<T...>)
{
    constexpr int first = Network<R>::kPlan.firstValue;
    ((wires[first + static_cast<int>(T)] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
          rows[Network<R>::kOffsets[T].first + R] + Network<R>::kOffsets[T].second + j))),
     ...);
}

template <int R>
TQ_AVX2 void NetworkRows(const Image16& source, Image16& target, int firstRow, int endRow)
{
    const int columns = target.width;
    for (int i = firstRow; i < endRow; ++i) {
        // Row i + r + dy of the source, from its column r: the disc centre.
        std::array<const uint16_t*, 2 * R + 1> rows{};
        for (int dy = -R; dy <= R; ++dy)
            rows[static_cast<size_t>(dy + R)] = source.RowAt(i + R + dy) + R;
        uint16_t* out = target.RowAt(i);
        for (int start = 0; start < columns; start += kLanes) {
            // The last block ends at the last column, going over columns
            // done already: they get the same values again.
            const int j = std::min(start, columns - kLanes);
            __m256i wires[kWires];
            LoadDisc<R>(wires, rows.data(), j, std::make_index_sequence<Network<R>::kValues>());
            ApplySteps<R>(wires, std::make_index_sequence<Network<R>::kPlan.count>());
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), wires[Network<R>::kPlan.output]);
        }
    }
}

#undef TQ_AVX2

}  // namespace

bool MedianNetworkFits(int radius, int targetColumns)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 && radius >= 1 && radius <= kLargestRadius && targetColumns >= kLanes;
}

void MedianRowsByNetwork(const Image16& source, Image16& target, int radius, int firstRow, int endRow)
{
    switch (radius) {
    case 1:
        NetworkRows<1>(source, target, firstRow, endRow);
        break;
    case 2:
        NetworkRows<2>(source, target, firstRow, endRow);
        break;
    case 3:
        NetworkRows<3>(source, target, firstRow, endRow);
        break;
    default:
        break;
    }
}

#else

bool MedianNetworkFits(int, int)
{
    return false;
}

void MedianRowsByNetwork(const Image16&, Image16&, int, int, int) {}

#endif
