/*
 * Grows a pixel domain around each crater spot by flooding the grey image upward from the crater's
 * pixel, then measures it and rejects spots. QuantifyCraterSpots collects the active craters and
 * floods them together through one FloodQueue, so they compete for pixels and none is shared. The
 * pixel list that the flood leaves in each crater feeds the measuring, whose results are then held
 * against the limits. Only a crater still active after that rejects the ordinary spots beneath it,
 * so the order flood, measure, limits, deactivate matters.
 */
#include "analysis/CraterSpots.h"

#include <memory>
#include <utility>

// True when a may leave the queue before b: lower value first, then smaller distance2. Full ties
// also give true, which lets the heap stop without swapping equals, but makes this unfit as a
// strict ordering for std::sort.
bool CompareFloodEntries(const FloodEntry& a, const FloodEntry& b)
{
    return a.value < b.value || (a.value == b.value && a.distance2 <= b.distance2);
}

// Sifts the new entry up a binary heap kept in a vector; an entry at index 5 is compared with
// index 2, then with index 0.
void FloodQueue::Push(const FloodEntry& entry)
{
    entries_.push_back(entry);
    std::size_t i = entries_.size() - 1;
    while (i > 0) {
        const std::size_t parent = (i - 1) / 2;
        if (CompareFloodEntries(entries_[parent], entries_[i]))
            break;
        std::swap(entries_[parent], entries_[i]);
        i = parent;
    }
}

// The queue must not be empty. The last entry takes the root's place and sinks until the heap
// order holds again.
FloodEntry FloodQueue::Pop()
{
    const FloodEntry top = entries_.front();
    entries_.front() = entries_.back();
    entries_.pop_back();
    if (!entries_.empty())
        SiftDown(0);
    return top;
}

void FloodQueue::SiftDown(std::size_t index)
{
    const std::size_t n = entries_.size();
    for (;;) {
        std::size_t child = 2 * index + 1;
        if (child >= n)
            return;
        // The right child is taken only when it comes strictly before the left one.
        if (child + 1 < n && !CompareFloodEntries(entries_[child], entries_[child + 1]))
            ++child;
        if (CompareFloodEntries(entries_[index], entries_[child]))
            return;
        std::swap(entries_[index], entries_[child]);
        index = child;
    }
}

// A measure exactly on its limit passes.
void ApplyCraterLimits(const DerivedDetectionParameters& derived, DetailedSpot& spot)
{
    if (spot.borderMinimum < derived.CrtrBrdrLmt)
        spot.Reject(DetailedSpot::kLowBorderContrast);
    if (spot.maximumGray - spot.minimumGray < derived.CrtrCntrLmt)
        spot.Reject(DetailedSpot::kLowContrast);
    if (spot.borderMaximum - spot.borderMinimum > derived.CrtrBrdrCntrLmt)
        spot.Reject(DetailedSpot::kLowBorderContrast);
}

void DeactivateSpotsUnderCrater(const DetailedSpot& crater, const SpotLabelImage& labels,
                                std::span<DetailedSpot* const> spotOfCell)
{
    for (const int32_t packed : crater.pointPairs) {
        const int x = PackedColumn(packed);
        const int y = PackedRow(packed);
        // Positions come from the source image, so those beyond the label image are skipped.
        if (y >= labels.Rows() || x >= labels.Columns())
            continue;
        const uint32_t cell = labels.At(y, x);
        if (!IsSpotCell(cell) || CellSpot(cell) >= spotOfCell.size())
            continue;
        DetailedSpot* spot = spotOfCell[CellSpot(cell)];
        // Craters never reject one another here, even where their domains touch the same cell.
        if (spot != nullptr && (spot->flags & DetailedSpot::kCrater) == 0)
            spot->Reject(DetailedSpot::kUnderCrater);
    }
}

