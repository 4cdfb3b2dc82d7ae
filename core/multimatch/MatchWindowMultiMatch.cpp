/*
 * Builds superspots for the two gels of one pair match and drops them again once the matrix match
 * has been recomputed. A load clears the list, matches in one phase or by groups, then completes
 * superspots with estimated positions if both gels have spots.
 */
#include "core/multimatch/MatchWindowMultiMatch.h"

#include "core/gel/Gel.h"
#include "core/match/MatchMatrix.h"
#include "core/base/ProgressScope.h"
#include "core/settings/CoreSettings.h"
#include "core/spot/Spot.h"
#include "core/match/WarpedPairMatch.h"

MatchWindowMultiMatch::MatchWindowMultiMatch(Experiment* experiment, WarpedPairMatch& pairMatch)
    : MultiMatch(experiment), pairMatch_(pairMatch)
{
    SetGels({pairMatch.Gel0(), pairMatch.Gel1()});
}

PairMatch* MatchWindowMultiMatch::GetPairMatch() const
{
    return &pairMatch_;
}

bool MatchWindowMultiMatch::DoLoad()
{
    ClearSuperSpots();
    // One phase is also the choice when no settings are reachable.
    bool threePhase = false;
    if (const CoreSettings* settings = LoadedSettings())
        threePhase = settings->Live().ThreePhaseMultiMatch;
    if (threePhase)
        MatchByGroups();
    else
        MatchOnePhase();
    YieldForProgress();

    Gel* gel0 = pairMatch_.Gel0();
    Gel* gel1 = pairMatch_.Gel1();
    if (gel0 != nullptr && gel1 != nullptr && gel0->HasSpots() && gel1->HasSpots()) {
        // SuperSpots() calls EnsureLoaded from inside this load, so that nested call must not
        // start a second one.
        for (SuperSpot* superSpot : SuperSpots()) {
            Spot estimated;
            if (superSpot->EstimateSpot(estimated, Gels(), gel0, 0, false))
                superSpot->AddEstimatedPositions(estimated, Gels(), gel0, 0);
        }
    }
    YieldForProgress();
    return true;
}

void MatchWindowMultiMatch::RecomputeMatches(int operation, bool allVectors)
{
    if (MatchMatrix* matrix = Matrix()) {
        if (PairMatch* match = matrix->FindMatch(pairMatch_.Gel0(), pairMatch_.Gel1())) {
            // False on a cancel, which the caller reads, or a refusal the manager reported.
            static_cast<void>(match->Recompute(operation, allVectors, false));
            match->Unload();
        }
    }
    // Runs even when the matrix or its match is absent, so superspots built from old vectors are
    // dropped in every case.
    pairMatch_.Unload();
    Unload();
}
