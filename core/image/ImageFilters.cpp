#include "core/image/ImageFilters.h"

#include "core/image/MedianNetwork.h"

#include "core/base/ParallelRows.h"
#include "core/base/ProgressScope.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

std::atomic<int> g_kernelThreads{0};

// Sizes the target of a disc filter; false (target empty) when nothing is
// left once r is taken from every side.
bool SizeDiscTarget(const Image16& source, Image16& target, int radius)
{
    const int64_t rows = int64_t{source.height} - 2 * int64_t{radius};
    const int64_t columns = int64_t{source.width} - 2 * int64_t{radius};
    if (radius < 0 || source.pixels == nullptr || rows <= 0 || columns <= 0) {
        static_cast<void>(target.Create(0, 0, 0));  // emptying cannot fail
        return false;
    }
    return target.Create(static_cast<int>(rows), static_cast<int>(columns), static_cast<int>(columns));
}

// Four histogram levels of one disc, counted in cells of type Cell. Level L
// has 16^(L+1) bins; bin b of level L spans the 16 bins 16b .. 16b + 15 of
// level L + 1.
template <class Cell>
class LevelHistogram {
public:
    void Add(uint16_t v)
    {
        ++l0_[v >> 12];
        ++l1_[v >> 8];
        ++l2_[v >> 4];
        ++l3_[v];
    }
    void Remove(uint16_t v)
    {
        --l0_[v >> 12];
        --l1_[v >> 8];
        --l2_[v >> 4];
        --l3_[v];
    }
    // Remove(out) and Add(in). Neighbouring pixels often share their coarse
    // bins, and a bin that loses one and gains one is left alone: a chain of
    // updates of one memory cell would otherwise hold up the next pixel.
    void Replace(uint16_t out, uint16_t in)
    {
        --l3_[out];
        ++l3_[in];
        if ((out >> 4) == (in >> 4))
            return;
        --l2_[out >> 4];
        ++l2_[in >> 4];
        if ((out >> 8) == (in >> 8))
            return;
        --l1_[out >> 8];
        ++l1_[in >> 8];
        if ((out >> 12) == (in >> 12))
            return;
        --l0_[out >> 12];
        ++l0_[in >> 12];
    }

    // The k-th smallest value held (1 <= k <= the number of values): each
    // level is walked until the running count reaches k, and the next level
    // is searched inside the bin where that happened.
    uint16_t KthSmallest(int k) const
    {
        int need = k;
        int bin = Walk(l0_.data(), need);
        bin = bin * 16 + Walk(l1_.data() + bin * 16, need);
        bin = bin * 16 + Walk(l2_.data() + bin * 16, need);
        bin = bin * 16 + Walk(l3_.data() + bin * 16, need);
        return static_cast<uint16_t>(bin);
    }

private:
    // The first of 16 bins at which the running count reaches `need` (the
    // last when none does); `need` loses the counts of the bins before it.
    // Without branches: a walk that stops at an unpredictable bin costs more
    // in mispredictions than summing all 16.
    static int Walk(const Cell* bins, int& need)
    {
#if defined(__SSE2__)
        if constexpr (sizeof(Cell) <= 2)
            return WalkSse2(bins, need);
#endif
        int before = 0;
        int index = 0;
        int running = 0;
        for (int b = 0; b < 15; ++b) {
            running += static_cast<int>(bins[b]);
            const bool below = running < need;
            index += below ? 1 : 0;
            before = below ? running : before;
        }
        need -= before;
        return index;
    }

#if defined(__SSE2__)
    // Running counts never exceed the disc's count, which fits the cell, so
    // the sums of cells cannot wrap; need - running saturates to 0 exactly
    // where running >= need.
    static int WalkSse2(const Cell* bins, int& need)
    {
        alignas(16) Cell running[16];
        unsigned reached = 0;
        if constexpr (sizeof(Cell) == 1) {
            __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bins));
            p = _mm_add_epi8(p, _mm_slli_si128(p, 1));
            p = _mm_add_epi8(p, _mm_slli_si128(p, 2));
            p = _mm_add_epi8(p, _mm_slli_si128(p, 4));
            p = _mm_add_epi8(p, _mm_slli_si128(p, 8));
            const __m128i gap = _mm_subs_epu8(_mm_set1_epi8(static_cast<char>(need)), p);
            reached = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(gap, _mm_setzero_si128())));
            _mm_store_si128(reinterpret_cast<__m128i*>(running), p);
        } else {
            __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bins));
            __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bins + 8));
            lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 2));
            hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 2));
            lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 4));
            hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 4));
            lo = _mm_add_epi16(lo, _mm_slli_si128(lo, 8));
            hi = _mm_add_epi16(hi, _mm_slli_si128(hi, 8));
            // Every lane of hi gains the total of lo (its lane 7).
            const __m128i last = _mm_shufflehi_epi16(lo, 0xFF);
            hi = _mm_add_epi16(hi, _mm_unpackhi_epi64(last, last));
            const __m128i want = _mm_set1_epi16(static_cast<short>(need));
            const __m128i zero = _mm_setzero_si128();
            const auto reachedLanes = [&](__m128i p) { return _mm_cmpeq_epi16(_mm_subs_epu16(want, p), zero); };
            // Lanes are 0 or -1, which the signed pack keeps: one byte a bin.
            reached = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_packs_epi16(reachedLanes(lo), reachedLanes(hi))));
            _mm_store_si128(reinterpret_cast<__m128i*>(running), lo);
            _mm_store_si128(reinterpret_cast<__m128i*>(running + 8), hi);
        }
        const int index = std::countr_zero(reached | 0x8000u);
        need -= index > 0 ? static_cast<int>(running[index - 1]) : 0;
        return index;
    }
