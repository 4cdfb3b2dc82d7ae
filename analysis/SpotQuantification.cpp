#include "analysis/SpotQuantification.h"

#include "analysis/ContourTrace.h"
#include "analysis/HeapSort.h"
#include "analysis/LargePageBuffer.h"
#include "analysis/WorkerPool.h"

#include "core/base/ProgressScope.h"

#include <algorithm>
#include <array>
#include <bit>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The height fraction of the cut level: 1/e above the base.
constexpr double kCutPeakWeight = 0.367879;
constexpr double kCutBaseWeight = 0.632121;
// Not pi: radii and areas have always been converted with 3.14.
constexpr double kAreaPerRadius2 = 3.14;
constexpr int kMinimumDomainPixels = 10;

const IntensityCalibration kIdentity;

double Intensity(const IntensityCalibration* calibration, uint16_t gray)
{
    return ToIntensity(calibration, gray);
}

uint16_t GrayOf(const IntensityCalibration* calibration, double intensity)
{
    return (calibration ? *calibration : kIdentity).ToGray(intensity);
}

// hypot(dx, dy) > r, which most spots settle by their squares: the sum of
// squares is within a few units of the last place of the true square and
// hypot within one, so a square more than a billionth away from r^2 (exact:
// r is a float) decides as hypot would; near the boundary, NaN and infinity
// take hypot itself.
bool FartherThan(double dx, double dy, float radius)
{
    const double r = radius;
    const double square = dx * dx + dy * dy;
    const double limit = r * r;
    if (square < limit * (1.0 - 1e-9))
        return false;
    if (square > limit * (1.0 + 1e-9))
        return true;
    return std::hypot(dx, dy) > r;
}

int Distance2(int x, int y, int seedX, int seedY)
{
    return (x - seedX) * (x - seedX) + (y - seedY) * (y - seedY);
}

bool InsideImage(GrayView image, int x, int y)
{
    return x >= 0 && y >= 0 && x < image.columns && y < image.rows;
}

// The pixels a domain starts from, each with its distance value floor(d^2 /
// 4) from the seed.
template <class Visit>
void ForEachStartPixel(const DetailedSpot& spot, GrayView source, DomainMode mode, Visit&& visit)
{
    const int sx = spot.pixelX;
    const int sy = spot.pixelY;
    // Radii beyond the window change nothing: the square is cut to it.
    const bool disc = mode == DomainMode::Disc && spot.r != 0.0f && std::isfinite(spot.r);
    const int radius = disc ? static_cast<int>(std::clamp(std::floor(spot.r), 0.0f, 1000.0f)) : 0;
    if (!disc) {
        if (InsideImage(source, sx, sy))
            visit(sx, sy, 0);
        return;
    }
    // A position far outside the image starts nothing; the clamp keeps the
    // conversion defined.
    const auto rounded = [](float v) {
        return static_cast<int>(std::clamp(std::floor(static_cast<double>(v) + 0.5), -1e6, 1e6));
    };
    if (!std::isfinite(spot.x) || !std::isfinite(spot.y))
        return;
    const int cx = rounded(spot.x);
    const int cy = rounded(spot.y);
    const int64_t limit = static_cast<int64_t>(radius) * radius;
    const int x0 = std::max({cx - radius, sx - WindowMask::kCentre, 0});
    const int x1 = std::min({cx + radius, sx + WindowMask::kCentre, source.columns - 1});
    const int y0 = std::max({cy - radius, sy - WindowMask::kCentre, 0});
    const int y1 = std::min({cy + radius, sy + WindowMask::kCentre, source.rows - 1});
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if ((static_cast<int64_t>(x - cx) * (x - cx) + static_cast<int64_t>(y - cy) * (y - cy)) / 4 <= limit)
                visit(x, y, Distance2(x, y, sx, sy) / 4);
}

// The eight neighbours, rows above to below, columns left to right.
constexpr int kNeighbourX[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
constexpr int kNeighbourY[8] = {-1, -1, -1, 0, 0, 1, 1, 1};

// 1 when a < b, else 0, by the sign of the difference: comparisons that
// fail about half the time in no pattern must not become branches, and
// compilers turn a chain of bool tests into branches all too readily.
constexpr uint32_t Below(uint32_t a, uint32_t b)
{
    return static_cast<uint32_t>(static_cast<int32_t>(a) - static_cast<int32_t>(b)) >> 31;
}

// Walks from the pixels in `pixels` (the start pixels) to every neighbour
// that does not rise above its pixel and lies within reach of the seed, as
// `take(x, y, d2, downhill)` decides (downhill 0 or 1): it returns 1 for
// downhill && its own rule, else 0, and records what it takes. The loop is free of data-dependent branches on
// the common path (a slot is written for every neighbour and kept only when
// taken): the rules fail about half the time in no predictable pattern.
template <class Take>
void WalkDownhill(const DetailedSpot& spot, GrayView source, std::vector<SpotPixel>& pixels, Take&& take)
{
    const int sx = spot.pixelX;
    const int sy = spot.pixelY;
    const std::ptrdiff_t stride = source.stride;
    const std::ptrdiff_t offsets[8] = {-stride - 1, -stride, -stride + 1, -1, 1, stride - 1, stride, stride + 1};
    std::size_t count = pixels.size();
    for (std::size_t k = 0; k < count; ++k) {
        if (pixels.size() < count + 8)
            pixels.resize(2 * pixels.size() + 64);
        const SpotPixel p = pixels[k];
        const int ex = p.x - sx;
        const int ey = p.y - sy;
        const int reachX = std::abs(ex) + 1;
        const int reachY = std::abs(ey) + 1;
        const uint16_t* centre = source.RowAt(p.y) + p.x;
        // Most pixels lie inside the image with every neighbour in reach of
        // the seed: no tests but the two rules then.
        if (p.x > 0 && p.y > 0 && p.x < source.columns - 1 && p.y < source.rows - 1 &&
            reachX * reachX + reachY * reachY <= kDomainReach2) {
            SpotPixel* slot = pixels.data();
            for (int n = 0; n < 8; ++n) {
                const uint16_t v = centre[offsets[n]];
                const int x = p.x + kNeighbourX[n];
                const int y = p.y + kNeighbourY[n];
                const int dx = ex + kNeighbourX[n];
                const int dy = ey + kNeighbourY[n];
                slot[count] = {x, y, v};
                count += take(x, y, dx * dx + dy * dy, 1u - Below(p.value, v));
            }
            continue;
        }
        for (int n = 0; n < 8; ++n) {
            const int x = p.x + kNeighbourX[n];
            const int y = p.y + kNeighbourY[n];
            if (x < 0 || y < 0 || x >= source.columns || y >= source.rows)
                continue;
            const int dx = ex + kNeighbourX[n];
            const int dy = ey + kNeighbourY[n];
            const int d2 = dx * dx + dy * dy;
            const uint16_t v = centre[offsets[n]];
            if (d2 > kDomainReach2 || v > p.value)
                continue;
            pixels[count] = {x, y, v};
            count += take(x, y, d2, 1u);
        }
    }
    pixels.resize(count);
}

// The walks of spots that lie well inside the image. A pixel of the walk is
// its offset in the image and in the spot's window; the window tables below
// replace the reach and distance arithmetic, and no neighbour needs an image
// test: everything within reach of the seed and one pixel beyond lies inside.
// The walk order is that of WalkDownhill, so both give the same pixel lists.
struct WindowPixel {
    int32_t at = 0;       // source.pixels + at; the domain image has the same stride
    uint16_t window = 0;  // y * WindowMask::kSide + x in the spot's window
    uint16_t value = 0;
};

// floor(d^2 / 4) of each window pixel, d its distance from the seed at
// (kCentre, kCentre); kOutOfReach beyond 60 pixels. Claims compare it with
// the domain image (at most 0xFFFF), which kOutOfReach never undercuts.
constexpr uint16_t kOutOfReach = 0xFFFF;
const std::array<uint16_t, WindowMask::kSide * WindowMask::kSide>& WindowDistances()
{
    static const auto table = [] {
        std::array<uint16_t, WindowMask::kSide * WindowMask::kSide> t{};
        for (int y = 0; y < WindowMask::kSide; ++y)
            for (int x = 0; x < WindowMask::kSide; ++x) {
                const int d2 = Distance2(x, y, WindowMask::kCentre, WindowMask::kCentre);
                t[static_cast<std::size_t>(y * WindowMask::kSide + x)] =
                    d2 <= kDomainReach2 ? static_cast<uint16_t>(d2 / 4) : kOutOfReach;
            }
        return t;
    }();
    return table;
}

// The lanes of the 3 x 4 block around a pixel (columns -1 to +2; the rows
// above and below in lanes 0-3 and 4-7, the pixel's own row in lanes 8-11)
// that hold its eight neighbours, in walk order.
constexpr int kNeighbourLane[8] = {0, 1, 2, 8, 10, 4, 5, 6};

// Which neighbours of the pixel at `at` a claim takes, as bits by their
// lane (kNeighbourLane): those that do not rise above `value` (in `values`)
// and whose `near` entry lies below their `far` entry (the distance below
// the claim), both tables laid out as the values with rows `stride` apart.
// A claim takes every pixel it reaches this way whatever the order of its
// walk, so the bits need not be put in walk order. Reads the pixel's 3 x 4
// block: the caller keeps column +2 inside the image and inside what its
// claim may read. On SSE2 the twelve pixels go through one comparison
// each; elsewhere the eight neighbours in turn.
inline uint32_t NeighboursBelow(const uint16_t* values, const uint16_t* near, const uint16_t* far, std::ptrdiff_t at,
                                std::ptrdiff_t stride, uint16_t value)
{
#if defined(__SSE2__)
    const auto block = [&](const uint16_t* table, __m128i& outer) {
        const auto row = [&](std::ptrdiff_t offset) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + at + offset - 1));
        };
        outer = _mm_unpacklo_epi64(row(-stride), row(stride));  // above, below
        return row(0);
    };
    __m128i v, n, f;
    const __m128i vm = block(values, v);
    const __m128i nm = block(near, n);
    const __m128i fm = block(far, f);
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_set1_epi16(static_cast<short>(value));
    // v <= value: nothing left of v - value; near < far: something left of far - near.
    const auto taken = [&](__m128i a, __m128i b, __m128i c) {
        return _mm_andnot_si128(_mm_cmpeq_epi16(_mm_subs_epu16(c, b), zero),
                                _mm_cmpeq_epi16(_mm_subs_epu16(a, top), zero));
    };
    constexpr uint32_t kNeighbourLanes = 0x0577u;  // lanes 0-2, 4-6, 8 and 10
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(taken(v, n, f), taken(vm, nm, fm)))) &
           kNeighbourLanes;
