#include "analysis/DiscFilters.h"

#include "analysis/VectorClones.h"
#include "analysis/WorkerPool.h"

#include "core/base/ProgressScope.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// out[j] = extreme(a[j], b[j], c[j]) for j < n; out may be a. Both
// builds give the same values.
TQ_VECTOR_CLONES void Minimum3(const uint16_t* a, const uint16_t* b, const uint16_t* c, uint16_t* out, int n)
{
    for (int j = 0; j < n; ++j) {
        const uint16_t bc = b[j] < c[j] ? b[j] : c[j];
        out[j] = a[j] < bc ? a[j] : bc;
    }
}

TQ_VECTOR_CLONES void Maximum3(const uint16_t* a, const uint16_t* b, const uint16_t* c, uint16_t* out, int n)
{
    for (int j = 0; j < n; ++j) {
        const uint16_t bc = b[j] > c[j] ? b[j] : c[j];
        out[j] = a[j] > bc ? a[j] : bc;
    }
}

struct Min {
    static void Of3(const uint16_t* a, const uint16_t* b, const uint16_t* c, uint16_t* out, int n)
    {
        Minimum3(a, b, c, out, n);
    }
};
struct Max {
    static void Of3(const uint16_t* a, const uint16_t* b, const uint16_t* c, uint16_t* out, int n)
    {
        Maximum3(a, b, c, out, n);
    }
};

// Strip and output row of one stripe. The strip rows and the combination
// loops are plain element-wise extremes over contiguous rows, which the
// compiler vectorises.
template <class Extreme>
class DiscRowFilter {
public:
    DiscRowFilter(GrayView source, int radius)
        : source_(source), radius_(radius), halfExtents_(DiscHalfExtents(radius)),
          strip_(std::make_unique_for_overwrite<uint16_t[]>(static_cast<std::size_t>(radius + 1) *
                                                            static_cast<std::size_t>(source.columns)))
    {
    }

    // The disc extremes for source row `row` (radius <= row < rows - radius)
    // at columns radius .. columns - radius - 1, written to out[0 ..].
    void Row(int row, uint16_t* out)
    {
        const int columns = source_.columns;
        const auto stripRow = [&](int k) { return strip_.get() + static_cast<std::ptrdiff_t>(k) * columns; };
        std::memcpy(stripRow(0), source_.RowAt(row), static_cast<std::size_t>(columns) * sizeof(uint16_t));
        for (int k = 1; k <= radius_; ++k) {
            const uint16_t* previous = stripRow(k - 1);
            const uint16_t* above = source_.RowAt(row - k);
            const uint16_t* below = source_.RowAt(row + k);
            Extreme::Of3(previous, above, below, stripRow(k), columns);
        }
        const int width = columns - 2 * radius_;
        const uint16_t* centre = stripRow(halfExtents_[0]) + radius_;
        std::memcpy(out, centre, static_cast<std::size_t>(width) * sizeof(uint16_t));
        for (int dx = 1; dx <= radius_; ++dx) {
            const uint16_t* left = stripRow(halfExtents_[static_cast<std::size_t>(dx)]) + radius_ - dx;
            const uint16_t* right = left + 2 * dx;
            Extreme::Of3(out, left, right, out, width);
        }
    }

private:
    GrayView source_;
    int radius_;
    std::vector<int> halfExtents_;
    std::unique_ptr<uint16_t[]> strip_;
};

// Rows and columns left when a disc of the radius must fit: 0, never
// negative, when it does not.
int Shrunk(int size, int radius)
{
    return static_cast<int>(std::max<int64_t>(static_cast<int64_t>(size) - 2 * static_cast<int64_t>(radius), 0));
}

// Stripes handed out to the threads in one go, per thread. Each batch ends
// in a wait for its slowest stripe, and the scale-space detector runs these
// filters 62 times on a whole gel: with one thread's worth of stripes a
// batch, a thread that is held up (by the plateau thread, or on a busy
// machine) holds up all the others a dozen times a filter.
constexpr int kStripesPerThreadAndBatch = 8;

// ForEachStripeParallel in larger batches: the same stripes and the same
// progress steps (one a stripe, reported after each batch), with a Cancel
// seen between batches.
template <class Visit>
bool ForEachStripeInBatches(int rows, int columns, Visit&& visit)
{
    if (rows <= 0)
        return true;
    const int step = StripeRows(columns);
    const int stripes = (rows + step - 1) / step;
    const int batch = std::max(1, AnalysisThreadCount()) * kStripesPerThreadAndBatch;
    for (int first = 0; first < stripes; first += batch) {
        const int count = std::min(batch, stripes - first);
        ParallelFor(count, [&](int i) {
            const int row = (first + i) * step;
            visit(row, std::min(rows, row + step));
        });
        bool goOn = true;
        for (int i = 0; i < count; ++i) {
            const int end = std::min(rows, (first + i + 1) * step);
            goOn = ProgressStep(static_cast<double>(end) / rows) && goOn;
        }
        if (!goOn)
            return false;
    }
    return true;
}

template <class Extreme>
bool DiscExtremeRows(GrayView source, int radius, MutableGrayView out)
{
    const int rows = Shrunk(source.rows, radius);
    const int columns = Shrunk(source.columns, radius);
    if (radius < 0 || source.IsEmpty() || rows <= 0 || columns <= 0 || out.rows < rows || out.columns < columns)
        return true;
    return ForEachStripeInBatches(rows, columns, [&](int first, int end) {
        DiscRowFilter<Extreme> filter(source, radius);
        for (int i = first; i < end; ++i)
            filter.Row(i + radius, out.RowAt(i));
    });
}

