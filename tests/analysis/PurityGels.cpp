/*
 * Builds synthetic gels from one master list of spots and measures how well a processed experiment
 * groups their detections. Everything rests on mapping a detection back to the master spot it lies
 * on: vectors are right when both ends map to the same one, and superspots are pure when all their
 * spots do. The pair-matching replay has to run before later steps change the spots; its figures
 * are then handed to the final measurement, which lays each impure superspot to one cause and can
 * put the result into text.
 */
#include "tests/analysis/PurityGels.h"

#include "analysis/MatchingInputs.h"
#include "analysis/PairMatchDriver.h"
#include "analysis/SpotDetectionDriver.h"
#include "analysis/VectorField.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/match/MatchMatrix.h"
#include "core/match/PairMatch.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <utility>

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
    // One generator serves the shifts, dropouts and staining of all gels in turn, so an extra draw
    // for one gel changes all that follow it.
    synthgel::Random random(spec.seed * 7919 + 1);
    std::vector<GelTruth> gels;
    for (int g = 0; g < spec.gels; ++g) {
        synthgel::GelSpec gelSpec;
        gelSpec.rows = spec.rows;
        gelSpec.columns = spec.columns;
        gelSpec.background = 1500;
        gelSpec.noiseSigma = 25;
        // Noise and warp get seeds of their own per gel: with spec.seed 3, gel 2 has 3002 for
        // noise and 302 for the warp. Beyond 100 gels the warp seeds would run into those of the
        // next spec.seed.
        gelSpec.seed = spec.seed * 1000 + static_cast<uint64_t>(g);
        const synthgel::Warp warp(spec.rows, spec.columns, spec.warp, spec.seed * 100 + static_cast<uint64_t>(g));
        const double shiftX = (2.0 * random.Uniform() - 1.0) * spec.maxShift;
        const double shiftY = (2.0 * random.Uniform() - 1.0) * spec.maxShift;
        std::vector<int> masterOf;
        for (std::size_t m = 0; m < master.size(); ++m) {
            // A dropped spot uses one draw and a kept one uses two, the second for its staining.
            if (random.Uniform() < spec.dropout)
                continue;
            synthgel::Spot spot = master[m];
            // The warp is looked up at the master position, and the shift is added afterwards, the
            // same for all spots of the gel.
            warp.Apply(master[m].x, master[m].y, spot.x, spot.y);
            spot.x += shiftX;
            spot.y += shiftY;
            // Each gel stains a little differently.
            spot.amplitude *= 0.85 + 0.3 * random.Uniform();
            gelSpec.spots.push_back(spot);
            // Pushed together with the spot so that both lists share an index. If master 0 is
            // dropped, the gel's first spot is master 1 and masterOf[0] is 1.
            masterOf.push_back(static_cast<int>(m));
        }
        gels.push_back({synthgel::Render(gelSpec), std::move(masterOf)});
    }
    return gels;
}

