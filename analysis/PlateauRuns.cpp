#include "analysis/PlateauRuns.h"

#include "analysis/Stripes.h"
#include "analysis/VectorClones.h"
#include "analysis/WorkerPool.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace {

// A plateau while it grows: sums in double (a large flat top would lose
// whole pixels in a float), union-find parent.
struct Plateau {
    double sumX = 0.0;
    double sumY = 0.0;
    int64_t count = 0;
    int32_t parent = kNoCandidate;
    uint16_t value = 0;
    bool strict = true;
};

class Plateaus {
public:
    int32_t Create(int x, int y, uint16_t value)
    {
        items_.push_back({static_cast<double>(x), static_cast<double>(y), 1, kNoCandidate, value, true});
        return static_cast<int32_t>(items_.size() - 1);
    }
    Plateau& operator[](int32_t i) { return items_[static_cast<std::size_t>(i)]; }
    const std::vector<Plateau>& Items() const { return items_; }

    int32_t Root(int32_t i)
    {
        while (items_[static_cast<std::size_t>(i)].parent != kNoCandidate)
            i = items_[static_cast<std::size_t>(i)].parent;
        return i;
    }

    // The second's root goes under the first's root, which takes its sums
    // and its non-strictness; both paths then point at the surviving root.
    int32_t Unite(int32_t first, int32_t second)
    {
        if (first == kNoCandidate)
            return second;
        if (second == kNoCandidate)
            return first;
        const int32_t a = Root(first);
        const int32_t b = Root(second);
        if (a == b)
            return a;
        Plateau& root = (*this)[a];
        Plateau& gone = (*this)[b];
        gone.parent = a;
        root.sumX += gone.sumX;
        root.sumY += gone.sumY;
        root.count += gone.count;
        root.strict = root.strict && gone.strict;
        for (int32_t i : {first, second}) {
            while (i != a) {
                const int32_t next = (*this)[i].parent;
                (*this)[i].parent = a;
                i = next;
            }
        }
        return a;
    }

private:
    std::vector<Plateau> items_;
};

uint64_t LoadMarks8(const uint8_t* marks)
{
    uint64_t word = 0;
    std::memcpy(&word, marks, sizeof word);
    return word;
}

}  // namespace

namespace {

// flags[j] for columns begin .. end - 1 of a row: 0 for a pixel outside every
// run (unmarked, or above the ceiling), 1 for a run pixel, 3 for a run pixel
// that runs into an unmarked direct neighbour of its own value (a flat top
// that does so is the shoulder of something higher). One pass without
// branches, which the compiler turns into vector code.
TQ_VECTOR_CLONES void RowFlags(const uint16_t* pixels, const uint16_t* pixelsUp, const uint16_t* pixelsDown,
                               const uint8_t* marks, const uint8_t* marksUp, const uint8_t* marksDown,
                               uint16_t ceiling, uint8_t* flags, int begin, int end)
{
    for (int j = begin; j < end; ++j) {
        const uint16_t v = pixels[j];
        const bool shoulder = ((pixelsUp[j] == v) & (marksUp[j] == 0)) | ((pixelsDown[j] == v) & (marksDown[j] == 0)) |
                              ((pixels[j - 1] == v) & (marks[j - 1] == 0)) |
                              ((pixels[j + 1] == v) & (marks[j + 1] == 0));
        const bool in = (marks[j] != 0) & (v <= ceiling);
        flags[j] = static_cast<uint8_t>(static_cast<uint8_t>(in) * (1u + 2u * static_cast<uint8_t>(shoulder)));
    }
}

}  // namespace

void PlateauRuns::FindInRows(const Image16& eroded, const Image8& mask, int scale, uint16_t ceiling, Stripe& stripe,
                             int endRow)
{
    stripe.runs.clear();
    stripe.rowEnds.clear();
    // Columns 1 .. columns - 2 are scanned; the flags of columns 0 and
    // columns - 1 and the eight after the row stay 0 and end every run.
    const int end = eroded.width - 1;
    constexpr int kBlock = 64;
    std::vector<uint8_t> flags(static_cast<std::size_t>(eroded.width) + 8, 0);
    const auto keep = [&](int first, int last, uint16_t value, bool strict) {
        uint16_t continues = 0;
        for (int length = last - first + 1; length > 0;) {
            const int n = std::min(length, kMaxRunPixels);
            stripe.runs.push_back(
                {first, value, static_cast<uint16_t>((n - 1) | (strict ? 0 : kNotStrict) | continues)});
            first += n;
            length -= n;
            continues = kContinues;
        }
    };
    for (int row = stripe.firstRow; row < endRow; ++row) {
        const uint16_t* pixels = eroded.RowAt(row);
        const uint8_t* marks = mask.RowAt(row + scale) + scale;
        // Blocks without a mark have no run: fine scales mark few pixels.
        for (int begin = 1; begin < end; begin += kBlock) {
            const int blockEnd = std::min(end, begin + kBlock);
            uint64_t any = 0;
            for (int j = begin; j + 8 <= blockEnd; j += 8)
                any |= LoadMarks8(marks + j);
            for (int j = blockEnd - (blockEnd - begin) % 8; j < blockEnd; ++j)
                any |= marks[j];
            if (any == 0)
                std::memset(flags.data() + begin, 0, static_cast<std::size_t>(blockEnd - begin));
            else
                RowFlags(pixels, eroded.RowAt(row - 1), eroded.RowAt(row + 1), marks,
                         mask.RowAt(row + scale - 1) + scale, mask.RowAt(row + scale + 1) + scale, ceiling,
                         flags.data(), begin, blockEnd);
        }
        // Eight flags at a time: outside runs until one is set, inside until
        // one is 0 (the lowest zero byte of a word, which the borrow trick
        // finds exactly).
        constexpr uint64_t kOnes = 0x0101010101010101u;
        constexpr uint64_t kHighs = 0x8080808080808080u;
        const uint8_t* f = flags.data();
        int column = 1;
        while (column < end) {
            const uint64_t outside = LoadMarks8(f + column);
            if (outside == 0) {
                column += 8;
                continue;
            }
            column += std::countr_zero(outside) / 8;
            if (column >= end)
                break;
            const int first = column;
            uint64_t seen = 0;
            for (;;) {
                const uint64_t inside = LoadMarks8(f + column);
                const uint64_t zeros = (inside - kOnes) & ~inside & kHighs;
                if (zeros == 0) {
                    seen |= inside;
                    column += 8;
                    continue;
                }
                const int n = std::countr_zero(zeros) / 8;
                seen |= inside & ((uint64_t{1} << (8 * n)) - 1);
                column += n;
                break;
            }
            keep(first, column - 1, pixels[first], (seen & (2 * kOnes)) == 0);
        }
        stripe.rowEnds.push_back(static_cast<int32_t>(stripe.runs.size()));
    }
}