namespace {

// Floods every crater at once; each popped pixel joins its crater's list.
void FloodCraters(std::span<DetailedSpot* const> craters, GrayView source)
{
    Image8 visited(source.rows, source.columns);
    if (visited.IsEmpty())
        return;
    visited.Fill(0);
    FloodQueue queue;
    for (std::size_t k = 0; k < craters.size(); ++k) {
        const DetailedSpot& c = *craters[k];
        const uint16_t v = source.RowAt(c.pixelY)[c.pixelX];
        queue.Push({static_cast<int32_t>(k), c.pixelX, c.pixelY, v, v, 0});
    }
    while (!queue.IsEmpty()) {
        const FloodEntry e = queue.Pop();
        uint8_t& seen = *visited.PixelAt(e.y, e.x);
        // Several neighbours can queue the same pixel before it is popped. The first pop claims
        // it, so of the entries waiting for it the one with the nearest crater centre wins.
        if (seen != 0)
            continue;
        seen = 1;
        DetailedSpot& crater = *craters[static_cast<std::size_t>(e.crater)];
        crater.pointPairs.Append(PackPosition(e.x, e.y));
        for (int dy = -1; dy <= 1; ++dy) {
            const int y = e.y + dy;
            if (y < 0 || y >= source.rows)
                continue;
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = e.x + dx;
                if ((dx == 0 && dy == 0) || x < 0 || x >= source.columns || *visited.PixelAt(y, x) != 0)
                    continue;
                const int d2 = (x - crater.pixelX) * (x - crater.pixelX) + (y - crater.pixelY) * (y - crater.pixelY);
                const uint16_t v = source.RowAt(y)[x];
                // The flood never steps downhill: from a pixel of value 120 it enters neighbours
                // of 120 or more, but not 118. Popped values therefore never fall. The distance is
                // taken from the crater's centre, not from e, which bounds the whole domain.
                if (d2 <= kDomainReach2 && v >= e.value)
                    queue.Push({e.crater, x, y, v, e.value, d2});
            }
        }
    }
}

// Holes, ring, outline and measures of one flooded crater, in grey values.
void MeasureCrater(DetailedSpot& crater, GrayView source, DomainScratch& scratch)
{
    std::vector<SpotPixel>& pixels = scratch.pixels;
    pixels.clear();
    for (const int32_t packed : crater.pointPairs) {
        const int x = PackedColumn(packed);
        const int y = PackedRow(packed);
        pixels.push_back({x, y, source.RowAt(y)[x]});
    }
    const std::size_t flooded = pixels.size();
    FillDomainHoles(scratch.mask, crater, source, pixels, scratch.queue);
    // The first `flooded` pixels came from the list itself, so only the hole pixels behind them
    // are appended.
    for (std::size_t i = flooded; i < pixels.size(); ++i)
        crater.pointPairs.Append(PackPosition(pixels[i].x, pixels[i].y));
    TraceMaskBoundarySamples(scratch.mask, source, crater.pixelX - WindowMask::kCentre,
                             crater.pixelY - WindowMask::kCentre, scratch.ring);
    TraceSpotOutline(scratch.mask, crater, scratch);
    // The base level of a crater is 0 here, so its intensity is the plain
    // sum of its grey values.
    crater.outline.backgroundLevel = 0;
    MeasureSpotDomain(crater, scratch.ring, pixels, nullptr);
    crater.domainPeak = crater.maximumGray;
    crater.domainMinimum = crater.minimumGray;
    crater.outline.secondBackgroundLevel = 0;
    crater.outline.peakLevel = crater.maximumGray;
}

}  // namespace

void QuantifyCraterSpots(const DerivedDetectionParameters& derived, DetailedSpotList& spots, const Image16& source,
                         const SpotLabelImage& labels, std::span<DetailedSpot* const> spotOfCell)
{
    const GrayView view = ViewOf(source);
    std::vector<DetailedSpot*> craters;
    for (const auto& spot : spots) {
        // The range tests protect the flood, which reads the image at each crater's pixel
        // unchecked.
        if (spot->active && (spot->flags & DetailedSpot::kCrater) != 0 && spot->pixelX >= 0 && spot->pixelY >= 0 &&
            spot->pixelX < view.columns && spot->pixelY < view.rows) {
            // Drops earlier positions, since the flood only appends.
            spot->pointPairs = DynArray<int32_t>();
            craters.push_back(spot.get());
        }
    }
    if (craters.empty() || view.IsEmpty())
        return;
    FloodCraters(craters, view);
    auto scratch = std::make_unique<DomainScratch>();
    for (DetailedSpot* crater : craters) {
        MeasureCrater(*crater, view, *scratch);
        ApplyCraterLimits(derived, *crater);
        if (crater->active)
            DeactivateSpotsUnderCrater(*crater, labels, spotOfCell);
    }
}