#else
    uint32_t bits = 0;
    for (int k = 0; k < 8; ++k) {
        const std::ptrdiff_t n = at + kNeighbourY[k] * stride + kNeighbourX[k];
        bits |= static_cast<uint32_t>(values[n] <= value && near[n] < far[n]) << kNeighbourLane[k];
    }
    return bits;
#endif
}

// The lane bits of the neighbour block (kNeighbourLane) in walk order, by
// two table look-ups: lanes 0-7 (the rows above and below) and lanes 8-11
// (the pixel's own row).
struct LaneBitTables {
    std::array<uint8_t, 128> low{};
    std::array<uint8_t, 8> high{};
};
constexpr LaneBitTables kWalkBitsOfLanes = [] {
    LaneBitTables t;
    for (int n = 0; n < 8; ++n) {
        const int lane = kNeighbourLane[n];
        if (lane < 7) {
            for (std::size_t b = 0; b < t.low.size(); ++b)
                if ((b >> lane) & 1u)
                    t.low[b] = static_cast<uint8_t>(t.low[b] | (1u << n));
        } else {
            for (std::size_t b = 0; b < t.high.size(); ++b)
                if ((b >> (lane - 8)) & 1u)
                    t.high[b] = static_cast<uint8_t>(t.high[b] | (1u << n));
        }
    }
    return t;
}();

// Which neighbours of the pixel at `at` (image offset; `window` in its
// spot's window) a spot's collection takes, as bits in walk order: those
// that do not rise above `value`, are not marked yet, lie within reach
// (`distances`, the window's WindowDistances) and whose claim in `claims`
// is not below their distance. The same 3 x 4 blocks as NeighboursBelow.
inline uint32_t NeighboursOwned(const uint16_t* values, const uint16_t* claims, std::ptrdiff_t at,
                                std::ptrdiff_t stride, const uint16_t* distances, const uint8_t* marks, int window,
                                uint16_t value)
{
    constexpr int w = WindowMask::kSide;
#if defined(__SSE2__)
    const auto rows = [](const uint16_t* table, std::ptrdiff_t at, std::ptrdiff_t step, __m128i& outer) {
        const auto row = [&](std::ptrdiff_t offset) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + at + offset - 1));
        };
        outer = _mm_unpacklo_epi64(row(-step), row(step));
        return row(0);
    };
    const __m128i zero = _mm_setzero_si128();
    const auto markRow = [&](int offset) {
        int32_t four = 0;
        std::memcpy(&four, marks + window + offset - 1, sizeof four);
        return _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero);
    };
    __m128i v, c, d;
    const __m128i vm = rows(values, at, stride, v);
    const __m128i cm = rows(claims, at, stride, c);
    const __m128i dm = rows(distances, window, w, d);
    const __m128i m = _mm_unpacklo_epi64(markRow(-w), markRow(w));
    const __m128i mm = markRow(0);
    const __m128i top = _mm_set1_epi16(static_cast<short>(value));
    const __m128i beyond = _mm_set1_epi16(static_cast<short>(kOutOfReach));
    const auto owned = [&](__m128i value16, __m128i claim, __m128i distance, __m128i mark) {
        const __m128i downhill = _mm_cmpeq_epi16(_mm_subs_epu16(value16, top), zero);
        const __m128i free = _mm_cmpeq_epi16(mark, zero);
        const __m128i notBelow = _mm_cmpeq_epi16(_mm_subs_epu16(distance, claim), zero);
        return _mm_andnot_si128(_mm_cmpeq_epi16(distance, beyond),
                                _mm_and_si128(_mm_and_si128(downhill, free), notBelow));
    };
    const auto bits = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_packs_epi16(owned(v, c, d, m), owned(vm, cm, dm, mm))));
    return kWalkBitsOfLanes.low[bits & 0x77u] | kWalkBitsOfLanes.high[(bits >> 8) & 5u];
#else
    uint32_t bits = 0;
    for (int k = 0; k < 8; ++k) {
        const std::ptrdiff_t n = at + kNeighbourY[k] * stride + kNeighbourX[k];
        const int cell = window + kNeighbourY[k] * w + kNeighbourX[k];
        bits |= static_cast<uint32_t>(values[n] <= value && marks[cell] == 0 && distances[cell] != kOutOfReach &&
                                      claims[n] >= distances[cell])
                << k;
    }
    return bits;
