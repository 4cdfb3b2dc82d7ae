#include "tests/analysis/DetectionGels.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace detectiongels {

namespace {

// A running median over a multiset of 16-bit values: a fine histogram with a
// coarse one of 256 bins over it, and the current median with the number of
// values below it. Adding and removing values moves the median a few steps
// at most between neighbouring pixels.
class RunningMedian {
public:
    RunningMedian() : fine_(65536, 0), coarse_(256, 0) {}

    void Add(uint16_t v) { Change(v, 1); }
    void Remove(uint16_t v) { Change(v, -1); }
    void Clear()
    {
        std::fill(fine_.begin(), fine_.end(), 0);
        std::fill(coarse_.begin(), coarse_.end(), 0);
        count_ = below_ = 0;
        median_ = 0;
    }

    // The value of rank count / 2 (0-based) in ascending order.
    uint16_t Median()
    {
        const int rank = count_ / 2;
        // Down while too many values lie below the median.
        while (below_ > rank) {
            --median_;
            below_ -= fine_[median_];
        }
        // Up while the median's own values end before the rank.
        while (below_ + fine_[median_] <= rank) {
            below_ += fine_[median_];
            // Skip empty coarse bins in one step.
            int next = median_ + 1;
            while ((next & 255) == 0 && next < 65536 && coarse_[static_cast<std::size_t>(next >> 8)] == 0)
                next += 256;
            median_ = next;
        }
        return static_cast<uint16_t>(median_);
    }

private:
    void Change(uint16_t v, int delta)
    {
        fine_[v] += delta;
        coarse_[v >> 8] += delta;
        count_ += delta;
        if (v < median_)
            below_ += delta;
    }

    std::vector<int> fine_;
    std::vector<int> coarse_;
    int count_ = 0;
    int below_ = 0;  // values below median_
    int median_ = 0;
};

}  // namespace

Image16 MedianFiltered(const Image16& source, int radius)
{
    Image16 out(source.height, source.width);
    if (out.IsEmpty())
        return out;
    out.CopyFrom(source);
    if (source.height <= 2 * radius || source.width <= 2 * radius)
        return out;
    // The disc's vertical half-extent per column offset.
    std::vector<int> half(static_cast<std::size_t>(radius) + 1);
    for (int dx = 0; dx <= radius; ++dx) {
        int h = radius;
        while (dx * dx + h * h > radius * (radius + 1))
            --h;
        half[static_cast<std::size_t>(dx)] = h;
    }
    // Extent of the disc in the column at offset d (-1: outside).
    const auto extent = [&](int d) { return std::abs(d) <= radius ? half[static_cast<std::size_t>(std::abs(d))] : -1; };
    RunningMedian median;
    for (int r = radius; r < source.height - radius; ++r) {
        median.Clear();
        for (int dx = -radius; dx <= radius; ++dx)
            for (int dy = -extent(dx); dy <= extent(dx); ++dy)
                median.Add(*source.PixelAt(r + dy, radius + dx));
        for (int c = radius;; ++c) {
            *out.PixelAt(r, c) = median.Median();
            if (c + 1 >= source.width - radius)
                break;
            // Moving the centre one column right changes each column's
            // extent from extent(dx) to extent(dx - 1).
            for (int dx = -radius; dx <= radius + 1; ++dx) {
                const int was = extent(dx);
                const int now = extent(dx - 1);
                const int x = c + dx;
                for (int h = now + 1; h <= was; ++h) {
                    median.Remove(*source.PixelAt(r - h, x));
                    if (h > 0)
                        median.Remove(*source.PixelAt(r + h, x));
                }
                for (int h = was + 1; h <= now; ++h) {
                    median.Add(*source.PixelAt(r - h, x));
                    if (h > 0)
                        median.Add(*source.PixelAt(r + h, x));
                }
            }
        }
    }
    return out;
}

