#include "tests/analysis/PurityGels.h"

#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/match/MatchMatrix.h"
#include "core/match/PairMatch.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace puritygels {

std::vector<GelTruth> MakeGels(const Spec& spec)
{
    synthgel::SpotRanges ranges;
    ranges.minSigma = 2.5;
    ranges.maxSigma = 4.5;
    ranges.minAmplitude = 1500;
    ranges.maxAmplitude = 25000;
    // Room for the shift and the warp, so that every moved spot stays on
    // its gel.
    ranges.margin = static_cast<int>(spec.maxShift + 2.0 * spec.warp) + 15;
    const std::vector<synthgel::Spot> master = synthgel::RandomSpots(spec.spots, spec.rows, spec.columns, spec.seed, ranges);
    synthgel::Random random(spec.seed * 7919 + 1);
    std::vector<GelTruth> gels;
    for (int g = 0; g < spec.gels; ++g) {
        synthgel::GelSpec gelSpec;
        gelSpec.rows = spec.rows;
        gelSpec.columns = spec.columns;
        gelSpec.background = 1500;
        gelSpec.noiseSigma = 25;
        gelSpec.seed = spec.seed * 1000 + static_cast<uint64_t>(g);
        const synthgel::Warp warp(spec.rows, spec.columns, spec.warp, spec.seed * 100 + static_cast<uint64_t>(g));
        const double shiftX = (2.0 * random.Uniform() - 1.0) * spec.maxShift;
        const double shiftY = (2.0 * random.Uniform() - 1.0) * spec.maxShift;
        std::vector<int> masterOf;
        for (std::size_t m = 0; m < master.size(); ++m) {
            if (random.Uniform() < spec.dropout)
                continue;
            synthgel::Spot spot = master[m];
            warp.Apply(master[m].x, master[m].y, spot.x, spot.y);
            spot.x += shiftX;
            spot.y += shiftY;
            // Each gel stains a little differently.
            spot.amplitude *= 0.85 + 0.3 * random.Uniform();
            gelSpec.spots.push_back(spot);
            masterOf.push_back(static_cast<int>(m));
        }
        gels.push_back({synthgel::Render(gelSpec), std::move(masterOf)});
    }
    return gels;
}

int MasterAt(const GelTruth& truth, double x, double y, double reach)
{
    int best = -1;
    double bestDistance = reach;
    for (std::size_t s = 0; s < truth.gel.truth.size(); ++s) {
        const double d = std::hypot(truth.gel.truth[s].x - x, truth.gel.truth[s].y - y);
        if (d <= bestDistance) {
            bestDistance = d;
            best = truth.masterOf[s];
        }
    }
    return best;
}

std::string Report::Text() const
{
    char text[512];
    std::snprintf(text, sizeof text,
                  "primary vectors %d right, %d wrong (%.4f), %d off the truth; "
                  "secondary %d right, %d wrong (%.4f), %d off; "
                  "superspots %d, counted %d, pure %d: purity %.4f",
                  primary.right, primary.wrong, primary.WrongShare(), primary.unknown, secondary.right, secondary.wrong,
                  secondary.WrongShare(), secondary.unknown, purity.superSpots, purity.counted, purity.pure,
                  purity.Share());
    return text;
}

Report Measure(Experiment& experiment, const std::vector<Gel*>& gels, const std::vector<GelTruth>& truth)
{
    Report report;
    std::map<const Gel*, const GelTruth*> truthOf;
    for (std::size_t g = 0; g < gels.size() && g < truth.size(); ++g)
        truthOf[gels[g]] = &truth[g];
    const auto masterOf = [&](const Spot* spot) {
        if (spot == nullptr || spot->gel == nullptr || truthOf.count(spot->gel) == 0)
            return -1;
        return MasterAt(*truthOf[spot->gel], spot->x, spot->y);
    };

    std::vector<PairMatch*> matches;
    experiment.GetMatchMatrix().CollectMatches(matches, false);
    for (PairMatch* match : matches) {
        match->EnsureLoaded();
        for (const MatchVector& v : match->Vectors()) {
            VectorFigures& figures = v.kind == MatchVector::kPrimary   ? report.primary
                                     : v.kind == MatchVector::kHand    ? report.hand
                                                                       : report.secondary;
            const int a = masterOf(v.spot0);
            const int b = masterOf(v.spot1);
            if (a < 0 || b < 0)
                ++figures.unknown;
            else if (a == b)
                ++figures.right;
            else
                ++figures.wrong;
        }
    }

    for (SuperSpot* superSpot : experiment.GetMultiMatch().SuperSpots()) {
        ++report.purity.superSpots;
        bool onTruth = true;
        bool pure = true;
        int first = -2;
        int spots = 0;
        for (const SuperSpotEntry& entry : superSpot->Entries()) {
            if (SuperSpot::IsPackedPosition(entry.value) || entry.value == 0)
                continue;
            const Spot* spot = reinterpret_cast<const Spot*>(entry.value);
            const int m = masterOf(spot);
            ++spots;
            if (m < 0) {
                onTruth = false;
                break;
            }
            if (first == -2)
                first = m;
            else if (m != first)
                pure = false;
        }
        if (!onTruth || spots == 0)
            continue;
        ++report.purity.counted;
        report.purity.pure += pure ? 1 : 0;
    }
    return report;
}

}  // namespace puritygels