#endif
}

// True when the seed lies in the image, every start pixel within 60 pixels
// of it on both axes, the domain image is laid out as the source, and pixel
// offsets fit 32 bits: a walk may then go by image offsets from the seed
// and window positions, testing only whether a pixel's neighbours lie in
// the image.
bool WalksByOffsets(const DetailedSpot& spot, GrayView source, DomainMode mode, std::ptrdiff_t domainStride)
{
    constexpr int kReach = 60;
    if (domainStride != source.stride || static_cast<int64_t>(source.rows) * source.stride > INT32_MAX ||
        !InsideImage(source, spot.pixelX, spot.pixelY))
        return false;
    if (mode != DomainMode::Disc || spot.r == 0.0f)
        return true;
    if (!std::isfinite(spot.r) || !std::isfinite(spot.x) || !std::isfinite(spot.y) || spot.r > kReach ||
        std::abs(spot.x) > 1e6f || std::abs(spot.y) > 1e6f)
        return false;
    const int radius = static_cast<int>(std::floor(spot.r));
    const int cx = static_cast<int>(std::floor(static_cast<double>(spot.x) + 0.5));
    const int cy = static_cast<int>(std::floor(static_cast<double>(spot.y) + 0.5));
    return std::abs(cx - spot.pixelX) + radius <= kReach && std::abs(cy - spot.pixelY) + radius <= kReach;
}

// WalksByOffsets, and everything within 60 pixels of the seed and one pixel
// beyond lies inside the image: no neighbour needs a test.
bool WalksInside(const DetailedSpot& spot, GrayView source, DomainMode mode, std::ptrdiff_t domainStride)
{
    constexpr int kMargin = 61;  // the reach and one neighbour
    return spot.pixelX >= kMargin && spot.pixelY >= kMargin && spot.pixelX < source.columns - kMargin &&
           spot.pixelY < source.rows - kMargin && WalksByOffsets(spot, source, mode, domainStride);
}

// Where the 3 x 4 neighbour blocks of NeighboursBelow and NeighboursOwned
// lie inside the image: a pixel at (x0 + dx, y0 + dy) whose dx and dy lie
// within these limits, inclusive.
struct BlockLimits {
    int left, right, top, bottom;
    BlockLimits(GrayView image, int x0, int y0)
        : left(1 - x0), right(image.columns - 3 - x0), top(1 - y0), bottom(image.rows - 2 - y0)
    {
    }
    bool Holds(int dx, int dy) const { return dx >= left && dx <= right && dy >= top && dy <= bottom; }
};

// The list of a walk inside: each window pixel enters it once at most, so
// with room for all of them and the eight slots written past the end it
// never grows.
struct InsideWalk {
    static constexpr std::size_t kCapacity = WindowMask::kSide * WindowMask::kSide + 8;
    std::unique_ptr<WindowPixel[]> pixels = std::make_unique_for_overwrite<WindowPixel[]>(kCapacity);
    std::size_t count = 0;
    void Push(const WindowPixel& p) { pixels[count++] = p; }
};

// WalkDownhill for spots inside: `take(at, window, rises)` (rises 1 when
// the neighbour lies above its pixel, else 0) decides as there and returns
// 1 for what it takes, else 0.
template <class Take>
void WalkDownhillInside(std::ptrdiff_t stride, const uint16_t* source, InsideWalk& walk, Take&& take)
{
    const auto s = static_cast<int32_t>(stride);
    constexpr int w = WindowMask::kSide;
    std::size_t count = walk.count;
    WindowPixel* const list = walk.pixels.get();
    const auto visit = [&](const WindowPixel& p, int32_t offset, int windowOffset) {
        const int32_t at = p.at + offset;
        const auto window = static_cast<uint16_t>(p.window + windowOffset);
        const uint16_t v = source[at];
        list[count] = {at, window, v};
        count += take(at, window, Below(p.value, v));
    };
    for (std::size_t k = 0; k < count; ++k) {
        const WindowPixel p = list[k];
        visit(p, -s - 1, -w - 1);
        visit(p, -s, -w);
        visit(p, -s + 1, -w + 1);
        visit(p, -1, -1);
        visit(p, 1, 1);
        visit(p, s - 1, w - 1);
        visit(p, s, w);
        visit(p, s + 1, w + 1);
    }
    walk.count = count;
}

// The start pixels of a spot inside, as WindowPixels; with `claims` (the
// domain image), each takes its distance value there.
void StartInside(const DetailedSpot& spot, GrayView source, DomainMode mode, InsideWalk& walk,
                 uint16_t* claims = nullptr)
{
    walk.count = 0;
    const int ox = spot.pixelX - WindowMask::kCentre;
    const int oy = spot.pixelY - WindowMask::kCentre;
    ForEachStartPixel(spot, source, mode, [&](int x, int y, int value) {
        const auto at = static_cast<int32_t>(y * source.stride + x);
        if (claims != nullptr)
            claims[at] = static_cast<uint16_t>(value);
        walk.Push({at, static_cast<uint16_t>((y - oy) * WindowMask::kSide + (x - ox)), source.RowAt(y)[x]});
    });
}

void SortDescending(std::vector<SpotPixel>& pixels)
{
    HeapSort(std::span<SpotPixel>(pixels), [](const SpotPixel& a, const SpotPixel& b) { return a.value > b.value; });
}