synthgel::Gel IsolatedSpotGel(int rows, int columns, int gridRows, int gridColumns, uint64_t seed)
{
    synthgel::GelSpec spec;
    spec.rows = rows;
    spec.columns = columns;
    spec.background = 2000;
    spec.noiseSigma = 20;
    spec.seed = seed;
    synthgel::Random random(seed * 7919 + 1);
    // Cells of the grid are at least 80 pixels wide; a jitter of up to 10
    // keeps centres 60 apart and 40 from the edges.
    const double cellY = (rows - 80.0) / gridRows;
    const double cellX = (columns - 80.0) / gridColumns;
    for (int i = 0; i < gridRows; ++i) {
        for (int j = 0; j < gridColumns; ++j) {
            synthgel::Spot s;
            s.y = 40 + cellY * (i + 0.5) + random.Uniform(-10, 10);
            s.x = 40 + cellX * (j + 0.5) + random.Uniform(-10, 10);
            s.sigmaX = s.sigmaY = random.Uniform(4, 10);
            s.amplitude = random.Uniform(600, 20000);
            spec.spots.push_back(s);
        }
    }
    synthgel::Gel gel = synthgel::Render(spec);
    gel.image = MedianFiltered(gel.image, 3);
    return gel;
}

synthgel::Gel CrowdedGel(int rows, int columns, int count, double noise, uint64_t seed, double donutFraction)
{
    synthgel::GelSpec spec;
    spec.rows = rows;
    spec.columns = columns;
    spec.background = 1500;
    spec.slopeX = 0.05;
    spec.slopeY = 0.03;
    spec.noiseSigma = noise;
    spec.seed = seed;
    synthgel::SpotRanges ranges;
    ranges.minSigma = 3.0;
    ranges.maxSigma = 7.0;
    ranges.minAmplitude = 100;
    ranges.maxAmplitude = 20000;
    ranges.margin = 20;
    ranges.donutFraction = donutFraction;
    ranges.donutAmplitude = 120000;
    spec.spots = synthgel::RandomSpots(count, rows, columns, seed, ranges);
    synthgel::Gel gel = synthgel::Render(spec);
    gel.image = MedianFiltered(gel.image, 3);
    return gel;
}

namespace {

// Candidate pairs (distance, truth, spot) within reach, nearest first.
std::vector<std::tuple<double, int, int>> Pairs(const DetailedSpotList& spots,
                                                const std::vector<synthgel::Spot>& truth, double maxDistance)
{
    std::vector<std::tuple<double, int, int>> pairs;
    for (std::size_t t = 0; t < truth.size(); ++t)
        for (std::size_t s = 0; s < spots.size(); ++s) {
            if (!spots[s]->active)
                continue;
            const double d = std::hypot(spots[s]->x - truth[t].x, spots[s]->y - truth[t].y);
            if (d <= maxDistance)
                pairs.emplace_back(d, static_cast<int>(t), static_cast<int>(s));
        }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

}  // namespace

MatchFigures MatchToTruth(const DetailedSpotList& spots, const std::vector<synthgel::Spot>& truth,
                          double maxDistance, double minAmplitude)
{
    std::vector<bool> truthUsed(truth.size()), spotUsed(spots.size());
    MatchFigures f;
    int faintMatches = 0;
    for (const auto& [d, t, s] : Pairs(spots, truth, maxDistance)) {
        if (truthUsed[static_cast<std::size_t>(t)] || spotUsed[static_cast<std::size_t>(s)])
            continue;
        truthUsed[static_cast<std::size_t>(t)] = spotUsed[static_cast<std::size_t>(s)] = true;
        if (truth[static_cast<std::size_t>(t)].amplitude >= minAmplitude)
            ++f.matched;
        else
            ++faintMatches;
    }
    for (const synthgel::Spot& t : truth)
        f.truths += t.amplitude >= minAmplitude ? 1 : 0;
    for (const auto& s : spots)
        f.found += s->active ? 1 : 0;
    f.found -= faintMatches;
    return f;
}

std::vector<int> NearestActiveSpots(const DetailedSpotList& spots, const std::vector<synthgel::Spot>& truth,
                                    double maxDistance)
{
    std::vector<int> nearest(truth.size(), -1);
    for (std::size_t t = 0; t < truth.size(); ++t) {
        double best = maxDistance;
        for (std::size_t s = 0; s < spots.size(); ++s) {
            if (!spots[s]->active)
                continue;
            const double d = std::hypot(spots[s]->x - truth[t].x, spots[s]->y - truth[t].y);
            if (d <= best) {
                best = d;
                nearest[t] = static_cast<int>(s);
            }
        }
    }
    return nearest;
}

}  // namespace detectiongels
