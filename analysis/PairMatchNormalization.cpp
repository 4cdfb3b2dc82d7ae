/*
 * Turns the intensity ratios of matched spots into one corrected norm factor per gel. The vectors
 * of each usable pair match become intensity pairs, those pairs a ratio record, and all records
 * are solved together into corrections that are applied to the factors the gels already hold. A
 * gel's position in the collected list ties records, corrections and factors together, so that
 * order must not change during a run. The prompting wrapper chooses which vectors count and
 * afterwards marks the superspot means stale, because the factors beneath them may have moved.
 */
#include "analysis/PairMatchNormalization.h"

#include "analysis/SpotNormalization.h"

#include "core/experiment/Core.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/gel/GelLists.h"
#include "core/match/PairMatch.h"
#include "core/spot/SpotNormalizationService.h"
#include "core/multimatch/SuperSpot.h"

#include <string>
#include <vector>

namespace {

const char* const kSelectedSpotsQuestion =
    "There are selected spots for pair-match normalization.\n \nPress 'Yes' to continue with selected spots "
    "normalization.\nPress 'No' to continue with standard normalization.";

bool IsMfaGel(Gel& gel)
{
    return gel.GetMfaIndex() != 0;
}

// The experiment keeps no comparison of its own yet, so "spots are
// selected" means a selected spot on one of its gels.
bool HasSelectedSpots(const std::vector<Gel*>& gels)
{
    for (Gel* gel : gels) {
        SpotList& spots = gel->Spots();
        for (int i = 0; i < spots.GetCount(); ++i)
            if (spots[i].selected)
                return true;
    }
    return false;
}

std::vector<MatchedIntensities> VectorsOf(const PairMatch& match)
{
    // A vector names gel 1's spot first; the pair is (gel i = gel 0, gel j = gel 1).
    const MatchVectorArray& vectors = match.Vectors();
    std::vector<MatchedIntensities> out;
    out.reserve(static_cast<std::size_t>(vectors.Count()));
    for (int v = 0; v < vectors.Count(); ++v) {
        const MatchVector& vector = vectors[v];
        // A ratio needs an intensity at both ends, so vectors lacking a spot are dropped and the
        // result can be shorter than the match's vector list.
        if (vector.spot0 == nullptr || vector.spot1 == nullptr)
            continue;
        MatchedIntensities entry;
        entry.onGelI = vector.spot0->GetNormalizedIntensity();
        entry.onGelJ = vector.spot1->GetNormalizedIntensity();
        entry.kind = vector.kind;
        // Stricter than HasSelectedSpots, for which one selected spot on one gel is enough.
        entry.bothSelected = vector.spot0->selected && vector.spot1->selected;
        out.push_back(entry);
    }
    return out;
}

}  // namespace

bool NormalizeByPairMatches(int operation, Experiment& experiment, bool selectedOnly)
{
    const std::vector<Gel*> gels = CollectExperimentGels(experiment);
    const int n = static_cast<int>(gels.size());
    if (n == 0)
        return false;
    experiment.Settings().EnsureLoaded();
    const DetectionParameters& parameters = experiment.Settings().Live();

    // Parallel to gels, so each gel is asked once instead of once per pair.
    std::vector<bool> mfa(gels.size());
    for (int g = 0; g < n; ++g)
        mfa[static_cast<std::size_t>(g)] = IsMfaGel(*gels[static_cast<std::size_t>(g)]);

    std::vector<PairRatioRecord> records;
    // Both orders of two gels are visited, since a match has a direction: three gels give up to
    // six pairs, (0, 1) and (1, 0) among them.
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const bool mfaI = mfa[static_cast<std::size_t>(i)], mfaJ = mfa[static_cast<std::size_t>(j)];
            if (i == j || !PairTakesPart(parameters, mfaI, mfaJ))
                continue;
            const PairMatch match(&experiment, gels[static_cast<std::size_t>(i)], gels[static_cast<std::size_t>(j)],
                                  true);
            if (!match.IsAttached() || match.Vectors().Count() == 0)
                continue;
            const std::vector<MatchedIntensities> vectors = VectorsOf(match);
            // The selected pairs give their median like the standard ones:
            // the factors then follow the spots the user chose.
            if (auto record = MakePairRatioRecord(i, j, mfaI, mfaJ, CollectRatioPairs(parameters, selectedOnly, vectors)))
                records.push_back(*record);
        }
    }

    const std::vector<double> corrections = SolvePairNormalization(records, n);
    std::vector<float> factors;
    factors.reserve(gels.size());
    for (Gel* gel : gels)
        factors.push_back(gel->NormFactor());
    const std::vector<float> updated = ApplyPairCorrections(factors, corrections);
    // The factors are replaced as a complete set or not at all; when the sizes differ the gels
    // keep theirs, and the save below still runs.
    if (updated.size() == gels.size()) {
        for (std::size_t g = 0; g < gels.size(); ++g)
            gels[g]->SetNormFactor(updated[g]);
    }
    return experiment.InfoLoader().SaveGelNormFactors(operation);
}

bool NormalizeGelPairWithPrompt(int operation, Experiment& experiment)
{
    bool useSelection = false;
    if (HasSelectedSpots(CollectExperimentGels(experiment))) {
        Core* core = experiment.GetOwnerCore();
        // Without an owner core there is nobody to ask, and the standard normalization runs.
        useSelection = core != nullptr && core->Ask(kSelectedSpotsQuestion, false, true);
    }
    const bool done = NormalizeByPairMatches(operation, experiment, useSelection);
    // Done even when the call above returned false, because the gels' factors may have changed in
    // memory before the save failed.
    ResetSuperSpotMeans(experiment.GetMultiMatch());
    return done;
}

void ResetSuperSpotMeans(MultiMatch& multiMatch)
{
    // Superspots not loaded yet compute their means when they are.
    if (!multiMatch.IsLoaded())
        return;
    for (SuperSpot* superSpot : multiMatch.SuperSpots())
        superSpot->MarkMeanStale();
}

void RegisterPairMatchNormalization()
{
    spotnormalization::Services services;
    // The unnamed flag is ignored: the user's answer alone decides whether the selection is used.
    services.normalizeGelPairWithPrompt = [](int operation, Experiment& experiment, bool) {
        // An experiment without gels has nothing to normalize: no failure.
        return NormalizeGelPairWithPrompt(operation, experiment) || CollectExperimentGels(experiment).empty();
    };
    // Changes no norm factor; it only makes the superspot means stale and reports success.
    services.runSpotNormalization = [](int, Experiment& experiment) {
        ResetSuperSpotMeans(experiment.GetMultiMatch());
        return true;
    };
    // The callbacks capture nothing, so they stay valid after this function returns.
    spotnormalization::GetServices().Exchange(std::move(services));
}