#endif

    std::array<Cell, 16> l0_{};
    std::array<Cell, 256> l1_{};
    std::array<Cell, 4096> l2_{};
    std::array<Cell, 65536> l3_{};
};

// Runs rowWork(firstRow, endRow) over the target rows, each row once. With
// progress, the calling thread (which owns the user interface) yields and
// checks for Cancel before every block of 200 rows is handed out; rows are
// taken a few at a time by whichever thread is free, the calling thread
// among them, so that a slow thread holds up no one at a block's end.
// Without progress (any thread may call it then) the rows are taken 16 at a
// time as threads come free: the filter may share the cores with other
// work, and a split fixed in advance would wait for its slowest block. False
// when cancelled (rows not yet taken are then left alone).
template <class RowWork>
bool RunRows(int rows, bool progress, RowWork&& rowWork)
{
    const int threads = ImageKernelThreads();
    if (!progress) {
        constexpr int kRowsPerGrab = 16;
        const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        const int n = std::max(1, std::min(threads > 0 ? threads : hardware, rows / kRowsPerGrab));
        std::atomic<int> next{0};
        // One "row" of ForEachRowBlock per thread; each grabs rows until none
        // are left.
        ForEachRowBlock(
            n,
            [&](int, int) {
                for (;;) {
                    const int first = next.fetch_add(kRowsPerGrab, std::memory_order_relaxed);
                    if (first >= rows)
                        return;
                    rowWork(first, std::min(rows, first + kRowsPerGrab));
                }
            },
            n, 1);
        return true;
    }
    constexpr int kRowsPerYield = 200;
    constexpr int kRowsPerTake = 4;
    constexpr int kMinRowsPerThread = 16;
    int n = threads > 0 ? threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    n = std::max(1, std::min(n, rows / kMinRowsPerThread));

    std::mutex mutex;
    std::condition_variable opened;
    int next = 0;   // the first row not handed out
    int limit = 0;  // rows below it may be handed out
    bool stop = false;
    // Worker threads wait while the block is handed out and the calling
    // thread has not opened the next one.
    const auto work = [&] {
        for (;;) {
            int first = 0, end = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                opened.wait(lock, [&] { return stop || next >= rows || next < limit; });
                if (stop || next >= rows)
                    return;
                first = next;
                end = next = std::min(limit, next + kRowsPerTake);
            }
            rowWork(first, end);
        }
    };
    std::vector<std::jthread> pool;
    pool.reserve(static_cast<std::size_t>(n - 1));
    try {
        for (int t = 1; t < n; ++t)
            pool.push_back(StartJThread(work));
    } catch (const std::system_error&) {
        // No thread to be had: the calling thread does the rows alone.
    }
    bool cancelled = false;
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex);
        if (next >= rows)
            break;
        if (next >= limit) {
            lock.unlock();
            YieldForProgress();
            const bool goOn = ProgressShouldContinue();
            lock.lock();
            if (!goOn) {
                stop = true;
                cancelled = true;
            } else {
                limit = std::min(rows, limit + kRowsPerYield);
            }
            lock.unlock();
            opened.notify_all();
            if (cancelled)
                break;
            continue;
        }
        const int first = next;
        const int end = next = std::min(limit, next + kRowsPerTake);
        lock.unlock();
        rowWork(first, end);
    }
    {
        // Wakes the workers that wait for a block after the last.
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    opened.notify_all();
    pool.clear();
    return !cancelled;
}