// Values alone have no order among equals to keep: any sort gives the same
// list. One counting pass where the values span at most 1,024 grey levels,
// else two counting passes over the bytes of the complemented value (so
// that ascending keys are descending values); comparison sorts lose most of
// their time to mispredicted branches on such noisy values. Short lists go
// to std::sort.
void SortValuesDescending(std::vector<uint16_t>& values)
{
    constexpr std::size_t kShort = 64;
    constexpr std::size_t kCountingRange = 1024;
    const std::size_t n = values.size();
    if (n <= kShort) {
        std::sort(values.begin(), values.end(), std::greater<>());
        return;
    }
    // A domain's values mostly span a narrow range: one counting pass over
    // it then does what the two byte passes do.
    // Plain minimum and maximum without positions: the loop vectorises,
    // where minmax_element goes value by value.
    uint16_t lowest = values.front(), highest = values.front();
    for (const uint16_t v : values) {
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    const std::size_t range = static_cast<std::size_t>(highest - lowest) + 1;
    if (range <= kCountingRange) {
        const uint16_t base = lowest;
        thread_local std::vector<uint32_t> counts;
        counts.assign(range, 0);
        for (const uint16_t v : values)
            ++counts[static_cast<std::size_t>(v - base)];
        auto out = values.begin();
        for (std::size_t k = range; k-- > 0;)
            out = std::fill_n(out, counts[k], static_cast<uint16_t>(base + k));
        return;
    }
    thread_local std::vector<uint16_t> spare;
    spare.resize(n);
    std::array<uint32_t, 256> low{};
    std::array<uint32_t, 256> high{};
    for (const uint16_t v : values) {
        const auto key = static_cast<uint16_t>(~v);
        ++low[key & 0xFF];
        ++high[key >> 8];
    }
    uint32_t lowAt = 0, highAt = 0;
    for (std::size_t b = 0; b < 256; ++b) {
        const uint32_t l = low[b], h = high[b];
        low[b] = lowAt;
        high[b] = highAt;
        lowAt += l;
        highAt += h;
    }
    for (const uint16_t v : values)
        spare[low[static_cast<uint16_t>(~v) & 0xFF]++] = v;
    for (const uint16_t v : spare)
        values[high[static_cast<uint16_t>(~v) >> 8]++] = v;
}

// The window distances laid out with the image's stride, so that a claim
// inside the image looks a pixel's distance up by its image offset from the
// seed and keeps no window position. Rows of at least a window's width do
// not overlap (smaller strides keep the window walk).
class StrideDistances {
public:
    explicit StrideDistances(std::ptrdiff_t stride)
        : stride_(stride), size_(stride >= WindowMask::kSide ? static_cast<std::size_t>(stride) * WindowMask::kSide : 0),
          table_(size_)
    {
        if (table_.Data() == nullptr)
            return;
        std::fill_n(table_.Data(), size_, kOutOfReach);
        const auto& window = WindowDistances();
        for (int y = 0; y < WindowMask::kSide; ++y)
            std::copy_n(window.begin() + y * WindowMask::kSide, WindowMask::kSide,
                        table_.Data() + static_cast<std::ptrdiff_t>(y * stride_));
    }

    bool Usable(std::ptrdiff_t stride) const { return table_.Data() != nullptr && stride == stride_; }
    // The entry of the seed itself: entry k of the image offset k from it.
    const uint16_t* Seed() const { return table_.Data() + WindowMask::kCentre * stride_ + WindowMask::kCentre; }

private:
    std::ptrdiff_t stride_;
    std::size_t size_;
    LargePageBuffer<uint16_t> table_;
};

// ClaimSpotDomain for a spot that WalksByOffsets, by image offsets from the
// seed: the same verdicts and the same claims, in another order. `kNearEdge` for
// a spot that does not walk inside, whose pixels carry their place to tell
// which neighbours lie in the image.
template <bool kNearEdge>
void ClaimByOffsets(const DetailedSpot& spot, GrayView source, DomainMode mode, MutableGrayView domains,
                    const StrideDistances& table)
{
    struct Taken {
        int32_t at;
        uint16_t value;
        int8_t dx;  // from the seed, near the edge only
        int8_t dy;
    };
    thread_local const auto list = std::make_unique_for_overwrite<Taken[]>(InsideWalk::kCapacity);
    const auto s = static_cast<std::ptrdiff_t>(source.stride);
    const std::ptrdiff_t seedAt = spot.pixelY * s + spot.pixelX;
    // Pixels go by their offset from the seed, in the source, the domain
    // image and the distances alike: one index for all three.
    const uint16_t* distances = table.Seed();
    uint16_t* claims = domains.pixels + seedAt;
    const uint16_t* values = source.pixels + seedAt;
    std::size_t count = 0;
    ForEachStartPixel(spot, source, mode, [&](int x, int y, int value) {
        const auto at = static_cast<int32_t>(y * s + x - seedAt);
        claims[at] = static_cast<uint16_t>(value);
        list[count++] = {at, values[at], static_cast<int8_t>(x - spot.pixelX), static_cast<int8_t>(y - spot.pixelY)};
    });
    // A neighbour is taken when it does not rise above its pixel and its
    // distance lies below its claim (beyond reach the distance is the
    // largest value, which no claim exceeds); the twelve pixels around are
    // tested at once and only the taken ones written (about one in eight).
    // Near the image's edge the neighbours go one by one. The walk takes
    // them in lane order, not in the scalar walk's: a claim takes the same
    // pixels in any order.
    // Offsets and steps by lane of the neighbour block (kNeighbourLane).
    std::ptrdiff_t offsets[16] = {};
    int8_t stepX[16] = {};
    int8_t stepY[16] = {};
    for (int n = 0; n < 8; ++n) {
        const int lane = kNeighbourLane[n];
        offsets[lane] = kNeighbourY[n] * s + kNeighbourX[n];
        stepX[lane] = static_cast<int8_t>(kNeighbourX[n]);
        stepY[lane] = static_cast<int8_t>(kNeighbourY[n]);
    }
    const BlockLimits limits(source, spot.pixelX, spot.pixelY);
    const auto take = [&](const Taken& p, int lane) {
        const std::ptrdiff_t at = p.at + offsets[lane];
        claims[at] = distances[at];
        if constexpr (kNearEdge)
            list[count++] = {static_cast<int32_t>(at), values[at], static_cast<int8_t>(p.dx + stepX[lane]),
                             static_cast<int8_t>(p.dy + stepY[lane])};
        else
            list[count++] = {static_cast<int32_t>(at), values[at], 0, 0};
    };
    for (std::size_t k = 0; k < count; ++k) {
        const Taken p = list[k];
        if (!kNearEdge || limits.Holds(p.dx, p.dy)) {
            for (uint32_t bits = NeighboursBelow(values, distances, claims, p.at, s, p.value); bits != 0;
                 bits &= bits - 1)
                take(p, std::countr_zero(bits));
            continue;
        }
        for (int n = 0; n < 8; ++n) {
            const int lane = kNeighbourLane[n];
            const int x = spot.pixelX + p.dx + kNeighbourX[n];
            const int y = spot.pixelY + p.dy + kNeighbourY[n];
            const std::ptrdiff_t at = p.at + offsets[lane];
            if (InsideImage(source, x, y) && values[at] <= p.value && distances[at] < claims[at])
                take(p, lane);
        }
    }
}

// Which spots may be measured: a spot's domain is final once every spot on
// its tiles has claimed. Claims count down their tiles; the spots of a tile
// whose last claim is done count down their waits, and each spot whose
// waits run out joins the list of final spots exactly once. Threads without
// a claim to run take spots from that list to measure.
class FinalSpots {
public:
    FinalSpots(int count, int tileCount)
        : tileLeft_(static_cast<std::size_t>(tileCount)), waits_(static_cast<std::size_t>(count)),
          list_(static_cast<std::size_t>(count)), tileStarts_(static_cast<std::size_t>(tileCount) + 1, 0)
    {
        for (auto& slot : list_)
            slot.store(-1, std::memory_order_relaxed);
    }

    // Lays out the spots of each tile from tilesOf(i, tiles) (as the tile
    // order takes it): one pass counts, the next places.
    template <class TilesOf>
    void Prepare(const TilesOf& tilesOf)
    {
        const int count = static_cast<int>(waits_.size());
        int tiles[9];
        for (int i = 0; i < count; ++i) {
            const int n = tilesOf(i, tiles);
            waits_[static_cast<std::size_t>(i)].store(n, std::memory_order_relaxed);
            for (int k = 0; k < n; ++k)
                ++tileStarts_[static_cast<std::size_t>(tiles[k]) + 1];
        }
        for (std::size_t t = 0; t + 1 < tileStarts_.size(); ++t) {
            tileLeft_[t].store(tileStarts_[t + 1], std::memory_order_relaxed);
            tileStarts_[t + 1] += tileStarts_[t];
        }
        tileSpots_.resize(static_cast<std::size_t>(tileStarts_.back()));
        std::vector<int> fill(tileStarts_.begin(), tileStarts_.end() - 1);
        for (int i = 0; i < count; ++i) {
            const int n = tilesOf(i, tiles);
            for (int k = 0; k < n; ++k)
                tileSpots_[static_cast<std::size_t>(fill[static_cast<std::size_t>(tiles[k])]++)] = i;
        }
    }

    // After the claim of a spot on these tiles.
    void Claimed(const int* tiles, int n)
    {
        for (int k = 0; k < n; ++k) {
            const auto t = static_cast<std::size_t>(tiles[k]);
            if (tileLeft_[t].fetch_sub(1, std::memory_order_acq_rel) != 1)
                continue;
            for (int at = tileStarts_[t]; at < tileStarts_[t + 1]; ++at) {
                const int spot = tileSpots_[static_cast<std::size_t>(at)];
                if (waits_[static_cast<std::size_t>(spot)].fetch_sub(1, std::memory_order_acq_rel) == 1)
                    list_[static_cast<std::size_t>(added_.fetch_add(1, std::memory_order_relaxed))].store(
                        spot, std::memory_order_release);
            }
        }
    }

    // The next final spot not yet taken, or -1.
    int Take()
    {
        int at = taken_.load(std::memory_order_relaxed);
        do {
            if (at >= added_.load(std::memory_order_acquire))
                return -1;
        } while (!taken_.compare_exchange_weak(at, at + 1, std::memory_order_relaxed));
        // Its adder may still be between counting and storing it.
        int spot = list_[static_cast<std::size_t>(at)].load(std::memory_order_acquire);
        while (spot < 0) {
            std::this_thread::yield();
            spot = list_[static_cast<std::size_t>(at)].load(std::memory_order_acquire);
        }
        return spot;
    }

    // Once every claim is done: every spot is in the list, and those from
    // Taken() on are still to be measured.
    int Taken() const { return taken_.load(std::memory_order_acquire); }
    int At(int k) const { return list_[static_cast<std::size_t>(k)].load(std::memory_order_acquire); }

private:
    std::vector<std::atomic<int>> tileLeft_;
    std::vector<std::atomic<int>> waits_;
    std::vector<std::atomic<int>> list_;
    std::atomic<int> added_{0};
    std::atomic<int> taken_{0};
    std::vector<int> tileStarts_;
    std::vector<int> tileSpots_;
};

// Claims go in list order: a later spot reaches only where it is nearer
// than every earlier claim, so the order is part of the result. But a claim
// stays within 63 pixels of its seed, inside the 3 x 3 tiles of 64 pixels
// around it, so spots without a common tile cannot meet and may claim at the
// same time; spots sharing a tile claim in list order. (Tiles of 64 rather
// than 128 pixels leave fewer spots waiting for others they cannot meet.)
// `claimed(spot)` runs after each claim.
//
// Only the claims wait for one another. A measurement reads nothing but its
// final domain and writes only its spot: threads that find no claim ready
// measure final spots meanwhile, and the spots left when the last claim is
// done are measured in blocks on all threads. Returns false when cancelled
// (through `report`).
bool ClaimAndMeasureDomains(std::span<DetailedSpot* const> spots, GrayView source, DomainMode mode,
                            MutableGrayView domains, const std::function<void(DetailedSpot&)>& claimed,
                            const std::function<void(DetailedSpot&)>& measure,
                            const std::function<bool(double)>& report)
{
    constexpr int kTile = 64;
    // Spots a thread takes at a time after the claims: a measurement costs
    // microseconds, more than the hand-out of a block, but a long block at
    // the end would keep the others waiting.
    constexpr int kMeasureBlock = 16;
    const int count = static_cast<int>(spots.size());
    const int tilesX = (source.columns + kTile - 1) / kTile;
    const int tilesY = (source.rows + kTile - 1) / kTile;
    const auto tilesOf = [&](int i, int* tiles) {
        const DetailedSpot& spot = *spots[static_cast<std::size_t>(i)];
        const auto tileOf = [&](int v, int tileCount) { return std::clamp(v / kTile, 0, tileCount - 1); };
        const int x0 = tileOf(std::max(spot.pixelX - WindowMask::kCentre, 0), tilesX);
        const int x1 = tileOf(std::max(spot.pixelX + WindowMask::kCentre, 0), tilesX);
        const int y0 = tileOf(std::max(spot.pixelY - WindowMask::kCentre, 0), tilesY);
        const int y1 = tileOf(std::max(spot.pixelY + WindowMask::kCentre, 0), tilesY);
        int n = 0;
        for (int ty = y0; ty <= y1; ++ty)
            for (int tx = x0; tx <= x1; ++tx)
                tiles[n++] = ty * tilesX + tx;
        return n;
    };
    std::vector<std::vector<SpotPixel>> work(static_cast<std::size_t>(AnalysisThreadCount()));
    const StrideDistances table(source.stride);
    const auto claim = [&](int i, int worker) {
        DetailedSpot& spot = *spots[static_cast<std::size_t>(i)];
        if (table.Usable(domains.stride) && WalksInside(spot, source, mode, domains.stride))
            ClaimByOffsets<false>(spot, source, mode, domains, table);
        else if (table.Usable(domains.stride) && WalksByOffsets(spot, source, mode, domains.stride))
            ClaimByOffsets<true>(spot, source, mode, domains, table);
        else
            ClaimSpotDomain(spot, source, mode, domains, work[static_cast<std::size_t>(worker)]);
        claimed(spot);
    };
    if (AnalysisThreadCount() <= 1) {
        for (int i = 0; i < count; ++i)
            claim(i, 0);
        return ParallelForReporting(0, count, kMeasureBlock,
                                    [&](int i) { measure(*spots[static_cast<std::size_t>(i)]); }, report);
    }
    FinalSpots finalSpots(count, tilesX * tilesY);
    finalSpots.Prepare(tilesOf);
    ParallelInTileOrder(
        count, tilesX * tilesY, tilesOf,
        [&](int i, int worker) {
            claim(i, worker);
            int tiles[9];
            finalSpots.Claimed(tiles, tilesOf(i, tiles));
        },
        [&](int) {
            const int spot = finalSpots.Take();
            if (spot < 0)
                return false;
            measure(*spots[static_cast<std::size_t>(spot)]);
            return true;
        });
    return ParallelForReporting(finalSpots.Taken(), count, kMeasureBlock,
                                [&](int k) { measure(*spots[static_cast<std::size_t>(finalSpots.At(k))]); }, report);
}

}  // namespace