int MasterAt(const GelTruth& truth, double x, double y, double reach)
{
    int best = -1;
    // Starting at `reach` makes the limit inclusive and rejects anything farther. Of two spots at
    // equal distance the later one wins.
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

namespace {

using TruthOf = std::map<const Gel*, const GelTruth*>;

// Pairs the lists by position and stops at the shorter one. The map points into `truth`, which
// must stay in place while the map is in use.
TruthOf MapTruth(const std::vector<Gel*>& gels, const std::vector<GelTruth>& truth)
{
    TruthOf truthOf;
    for (std::size_t g = 0; g < gels.size() && g < truth.size(); ++g)
        truthOf[gels[g]] = &truth[g];
    return truthOf;
}

// The master spot a detected spot lies on, -1 when none (or no truth).
int MasterOfSpot(const TruthOf& truthOf, const Spot* spot)
{
    if (spot == nullptr || spot->gel == nullptr)
        return -1;
    const auto found = truthOf.find(spot->gel);
    return found == truthOf.end() ? -1 : MasterAt(*found->second, spot->x, spot->y);
}

void Count(VectorFigures& figures, const TruthOf& truthOf, const MatchVector& v)
{
    const int a = MasterOfSpot(truthOf, v.spot0);
    const int b = MasterOfSpot(truthOf, v.spot1);
    // An end without a master spot leaves the vector undecided; it is counted apart and does not
    // enter the share of wrong ones.
    if (a < 0 || b < 0)
        ++figures.unknown;
    else if (a == b)
        ++figures.right;
    else
        ++figures.wrong;
}

// A gel's spots as the pair-match driver hands them to the matchers.
struct GelSpots {
    explicit GelSpots(Gel& gel)
    {
        spots.spots = gel.Spots().Spots();
        for (const Spot& spot : spots.spots)
            intensities.push_back(spot.GetNormalizedIntensity());
        // Set once the list is complete, with one intensity per spot in the order of the spots.
        spots.normalizedIntensity = intensities;
    }
    MatchSpots spots;
    std::vector<float> intensities;
};

std::string VectorText(const char* name, const VectorFigures& figures)
{
    char text[160];
    std::snprintf(text, sizeof text, "%s %d right, %d wrong (%.4f wrong), %d off the truth", name, figures.right,
                  figures.wrong, figures.WrongShare(), figures.unknown);
    return text;
}

}  // namespace

PairStages ReplayPairStages(Experiment& experiment, const std::vector<Gel*>& gels, const std::vector<GelTruth>& truth)
{
    PairStages stages;
    const TruthOf truthOf = MapTruth(gels, truth);
    std::vector<PairMatch*> matches;
    experiment.GetMatchMatrix().CollectMatches(matches, false);
    for (PairMatch* match : matches) {
        // Comes before the match's gels and vectors are read.
        match->EnsureLoaded();
        Gel* gel0 = match->Gel0();
        Gel* gel1 = match->Gel1();
        // Matches with a gel outside the truth are not counted at all. This check also lets the
        // at() calls below find their entries.
        if (gel0 == nullptr || gel1 == nullptr || truthOf.count(gel0) == 0 || truthOf.count(gel1) == 0)
            continue;
        ++stages.matches;
        int dx = 0;
        int dy = 0;
        // Gel 1 goes first here and again in ComputePrimaryVectors, so the offset has the
        // direction that call works with. The two argument orders must change together.
        EstimateGelOffset(*gel1, *gel0, dx, dy);
        const DetectionParameters parameters = GelProcessor::GetGelDetectionParameters(*gel0);
        const GelSpots spots0(*gel0);
        const GelSpots spots1(*gel1);
        MatchVectorArray vectors;
        ComputePrimaryVectors(parameters, truthOf.at(gel1)->gel.image, truthOf.at(gel0)->gel.image, spots1.spots,
                              spots0.spots, dx, dy, vectors);
        // Counted before the filter, which works on this same array and would leave only its own
        // result to count.
        for (const MatchVector& v : vectors)
            Count(stages.found, truthOf, v);
        FilterPrimaryVectors(parameters, vectors, dx, dy);
        std::vector<std::pair<const Spot*, const Spot*>> replayed;
        for (const MatchVector& v : vectors) {
            Count(stages.filtered, truthOf, v);
            replayed.emplace_back(v.spot0, v.spot1);
        }
        std::vector<std::pair<const Spot*, const Spot*>> stored;
        for (const MatchVector& v : match->Vectors()) {
            if (v.kind == MatchVector::kPrimary)
                stored.emplace_back(v.spot0, v.spot1);
        }
        // Compares addresses in sequence: the same pairs in another order, or equal spots held in
        // other objects, count as a difference.
        if (stored != replayed)
            ++stages.replayDiffers;
    }
    return stages;
}

std::string Report::Text() const
{
    std::string text;
    // Stages that were not measured have zero matches and are left out of the text.
    if (stages.matches > 0) {
        text += std::to_string(stages.matches) + " matches";
        if (stages.replayDiffers > 0)
            text += " (" + std::to_string(stages.replayDiffers) + " replayed differently)";
        text += "; " + VectorText("vector field", stages.found) + "; " + VectorText("after the filter", stages.filtered) +
                "; ";
    }
    text += VectorText("stored primary", primary) + "; " + VectorText("secondary", secondary) + "; ";
    char figures[512];
    std::snprintf(figures, sizeof figures,
                  "superspots %d, counted %d, pure %d: purity %.4f; impure by merged true spots %d (purity "
                  "without them %.4f), by a wrong primary vector %d, by a wrong secondary vector %d, joined without a "
                  "wrong vector in a gel group %d, between groups %d",
                  purity.superSpots, purity.counted, purity.pure, purity.Share(), purity.merged,
                  purity.ShareUnmerged(), purity.byPrimary,
                  purity.bySecondary, purity.joinedInGroup, purity.joinedBetweenGroups);
    return text + figures;
}

Report Measure(Experiment& experiment, const std::vector<Gel*>& gels, const std::vector<GelTruth>& truth,
               const PairStages& stages)
{
    Report report;
    report.stages = stages;
    const TruthOf truthOf = MapTruth(gels, truth);
    const auto masterOf = [&](const Spot* spot) { return MasterOfSpot(truthOf, spot); };

    // Which superspot holds each spot, to find the wrong vectors inside one.
    std::map<const Spot*, std::size_t> superSpotOf;
    const auto& superSpots = experiment.GetMultiMatch().SuperSpots();
    for (std::size_t s = 0; s < superSpots.size(); ++s) {
        for (const SuperSpotEntry& entry : superSpots[s]->Entries()) {
            // An entry may hold a packed position or 0 instead of a spot's address; casting one of
            // those would give a pointer to no spot.
            if (!SuperSpot::IsPackedPosition(entry.value) && entry.value != 0)
                superSpotOf[reinterpret_cast<const Spot*>(entry.value)] = s;
        }
    }
    // Indices of superspots that hold both ends of a wrong vector. Hand vectors go in with the
    // primary ones, since only secondary vectors are told apart.
    std::set<std::size_t> tiedByPrimary;
    std::set<std::size_t> tiedBySecondary;

    std::vector<PairMatch*> matches;
    experiment.GetMatchMatrix().CollectMatches(matches, false);
    for (PairMatch* match : matches) {
        match->EnsureLoaded();
        for (const MatchVector& v : match->Vectors()) {
            VectorFigures& figures = v.kind == MatchVector::kPrimary   ? report.primary
                                     : v.kind == MatchVector::kHand    ? report.hand
                                                                       : report.secondary;
            Count(figures, truthOf, v);
            const int a = masterOf(v.spot0);
            const int b = masterOf(v.spot1);
            if (a < 0 || b < 0 || a == b)
                continue;
            const auto s0 = superSpotOf.find(v.spot0);
            const auto s1 = superSpotOf.find(v.spot1);
            // A wrong vector whose ends lie in different superspots, or in none, did not make any
            // superspot impure.
            if (s0 == superSpotOf.end() || s1 == superSpotOf.end() || s0->second != s1->second)
                continue;
            (v.kind == MatchVector::kSecondary ? tiedBySecondary : tiedByPrimary).insert(s0->second);
        }
    }

    // Per gel, the master spots that have a detection of their own.
    std::map<const Gel*, std::set<int>> detectedMasters;
    // Inactive spots do not count as detections. A detection off the truth puts -1 into the set,
    // which does no harm because only real master indices are looked up.
    for (Gel* gel : gels) {
        std::set<int>& detected = detectedMasters[gel];
        for (const Spot& spot : gel->Spots().Spots()) {
            if (spot.active)
                detected.insert(masterOf(&spot));
        }
    }
    // Whether a detection stands for one of `masters` besides its own.
    const auto mergesAny = [&](const Spot* spot, int own, const std::set<int>& masters) {
        // The callers pass only spots that lie on a master spot, so their gel is known to have
        // truth.
        const GelTruth& gelTruth = *truthOf.at(spot->gel);
        const std::set<int>& detected = detectedMasters[spot->gel];
        for (std::size_t t = 0; t < gelTruth.gel.truth.size(); ++t) {
            const int m = gelTruth.masterOf[t];
            // For example, a superspot holds masters 4 and 9, and on this gel the detection of 4
            // has the true spot 9 lying 8 pixels away. If 9 has no active detection on the gel,
            // the detection stands for both. At 13 pixels it would not.
            if (m != own && masters.count(m) != 0 && detected.count(m) == 0 &&
                std::hypot(gelTruth.gel.truth[t].x - spot->x, gelTruth.gel.truth[t].y - spot->y) <= kMergeReach)
                return true;
        }
        return false;
    };

    for (std::size_t s = 0; s < superSpots.size(); ++s) {
        ++report.purity.superSpots;
        bool onTruth = true;
        bool pure = true;
        // -2 means no spot seen yet, kept apart from the -1 of a spot without a master.
        int first = -2;
        int spots = 0;
        std::map<const GelGroup*, std::set<int>> mastersOfGroup;
        std::vector<std::pair<const Spot*, int>> members;
        std::set<int> masters;
        for (const SuperSpotEntry& entry : superSpots[s]->Entries()) {
            if (SuperSpot::IsPackedPosition(entry.value) || entry.value == 0)
                continue;
            const Spot* spot = reinterpret_cast<const Spot*>(entry.value);
            const int m = masterOf(spot);
            ++spots;
            // One detection off the truth takes the whole superspot out of the counted ones, so
            // what was gathered so far is not used.
            if (m < 0) {
                onTruth = false;
                break;
            }
            members.emplace_back(spot, m);
            masters.insert(m);
            mastersOfGroup[spot->gel != nullptr ? spot->gel->Group() : nullptr].insert(m);
            if (first == -2)
                first = m;
            else if (m != first)
                pure = false;
        }
        // A superspot made only of packed positions or empty entries has no detection to judge.
        if (!onTruth || spots == 0)
            continue;
        ++report.purity.counted;
        const auto merged = [&] {
            for (const auto& [spot, m] : members) {
                if (mergesAny(spot, m, masters))
                    return true;
            }
            return false;
        };
        // The order of these branches is the order of blame, and each counted superspot enters
        // exactly one of them. The pure ones and the five kinds of impure ones therefore add up to
        // `counted`.
        if (pure) {
            ++report.purity.pure;
        } else if (merged()) {
            ++report.purity.merged;
        } else if (tiedByPrimary.count(s) != 0) {
            ++report.purity.byPrimary;
        } else if (tiedBySecondary.count(s) != 0) {
            ++report.purity.bySecondary;
        } else {
            // Masters {4, 9} within one group make it impure in the group. Group A with {4} and
            // group B with {9} are each pure, so the fault lies between them.
            bool groupImpure = false;
            for (const auto& [group, masters] : mastersOfGroup)
                groupImpure = groupImpure || masters.size() > 1;
            ++(groupImpure ? report.purity.joinedInGroup : report.purity.joinedBetweenGroups);
        }
    }
    return report;
}

}  // namespace puritygels