// Calls mark(i, equal) for every output row i of the disc extremes (source
// row i + radius), where equal[j] is 1 when source pixel (i + radius, j +
// radius) equals its disc extreme, else 0; stripes run on the workers.
template <class Extreme, class Mark>
bool ForEachExtremeMarkRow(GrayView source, int radius, Mark&& mark)
{
    const int rows = Shrunk(source.rows, radius);
    const int columns = Shrunk(source.columns, radius);
    return ForEachStripeInBatches(rows, columns, [&](int first, int end) {
        DiscRowFilter<Extreme> filter(source, radius);
        std::vector<uint16_t> extremes(static_cast<std::size_t>(columns));
        std::vector<uint8_t> equal(static_cast<std::size_t>(columns));
        for (int i = first; i < end; ++i) {
            filter.Row(i + radius, extremes.data());
            const uint16_t* pixels = source.RowAt(i + radius) + radius;
            for (int j = 0; j < columns; ++j)
                equal[static_cast<std::size_t>(j)] = extremes[static_cast<std::size_t>(j)] == pixels[j] ? 1 : 0;
            mark(i, equal.data());
        }
    });
}

// Marks the pixels that equal their disc extreme.
template <class Extreme>
bool MarkDiscExtremes(const Image16& image, SpotLabelImage& labels, int radius, uint32_t bit)
{
    const GrayView source = ViewOf(image);
    const int rows = Shrunk(source.rows, radius);
    const int columns = Shrunk(source.columns, radius);
    if (radius < 0 || source.IsEmpty() || rows <= 0 || columns <= 0 || labels.Rows() != source.rows ||
        labels.Columns() != source.columns)
        return true;
    return ForEachExtremeMarkRow<Extreme>(source, radius, [&](int i, const uint8_t* equal) {
        uint32_t* cells = labels.RowAt(i + radius) + radius;
        for (int j = 0; j < columns; ++j)
            cells[j] |= equal[j] != 0 ? bit : 0u;
    });
}

}  // namespace

bool FillMarkingLocalMaxima(const Image16& image, SpotLabelImage& labels, int radius, uint32_t bit, uint32_t fill)
{
    const GrayView source = ViewOf(image);
    const int rows = Shrunk(source.rows, radius);
    const int columns = Shrunk(source.columns, radius);
    if (labels.Rows() != source.rows || labels.Columns() != source.columns)
        return true;
    if (radius < 0 || source.IsEmpty() || rows <= 0 || columns <= 0) {
        labels.FillRows(0, labels.Rows(), fill);
        return true;
    }
    // The rows the disc does not fit are filled here; the others, with
    // their margins, as their marks are written.
    labels.FillRows(0, radius, fill);
    labels.FillRows(radius + rows, source.rows, fill);
    const auto margin = static_cast<std::size_t>(radius);
    const auto right = static_cast<std::size_t>(labels.Stride() - radius - columns);
    return ForEachExtremeMarkRow<Max>(source, radius, [&](int i, const uint8_t* equal) {
        uint32_t* row = labels.RowAt(i + radius);
        std::fill_n(row, margin, fill);
        uint32_t* cells = row + radius;
        for (int j = 0; j < columns; ++j)
            cells[j] = fill | (equal[j] != 0 ? bit : 0u);
        std::fill_n(cells + columns, right, fill);
    });
}

bool MarkDiscMaximaRows(GrayView source, int radius, PixelView<uint8_t> marks)
{
    const int rows = Shrunk(source.rows, radius);
    const int columns = Shrunk(source.columns, radius);
    if (radius < 0 || source.IsEmpty() || rows <= 0 || columns <= 0 || marks.rows < rows || marks.columns < columns)
        return true;
    return ForEachExtremeMarkRow<Max>(source, radius, [&](int i, const uint8_t* equal) {
        std::memcpy(marks.RowAt(i), equal, static_cast<std::size_t>(columns));
    });
}

std::vector<int> DiscHalfExtents(int radius)
{
    std::vector<int> h;
    if (radius < 0)
        return h;
    const int64_t limit = static_cast<int64_t>(radius) * (radius + 1);
    for (int dx = 0; dx <= radius; ++dx) {
        int e = radius;
        while (e > 0 && static_cast<int64_t>(dx) * dx + static_cast<int64_t>(e) * e > limit)
            --e;
        h.push_back(e);
    }
    return h;
}

bool DiscMinimumRows(GrayView source, int radius, MutableGrayView out)
{
    return DiscExtremeRows<Min>(source, radius, out);
}

bool DiscMaximumRows(GrayView source, int radius, MutableGrayView out)
{
    return DiscExtremeRows<Max>(source, radius, out);
}

bool MarkLocalMaxima(const Image16& source, SpotLabelImage& labels, int radius, uint32_t bit)
{
    return MarkDiscExtremes<Max>(source, labels, radius, bit);
}

bool MarkLocalMinima(const Image16& source, SpotLabelImage& labels, int radius, uint32_t bit)
{
    return MarkDiscExtremes<Min>(source, labels, radius, bit);
}

bool DiscMinimumFilter(const Image16& source, Image16& result, int radius)
{
    radius = std::max(radius, 0);
    const int rows = Shrunk(source.height, radius);
    const int columns = Shrunk(source.width, radius);
    bool goOn = true;
    if (source.IsEmpty() || rows == 0 || columns == 0) {
        static_cast<void>(result.Allocate(0, 0));  // emptying cannot fail
    } else {
        goOn = result.Allocate(rows, columns) && DiscMinimumRows(ViewOf(source), radius, MutableViewOf(result));
    }
    YieldForProgress();
    return goOn && ProgressShouldContinue();
}
