#include "tests/analysis/ResultHash.h"

#include "analysis/MultiMatchComputation.h"
#include "analysis/MultiMatchLinking.h"

namespace resulthash {

uint64_t HashSpots(const DetailedSpotList& spots)
{
    Hash h;
    h.Add(spots.size());
    for (const auto& s : spots) {
        h.Add(s->x), h.Add(s->y), h.Add(s->r), h.Add(s->flags), h.Add(s->active), h.Add(s->intensity);
        h.Add(s->weightedX), h.Add(s->weightedY), h.Add(s->pixelX), h.Add(s->pixelY);
        h.Add(s->detectionLevel), h.Add(s->scaledRadius);
        h.Add(s->minimumGray), h.Add(s->maximumGray), h.Add(s->domainMinimum), h.Add(s->domainPeak);
        h.Add(s->roughness), h.Add(s->borderMinimum), h.Add(s->borderMaximum), h.Add(s->borderLevel);
        h.Add(s->outline.backgroundLevel), h.Add(s->outline.secondBackgroundLevel), h.Add(s->outline.peakLevel);
        h.Add(s->outline.outlineFactor);
        h.Add(s->outline.points.size());
        for (const OutlinePoint& p : s->outline.points)
            h.Add(p.x), h.Add(p.y);
        h.Add(s->pointPairs.Count());
        for (int i = 0; i < s->pointPairs.Count(); ++i)
            h.Add(s->pointPairs[i]);
    }
    return h.Value();
}

uint64_t HashGroups(const MultiMatchTable& table, const MultiMatchResults& results)
{
    Hash h;
    h.Add(results.size());
    for (const auto& group : results) {
        h.Add(group->value), h.Add(group->conflictSum), h.Add(group->accepted);
        for (int c = 0; c < group->ColumnCount(); ++c) {
            const MultiMatchRow* row = group->MemberAt(c);
            const int64_t index = row != nullptr ? row - table.Column(c).rows.data() : -1;
            h.Add(index);
        }
    }
    return h.Value();
}

uint64_t HashOnePhaseGroups(multimatchgels::GelSet& set)
{
    const int n = set.GelCount();
    MultiMatchTable table(n);
    for (int g = 0; g < n; ++g)
        table.InitGelColumn(g, set.GelAt(g));
    LinkAllPairs(table, [&set](int i, int j) { return set.Match(i, j); });
    MultiMatchResults results;
    RunMultiMatch(table, results, MultiMatchTable::kWithinGels);
    return HashGroups(table, results);
}

}  // namespace resulthash