void ClaimSpotDomain(const DetailedSpot& spot, GrayView source, DomainMode mode, MutableGrayView domains,
                     std::vector<SpotPixel>& pixels)
{
    pixels.clear();
    if (WalksInside(spot, source, mode, domains.stride)) {
        thread_local InsideWalk walk;
        StartInside(spot, source, mode, walk, domains.pixels);
        const uint16_t* distances = WindowDistances().data();
        uint16_t* claims = domains.pixels;
        WalkDownhillInside(source.stride, source.pixels, walk, [&](int32_t at, uint16_t window, uint32_t rises) {
            const uint32_t distance = distances[window];
            const uint32_t claim = claims[at];
            const uint32_t nearer = (1u - rises) & Below(distance, claim);
            claims[at] = static_cast<uint16_t>(claim ^ ((claim ^ distance) & (0u - nearer)));
            return nearer;
        });
        return;
    }
    ForEachStartPixel(spot, source, mode, [&](int x, int y, int value) {
        domains.RowAt(y)[x] = static_cast<uint16_t>(value);
        pixels.push_back({x, y, source.RowAt(y)[x]});
    });
    WalkDownhill(spot, source, pixels, [&](int x, int y, int d2, uint32_t downhill) {
        uint16_t& claim = domains.RowAt(y)[x];
        const auto distance = static_cast<uint32_t>(d2 / 4);
        const uint32_t nearer = downhill & Below(distance, claim);
        claim = static_cast<uint16_t>(claim ^ ((claim ^ distance) & (0u - nearer)));
        return nearer;
    });
}