template <class Cell>
bool MedianFilter(const Image16& source, Image16& target, int radius, bool progress)
{
    if (!SizeDiscTarget(source, target, radius))
        return true;
    if (MedianNetworkFits(radius, target.width)) {
        return RunRows(target.height, progress, [&](int firstRow, int endRow) {
            MedianRowsByNetwork(source, target, radius, firstRow, endRow);
        });
    }
    const Disc disc = MakeDisc(radius);
    const int k = (disc.count + 1) / 2;
    const int r = radius;
    const int columns = target.width;

    return RunRows(target.height, progress, [&](int firstRow, int endRow) {
        auto histogram = std::make_unique<LevelHistogram<Cell>>();
        std::vector<const uint16_t*> leaving(static_cast<size_t>(2 * r + 1));
        std::vector<const uint16_t*> entering(static_cast<size_t>(2 * r + 1));
        for (int i = firstRow; i < endRow; ++i) {
            // Source rows of the disc: i + r + dy for dy in [-r, r] is i .. i + 2r.
            for (int dy = -r; dy <= r; ++dy) {
                const uint16_t* row = source.RowAt(i + r + dy);
                const int w = disc.halfWidth[static_cast<size_t>(dy + r)];
                for (int dx = -w; dx <= w; ++dx)
                    histogram->Add(row[r + dx]);
            }
            // The pixels each disc row loses and gains at a step right.
            for (int dy = -r; dy <= r; ++dy) {
                const uint16_t* row = source.RowAt(i + r + dy) + r;
                const int w = disc.halfWidth[static_cast<size_t>(dy + r)];
                leaving[static_cast<size_t>(dy + r)] = row - w;
                entering[static_cast<size_t>(dy + r)] = row + w + 1;
            }
            const size_t discRows = leaving.size();
            uint16_t* out = target.RowAt(i);
            for (int j = 0; j < columns; ++j) {
                out[j] = histogram->KthSmallest(k);
                if (j + 1 == columns)
                    break;
                for (size_t d = 0; d < discRows; ++d)
                    histogram->Replace(leaving[d][j], entering[d][j]);
            }
            // Emptying the histogram by its last disc costs less than
            // clearing its 70 000 cells.
            for (int dy = -r; dy <= r; ++dy) {
                const uint16_t* row = source.RowAt(i + r + dy) + (columns - 1) + r;
                const int w = disc.halfWidth[static_cast<size_t>(dy + r)];
                for (int dx = -w; dx <= w; ++dx)
                    histogram->Remove(row[dx]);
            }
        }
    });
}

template <class Cell>
bool FitsCell(int count)
{
    return count <= static_cast<int>(std::numeric_limits<Cell>::max());
}

}  // namespace

int ImageKernelThreads()
{
    return g_kernelThreads.load(std::memory_order_relaxed);
}

void SetImageKernelThreads(int threads)
{
    g_kernelThreads.store(std::max(0, threads), std::memory_order_relaxed);
}

Disc MakeDisc(int radius)
{
    Disc disc;
    disc.radius = std::max(radius, 0);
    const int r = disc.radius;
    const int64_t limit = int64_t{r} * (r + 1);
    disc.halfWidth.resize(static_cast<size_t>(2 * r + 1));
    for (int dy = -r; dy <= r; ++dy) {
        int w = 0;
        while (w + 1 <= r && int64_t{dy} * dy + int64_t{w + 1} * (w + 1) <= limit)
            ++w;
        disc.halfWidth[static_cast<size_t>(dy + r)] = w;
        disc.count += 2 * w + 1;
    }
    return disc;
}

bool CircularMedianFilter8(const Image16& source, Image16& target, int radius, bool progress)
{
    const int n = MakeDisc(radius).count;
    if (FitsCell<uint8_t>(n))
        return MedianFilter<uint8_t>(source, target, radius, progress);
    return CircularMedianFilter16(source, target, radius, progress);
}