void PlateauRuns::Find(const Image16& eroded, Image8& mask, int scale, uint16_t ceiling)
{
    scale_ = scale;
    const int rows = eroded.height;
    const int columns = eroded.width;
    if (eroded.IsEmpty() || rows < 3 || columns < 3 || scale < 0 || mask.height < rows + 2 * scale ||
        mask.width < columns + 2 * scale) {
        stripes_.clear();
        return;
    }
    // Rows 1 .. rows - 2 are scanned.
    const int scanned = rows - 2;
    const int step = StripeRows(columns);
    const int count = (scanned + step - 1) / step;
    stripes_.resize(static_cast<std::size_t>(count));
    ParallelFor(count, [&](int i) {
        Stripe& stripe = stripes_[static_cast<std::size_t>(i)];
        stripe.firstRow = 1 + i * step;
        FindInRows(eroded, mask, scale, ceiling, stripe, std::min(1 + scanned, stripe.firstRow + step));
    });
    // Cleared only now: the stripes read the marks of their neighbours'
    // rows. A cleared pixel lies above the ceiling, so it never had the value
    // of a pixel whose shoulder test read it.
    if (ceiling == kNoCeiling)
        return;
    for (int row = 1; row < rows - 1; ++row) {
        const uint16_t* pixels = eroded.RowAt(row);
        uint8_t* marks = mask.RowAt(row + scale) + scale;
        for (int column = 1; column < columns - 1; ++column)
            if (pixels[column] > ceiling)
                marks[column] = 0;
    }
}

void PlateauRuns::Grow(ScaleCandidateList& candidates) const
{
    Plateaus plateaus;
    // The runs of the row above and of this row with their plateaus.
    struct Placed {
        int32_t first;
        int32_t last;
        int32_t plateau;
    };
    std::vector<Placed> above, here;
    for (const Stripe& stripe : stripes_) {
        std::size_t next = 0;
        for (std::size_t k = 0; k < stripe.rowEnds.size(); ++k) {
            const int64_t y = stripe.firstRow + static_cast<int64_t>(k) + scale_;
            const auto rowEnd = static_cast<std::size_t>(stripe.rowEnds[k]);
            here.clear();
            std::size_t a = 0;  // the first run above that may touch this one
            while (next < rowEnd) {
                const Run& head = stripe.runs[next];
                const int32_t first = head.first;
                int32_t last = first + (head.bits & (kMaxRunPixels - 1));
                bool strict = (head.bits & kNotStrict) == 0;
                for (++next; next < rowEnd && (stripe.runs[next].bits & kContinues) != 0; ++next) {
                    const Run& piece = stripe.runs[next];
                    last = piece.first + (piece.bits & (kMaxRunPixels - 1));
                    strict = strict && (piece.bits & kNotStrict) == 0;
                }
                while (a < above.size() && above[a].last < first - 1)
                    ++a;
                // A scan pixel by pixel creates a plateau at the first pixel
                // when none of the three pixels above it has one, and then
                // unites it with each plateau above the run from left to
                // right, the one above surviving.
                int32_t current = kNoCandidate;
                int32_t counted = 0;
                if (a == above.size() || above[a].first > first + 1) {
                    current = plateaus.Create(first + scale_, static_cast<int>(y), head.value);
                    counted = 1;
                }
                for (std::size_t j = a; j < above.size() && above[j].first <= last + 1; ++j)
                    current = plateaus.Unite(above[j].plateau, current);
                current = plateaus.Root(current);
                Plateau& p = plateaus[current];
                // Whole numbers, exact in a double in any order.
                const int64_t n = static_cast<int64_t>(last) - first + 1 - counted;
                if (n > 0) {
                    const int64_t x0 = static_cast<int64_t>(first) + counted + scale_;
                    const int64_t x1 = static_cast<int64_t>(last) + scale_;
                    p.sumX += static_cast<double>((x0 + x1) * n / 2);
                    p.sumY += static_cast<double>(y * n);
                    p.count += n;
                }
                p.strict = p.strict && strict;
                here.push_back({first, last, current});
            }
            std::swap(above, here);
        }
    }
    for (const Plateau& p : plateaus.Items()) {
        if (p.parent != kNoCandidate || !p.strict)
            continue;
        ScaleCandidate c;
        c.x = static_cast<float>(p.sumX / static_cast<double>(p.count));
        c.y = static_cast<float>(p.sumY / static_cast<double>(p.count));
        c.count = static_cast<int32_t>(std::min<int64_t>(p.count, INT32_MAX));
        c.scale = static_cast<uint16_t>(scale_);
        c.value = p.value;
        candidates.push_back(c);
    }
}