void CollectDomainPixels(WindowMask& mask, const DetailedSpot& spot, GrayView source, DomainMode mode,
                         GrayView domains, std::vector<SpotPixel>& pixels)
{
    mask.Clear();
    pixels.clear();
    const int ox = spot.pixelX - WindowMask::kCentre;
    const int oy = spot.pixelY - WindowMask::kCentre;
    ForEachStartPixel(spot, source, mode, [&](int x, int y, int) {
        mask.Set(x - ox, y - oy);
        pixels.push_back({x, y, source.RowAt(y)[x]});
    });
    if (WalksByOffsets(spot, source, mode, domains.stride)) {
        thread_local InsideWalk walk;
        StartInside(spot, source, mode, walk);
        // A neighbour is the spot's when it does not rise above its pixel,
        // is not marked yet, lies within reach and its claim is not below
        // the spot's distance; tested as in ClaimByOffsets, in the same
        // order. Marks are 0 or 1 here.
        const BlockLimits limits(source, ox, oy);
        const uint16_t* distances = WindowDistances().data();
        uint8_t* marks = &mask.CellAt(0);
        const uint16_t* claims = domains.pixels;
        const uint16_t* values = source.pixels;
        const auto s = static_cast<int32_t>(source.stride);
        constexpr int w = WindowMask::kSide;
        const int32_t offsets[8] = {-s - 1, -s, -s + 1, -1, 1, s - 1, s, s + 1};
        constexpr int windowOffsets[8] = {-w - 1, -w, -w + 1, -1, 1, w - 1, w, w + 1};
        std::size_t count = walk.count;
        WindowPixel* const list = walk.pixels.get();
        const auto take = [&](const WindowPixel& p, int n) {
            const int32_t at = p.at + offsets[n];
            const auto window = static_cast<uint16_t>(p.window + windowOffsets[n]);
            marks[window] = 1;
            list[count++] = {at, window, values[at]};
        };
        const auto walkFrom = [&](auto nearEdge) {
            for (std::size_t k = 0; k < count; ++k) {
                const WindowPixel p = list[k];
                const int wx = p.window % w;
                const int wy = p.window / w;
                if (!nearEdge || limits.Holds(wx, wy)) {
                    for (uint32_t bits =
                             NeighboursOwned(values, claims, p.at, s, distances, marks, p.window, p.value);
                         bits != 0; bits &= bits - 1)
                        take(p, std::countr_zero(bits));
                    continue;
                }
                for (int n = 0; n < 8; ++n) {
                    const int window = p.window + windowOffsets[n];
                    const int32_t at = p.at + offsets[n];
                    if (InsideImage(source, ox + wx + kNeighbourX[n], oy + wy + kNeighbourY[n]) &&
                        values[at] <= p.value && marks[window] == 0 && distances[window] != kOutOfReach &&
                        claims[at] >= distances[window])
                        take(p, n);
                }
            }
        };
        if (WalksInside(spot, source, mode, domains.stride))
            walkFrom(std::false_type{});
        else
            walkFrom(std::true_type{});
        walk.count = count;
        pixels.resize(walk.count);
        int left = WindowMask::kSide, right = -1, top = WindowMask::kSide, bottom = -1;
        for (std::size_t i = 0; i < walk.count; ++i) {
            const WindowPixel& p = walk.pixels[i];
            const int x = p.window % WindowMask::kSide;
            const int y = p.window / WindowMask::kSide;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            pixels[i] = {x + ox, y + oy, p.value};
        }
        if (left <= right) {
            mask.Include(left, top);
            mask.Include(right, bottom);
        }
        return;
    }
    // Marks are 0 or 1 here.
    WalkDownhill(spot, source, pixels, [&](int x, int y, int d2, uint32_t downhill) {
        uint8_t& marked = mask.Cell(x - ox, y - oy);
        const uint32_t own = downhill & (1u - marked) & (1u - Below(domains.RowAt(y)[x], static_cast<uint32_t>(d2 / 4)));
        marked = static_cast<uint8_t>(marked | own);
        return own;
    });
    for (const SpotPixel& p : pixels)
        mask.Include(p.x - ox, p.y - oy);
}

void ComputePeakPlateau(const DetectionParameters& parameters, SpotFitData& fit, DetailedSpot& spot,
                        const IntensityCalibration* levelCalibration)
{
    const std::vector<uint16_t>& values = fit.values;
    const int n = static_cast<int>(values.size());
    fit.cutCount = 0;
    if (n < kMinimumDomainPixels)
        return;
    fit.count = n;
    const int k = static_cast<int>(std::ceil(0.95 * n));
    fit.rank95Index = k;
    const uint16_t base = values[static_cast<std::size_t>(k - 1)];
    const uint16_t peak = values[0];
    const uint16_t cut = GrayOf(levelCalibration, kCutPeakWeight * Intensity(levelCalibration, peak) +
                                                      kCutBaseWeight * Intensity(levelCalibration, base));
    // The first value at or below the cut level; n - 1 when all lie above.
    const auto firstBelow =
        std::partition_point(values.begin(), values.end() - 1, [cut](uint16_t v) { return v > cut; });
    const int m = static_cast<int>(firstBelow - values.begin());
    fit.firstIndex = 0;
    fit.cutCount = m;
    fit.cutCountF = static_cast<float>(m);
    fit.height = static_cast<float>(peak - base);
    fit.baseValue = base;
    fit.baseF = static_cast<float>(base);
    if (parameters.StrictRotationIndependence) {
        // Pixels level with the first one left out go with it: which of
        // equal pixels come first must not depend on the image's rotation.
        while (fit.cutCount < n - 1 && values[static_cast<std::size_t>(fit.cutCount)] == values[static_cast<std::size_t>(m)])
            ++fit.cutCount;
    }
    spot.r = static_cast<float>(std::sqrt(m / kAreaPerRadius2));
    spot.outline.secondBackgroundLevel = values[static_cast<std::size_t>(fit.cutCount)];
    spot.outline.peakLevel = peak;
    spot.outline.backgroundLevel = base;
}