bool CircularMedianFilter16(const Image16& source, Image16& target, int radius, bool progress)
{
    const int n = MakeDisc(radius).count;
    if (FitsCell<uint16_t>(n))
        return MedianFilter<uint16_t>(source, target, radius, progress);
    return MedianFilter<uint32_t>(source, target, radius, progress);
}

void CircularMeanFilter(const Image16& source, Image16& target, int radius)
{
    if (!SizeDiscTarget(source, target, radius))
        return;
    const Disc disc = MakeDisc(radius);
    const double scale = 1.0 / disc.count;
    const int r = radius;
    const int columns = target.width;
    ForEachRowBlock(
        target.height,
        [&](int firstRow, int endRow) {
            for (int i = firstRow; i < endRow; ++i) {
                int64_t sum = 0;
                for (int dy = -r; dy <= r; ++dy) {
                    const uint16_t* row = source.RowAt(i + r + dy);
                    const int w = disc.halfWidth[static_cast<size_t>(dy + r)];
                    for (int dx = -w; dx <= w; ++dx)
                        sum += row[r + dx];
                }
                uint16_t* out = target.RowAt(i);
                for (int j = 0; j < columns; ++j) {
                    out[j] = static_cast<uint16_t>(static_cast<double>(sum) * scale);
                    if (j + 1 == columns)
                        break;
                    for (int dy = -r; dy <= r; ++dy) {
                        const uint16_t* row = source.RowAt(i + r + dy) + j + r;
                        const int w = disc.halfWidth[static_cast<size_t>(dy + r)];
                        sum += int64_t{row[w + 1]} - int64_t{row[-w]};
                    }
                }
            }
        },
        ImageKernelThreads());
}

void AddImageBorder(const Image16& source, Image16& target, int border, uint16_t fill)
{
    const int b = std::max(border, 0);
    const int64_t rows = int64_t{source.height} + 2 * int64_t{b};
    const int64_t columns = int64_t{source.width} + 2 * int64_t{b};
    if (rows > std::numeric_limits<int>::max() || columns > std::numeric_limits<int>::max() ||
        !target.Create(static_cast<int>(rows), static_cast<int>(columns), static_cast<int>(columns))) {
        static_cast<void>(target.Create(0, 0, 0));  // emptying cannot fail
        return;
    }
    target.Fill(fill);
    if (source.pixels == nullptr)
        return;
    for (int i = 0; i < source.height; ++i)
        std::copy_n(source.RowAt(i), source.width, target.PixelAt(i + b, b));
}

int CountGreyLevels(const Image16& image, int low, int high)
{
    if (image.pixels == nullptr)
        return 0;
    std::vector<uint8_t> seen(65536, 0);
    for (int i = 0; i < image.height; ++i) {
        const uint16_t* row = image.RowAt(i);
        for (int j = 0; j < image.width; ++j)
            seen[row[j]] = 1;
    }
    int count = 0;
    for (int v = std::max(low, 0); v <= std::min(high, 65535); ++v)
        count += seen[static_cast<size_t>(v)];
    return count;
}

void ResampleNearest(const Image16& source, Image16& target, int rows, int columns)
{
    if (source.pixels == nullptr || source.height <= 0 || source.width <= 0 || rows <= 0 || columns <= 0 ||
        !target.Create(rows, columns, columns)) {
        static_cast<void>(target.Create(0, 0, 0));  // emptying cannot fail
        return;
    }
    const int64_t rowStep = int64_t{source.height} * 65536 / rows;
    const int64_t columnStep = int64_t{source.width} * 65536 / columns;
    std::vector<int> sourceColumn(static_cast<size_t>(columns));
    for (int j = 0; j < columns; ++j)
        sourceColumn[static_cast<size_t>(j)] = static_cast<int>((j * columnStep) >> 16);
    for (int i = 0; i < rows; ++i) {
        const uint16_t* in = source.RowAt(static_cast<int>((i * rowStep) >> 16));
        uint16_t* out = target.RowAt(i);
        for (int j = 0; j < columns; ++j)
            out[j] = in[sourceColumn[static_cast<size_t>(j)]];
    }
}

int PreviewRows(const Image16& source, int width)
{
    if (source.width <= 0 || width <= 0)
        return 0;
    const int64_t rows = int64_t{width} * source.height / source.width;
    return static_cast<int>(std::clamp<int64_t>(rows, 1, std::numeric_limits<int>::max()));
}