void FillDomainHoles(WindowMask& mask, const DetailedSpot& spot, GrayView source, std::vector<SpotPixel>& pixels,
                     std::vector<int32_t>& queue)
{
    constexpr uint8_t kOutside = 2;
    const int ox = spot.pixelX - WindowMask::kCentre;
    const int oy = spot.pixelY - WindowMask::kCentre;
    mask.Clear();
    // The box in locals, widened once: the mask's own box would be read
    // back after every cell written, which may alias it.
    int left = WindowMask::kSide, right = -1, top = WindowMask::kSide, bottom = -1;
    for (const SpotPixel& p : pixels) {
        const int x = p.x - ox;
        const int y = p.y - oy;
        mask.Cell(x, y) = 1;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    if (left > right)
        return;
    mask.Include(left, top);
    mask.Include(right, bottom);
    // The outside: a scanline fill from every free border pixel through
    // free 4-neighbours within the box. Each popped seed fills its whole
    // free run in the row and seeds one pixel of each free run touching it
    // in the rows above and below, so the stack holds runs, not pixels.
    queue.clear();
    const auto seed = [&](int x, int y) {
        if (mask.Get(x, y) == 0)
            queue.push_back(y * WindowMask::kSide + x);
    };
    for (int x = left; x <= right; ++x) {
        seed(x, top);
        seed(x, bottom);
    }
    for (int y = top; y <= bottom; ++y) {
        seed(left, y);
        seed(right, y);
    }
    const auto seedRuns = [&](int from, int to, int y) {
        bool inRun = false;
        for (int x = from; x <= to; ++x) {
            const bool free = mask.Get(x, y) == 0;
            if (free && !inRun)
                queue.push_back(y * WindowMask::kSide + x);
            inRun = free;
        }
    };
    while (!queue.empty()) {
        const int at = queue.back();
        queue.pop_back();
        const int x = at % WindowMask::kSide;
        const int y = at / WindowMask::kSide;
        if (mask.Get(x, y) != 0)
            continue;  // filled since it was seeded
        int from = x;
        while (from > left && mask.Get(from - 1, y) == 0)
            --from;
        int to = x;
        while (to < right && mask.Get(to + 1, y) == 0)
            ++to;
        for (int c = from; c <= to; ++c)
            mask.Cell(c, y) = kOutside;
        if (y > top)
            seedRuns(from, to, y - 1);
        if (y < bottom)
            seedRuns(from, to, y + 1);
    }
    // Holes (still 0) join the pixels, rows from the top; then the outside
    // goes back to 0 and the holes become 1. Holes are rare: a row is
    // searched for them only when it has any, and the rewrite of a row has
    // no branch (inside the written box: no need to widen it).
    for (int y = top; y <= bottom; ++y) {
        uint8_t* row = &mask.Cell(0, y);
        uint8_t holes = 0;
        for (int x = left; x <= right; ++x)
            holes |= static_cast<uint8_t>(row[x] == 0);
        if (holes != 0)
            for (int x = left; x <= right; ++x)
                if (row[x] == 0)
                    pixels.push_back({x + ox, y + oy, source.RowAt(y + oy)[x + ox]});
        for (int x = left; x <= right; ++x)
            row[x] = static_cast<uint8_t>(row[x] < kOutside);
    }
}

RingLevels MeasureRing(std::span<const uint16_t> ring, uint16_t emptyValue)
{
    RingLevels levels;
    const std::size_t n = ring.size();
    if (n == 0) {
        levels.minimum = levels.maximum = levels.level = emptyValue;
        return levels;
    }
    std::size_t top = 0;
    levels.minimum = levels.maximum = ring[0];
    for (std::size_t i = 1; i < n; ++i) {
        levels.minimum = std::min(levels.minimum, ring[i]);
        if (ring[i] > levels.maximum) {
            levels.maximum = ring[i];
            top = i;
        }
    }
    levels.level = levels.minimum;
    if (n <= 11)
        return levels;
    const std::size_t w = n / 6;
    for (std::size_t i = 0; i + 2 * w <= n; ++i) {
        const std::size_t p = (top + w + i) % n;
        const uint16_t s = ring[p];
        if (s < levels.level)
            continue;
        bool hill = true;
        for (std::size_t d = 1; d <= w && hill; ++d)
            hill = ring[(p + n - d) % n] <= s && ring[(p + d) % n] <= s;
        if (hill)
            levels.level = s;
    }
    return levels;
}

void MeasureSpotDomain(DetailedSpot& spot, std::span<const uint16_t> ring, std::span<const SpotPixel> pixels,
                       const IntensityCalibration* calibration)
{
    uint16_t minimum = pixels.empty() ? 0 : 65535;
    uint16_t maximum = 0;
    double sumI = 0.0, sumX = 0.0, sumY = 0.0, sumIX = 0.0, sumIY = 0.0;
    for (const SpotPixel& p : pixels) {
        minimum = std::min(minimum, p.value);
        maximum = std::max(maximum, p.value);
        const double i = Intensity(calibration, p.value);
        sumI += i;
        sumX += p.x;
        sumY += p.y;
        sumIX += i * p.x;
        sumIY += i * p.y;
    }
    spot.minimumGray = minimum;
    spot.maximumGray = maximum;
    const RingLevels levels = MeasureRing(ring, spot.domainMinimum);
    spot.borderMinimum = levels.minimum;
    spot.borderMaximum = levels.maximum;
    spot.borderLevel = levels.level;
    const auto n = static_cast<double>(pixels.size());
    const double base = Intensity(calibration, spot.outline.backgroundLevel);
    const double volume = sumI - base * n;
    spot.intensity = static_cast<float>(std::max(volume, 0.0));
    // The weights of the centre: the depth below the maximum for a crater,
    // the height above the base otherwise. Without weight the centre is the
    // spot's own position (a division by 0 would give no position at all).
    double weight = 0.0, weightedX = 0.0, weightedY = 0.0;
    if ((spot.flags & DetailedSpot::kCrater) != 0) {
        const double top = Intensity(calibration, maximum);
        weight = top * n - sumI;
        weightedX = top * sumX - sumIX;
        weightedY = top * sumY - sumIY;
    } else {
        weight = volume;
        weightedX = sumIX - base * sumX;
        weightedY = sumIY - base * sumY;
    }
    if (weight > 0.0 && std::isfinite(weight)) {
        spot.weightedX = static_cast<float>(weightedX / weight);
        spot.weightedY = static_cast<float>(weightedY / weight);
    } else {
        spot.weightedX = spot.x;
        spot.weightedY = spot.y;
    }
    spot.roughness = spot.featureH = spot.featureI = 0;
    spot.r = static_cast<float>(std::sqrt(n / kAreaPerRadius2));
}

void ApplySpotQualityLimits(const DerivedDetectionParameters& derived, DetailedSpot& spot,
                            const IntensityCalibration* calibration, const DetectionParameters& parameters)
{
    const double noise = derived.Noise;
    if (spot.r < parameters.RadiusLimit)
        spot.Reject(DetailedSpot::kSmallRadius);
    const double peak = Intensity(calibration, spot.domainPeak);
    const double floor = Intensity(calibration, std::min(spot.minimumGray, spot.outline.peakLevel));
    if (static_cast<double>(parameters.ContrastLimit) * noise >= peak - floor)
        spot.Reject(DetailedSpot::kLowContrast);
    const double minimum = Intensity(calibration, spot.domainMinimum);
    const double border = Intensity(calibration, spot.borderLevel);
    if ((peak - minimum) * static_cast<double>(parameters.BorderContrast) > peak - border) {
        // Crater limits are grey values whatever the calibration.
        const bool exempt = parameters.CraterDetection &&
                            (((spot.flags & DetailedSpot::kCraterSeed) != 0 && spot.borderLevel >= derived.CrtrBrdrLmt) ||
                             spot.RadiusFactor() >= 20.0f);
        if (!exempt)
            spot.Reject(DetailedSpot::kLowBorderContrast);
    }
    if (static_cast<double>(parameters.IntensityLimit) * noise > spot.intensity)
        spot.Reject(Spot::kBelowIntensityLimit);
    if (FartherThan(static_cast<double>(spot.weightedX) - spot.x, static_cast<double>(spot.weightedY) - spot.y,
                    spot.r))
        spot.Reject(DetailedSpot::kOffCentre);
}

void MeasureOnQuantificationImage(std::span<const uint16_t> values, GrayView quantification, DetailedSpot& spot,
                                  std::span<const SpotPixel> pixels, const IntensityCalibration* calibration)
{
    const std::size_t n = values.size();
    if (n == 0) {
        spot.intensity = 0.0f;
        return;
    }
    const uint16_t base = values[static_cast<std::size_t>(std::floor(0.95 * static_cast<double>(n)))];
    const uint16_t peak = values[0];
    spot.outline.backgroundLevel = base;
    spot.outline.peakLevel = peak;
    spot.outline.secondBackgroundLevel =
        GrayOf(calibration, kCutBaseWeight * Intensity(calibration, base) + kCutPeakWeight * Intensity(calibration, peak));
    double sum = 0.0;
    double count = 0.0;
    for (const SpotPixel& p : pixels) {
        if (!InsideImage(quantification, p.x, p.y))
            continue;
        const uint16_t v = quantification.RowAt(p.y)[p.x];
        spot.minimumGray = std::min(spot.minimumGray, v);
        spot.maximumGray = std::max(spot.maximumGray, v);
        sum += Intensity(calibration, v);
        count += 1.0;
    }
    spot.intensity = static_cast<float>(std::max(sum - Intensity(calibration, base) * count, 0.0));
}

void TraceSpotOutline(const WindowMask& mask, DetailedSpot& spot, DomainScratch& scratch)
{
    spot.outline.points.clear();
    spot.outline.roundness = SpotOutline::kStale;
    int originX = 0, originY = 0;
    mask.CopyBox(scratch.traceMask, originX, originY);
    if (scratch.traceMask.IsEmpty())
        return;
    scratch.polygon.Clear();
    TraceMask(scratch.polygon, scratch.traceMask, spot.pixelX - WindowMask::kCentre + originX,
              spot.pixelY - WindowMask::kCentre + originY);
    std::vector<OutlinePoint>& points = scratch.polygon.outline.points;
    if (!points.empty())
        points.pop_back();  // the closing point
    spot.outline.points = points;
}

void MeasureClaimedSpot(const DetectionParameters& parameters, const DerivedDetectionParameters& derived,
                        DetailedSpot& spot, const Image16* quantificationImage, GrayView source, GrayView domains,
                        const IntensityCalibration* intensityCalibration,
                        const IntensityCalibration* levelCalibration, DomainMode mode, DomainScratch& scratch)
{
    std::vector<SpotPixel>& pixels = scratch.pixels;
    CollectDomainPixels(scratch.mask, spot, source, mode, domains, pixels);
    // The sums of a spot's intensities add its kept pixels in the order of
    // the pixel sort, whose order among equal values is the heap sort's.
    // Without a calibration every intensity is a whole grey value and every
    // sum is exact whatever the order, so only the values need sorting; the
    // pixels then need it only when equal values stand on both sides of the
    // cut, where the heap sort's order decides which of them stay.
    const bool exactSums = intensityCalibration == nullptr || intensityCalibration->IsIdentity();
    bool pixelsSorted = false;
    if (!exactSums) {
        SortDescending(pixels);
        pixelsSorted = true;
    }
    SpotFitData& fit = scratch.fit;
    SpotShapeStatistics::Reset(fit);
    fit.values.reserve(pixels.size());
    for (const SpotPixel& p : pixels)
        fit.values.push_back(p.value);
    if (!pixelsSorted)
        SortValuesDescending(fit.values);
    spot.domainPeak = fit.values.empty() ? 0 : fit.values.front();
    spot.domainMinimum = fit.values.empty() ? 0 : fit.values.back();
    ComputePeakPlateau(parameters, fit, spot, levelCalibration);
    TraceMaskBoundarySamples(scratch.mask, source, spot.pixelX - WindowMask::kCentre,
                             spot.pixelY - WindowMask::kCentre, scratch.ring);
    const bool otherImage = quantificationImage != nullptr && quantificationImage->pixels != source.pixels;
    const GrayView quantification = otherImage ? ViewOf(*quantificationImage) : GrayView{};
    if (otherImage) {
        scratch.quantificationValues.clear();
        for (const SpotPixel& p : pixels)
            if (InsideImage(quantification, p.x, p.y))
                scratch.quantificationValues.push_back(quantification.RowAt(p.y)[p.x]);
        SortValuesDescending(scratch.quantificationValues);
    }
    const auto cut = static_cast<std::size_t>(std::max(fit.cutCount, 0));
    if (cut < pixels.size()) {
        if (pixelsSorted || cut == 0) {
            pixels.resize(cut);
        } else if (fit.values[cut - 1] != fit.values[cut]) {
            const uint16_t lowest = fit.values[cut - 1];
            std::erase_if(pixels, [lowest](const SpotPixel& p) { return p.value < lowest; });
        } else {
            SortDescending(pixels);
            pixels.resize(cut);
        }
    }
    if (!pixels.empty()) {
        FillDomainHoles(scratch.mask, spot, source, pixels, scratch.queue);
        TraceSpotOutline(scratch.mask, spot, scratch);
    }
    MeasureSpotDomain(spot, scratch.ring, pixels, intensityCalibration);
    ApplySpotQualityLimits(derived, spot, intensityCalibration, parameters);
    if (otherImage)
        MeasureOnQuantificationImage(scratch.quantificationValues, quantification, spot, pixels, intensityCalibration);
}

bool QuantifySpots(const DetectionParameters& parameters, const DerivedDetectionParameters& derived,
                   DetailedSpotList& spots, const Image16* quantificationImage, const Image16& source,
                   const IntensityCalibration* intensityCalibration, const IntensityCalibration* levelCalibration,
                   DomainMode mode)
{
    HeapSort(std::span<std::unique_ptr<DetailedSpot>>(spots),
             [](const std::unique_ptr<DetailedSpot>& a, const std::unique_ptr<DetailedSpot>& b) {
                 return a->maximumGray < b->maximumGray;
             });
    const GrayView view = ViewOf(source);
    if (view.IsEmpty())
        return ProgressShouldContinue();
    const std::size_t domainPixels = static_cast<std::size_t>(view.rows) * static_cast<std::size_t>(view.columns);
    const LargePageBuffer<uint16_t> domainBuffer(domainPixels);
    if (domainBuffer.Data() == nullptr)
        return ProgressShouldContinue();
    const MutableGrayView domains{domainBuffer.Data(), view.rows, view.columns, view.columns};
    // Filling also brings the pages in: on all threads, by stripes.
    const int fillRows = StripeRows(view.columns);
    ParallelFor((view.rows + fillRows - 1) / fillRows, [&](int stripe) {
        const int first = stripe * fillRows;
        const int end = std::min(view.rows, first + fillRows);
        std::fill(domains.RowAt(first), domains.RowAt(end), uint16_t{0xFFFF});
    });
    SetProgressText("Find spot domains...");

    std::vector<DetailedSpot*> measured;
    for (const auto& spot : spots)
        if (spot->active && (spot->flags & DetailedSpot::kCrater) == 0)
            measured.push_back(spot.get());

    // The calibration tables are built here, once, before the threads read
    // them.
    for (const IntensityCalibration* c : {intensityCalibration, levelCalibration})
        if (c)
            c->Table();
    // Each spot reads the domain image on its tiles, final by then, and
    // writes only itself. In seed-point mode a claimed spot's radius is 1
    // until it is measured.
    const bool cancelled = !ClaimAndMeasureDomains(
        measured, view, mode, domains,
        [mode](DetailedSpot& spot) {
            if (mode == DomainMode::SeedPoint)
                spot.r = 1.0f;
        },
        [&](DetailedSpot& spot) {
            // Each thread keeps its scratch: a fresh one costs more to clear
            // than the small spots cost to measure.
            thread_local const auto scratch = std::make_unique<DomainScratch>();
            MeasureClaimedSpot(parameters, derived, spot, quantificationImage, view, GrayView(domains),
                               intensityCalibration, levelCalibration, mode, *scratch);
        },
        [](double fraction) { return ProgressStep(fraction); });
    if (cancelled)
        return false;
    YieldForProgress();
    return ProgressShouldContinue();
}
