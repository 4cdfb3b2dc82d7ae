/*
 * Fills the experiment's superspots from its open database and recomputes the pair matches they
 * are built on. Loading works from the outside in: experiment and groups, gel list, superspots,
 * then spot links.
 */
#include "core/experiment/ExperimentMultiMatch.h"

#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/match/MatchMatrix.h"
#include "core/match/PairMatch.h"
#include "core/base/ProgressScope.h"
#include "core/multimatch/SuperSpotMetadataLoading.h"
#include "core/multimatch/SuperSpotRowStore.h"

#include <vector>

bool ExperimentMultiMatch::DoLoad()
{
    Experiment* experiment = GetExperiment();
    if (experiment == nullptr)
        return true;
    if (!experiment->EnsureLoaded() || !experiment->EnsureGroupsLoaded())
        return false;
    // Runs only once the experiment and groups are loaded, so a failure above leaves the present
    // superspots alone.
    ClearSuperSpots();
    RefreshGelList();
    DatabaseManager* db = experiment->GetOpenDatabase();
    // With no open database or an id of 0 there is nothing to read: the load succeeds with an
    // empty set and a fresh gel list.
    if (db == nullptr || experiment->DatabaseId() == 0)
        return true;
    SetProgressText("Loading super spots...");
    SuperSpotMetadataLoader(*db).LoadSuperSpotMetadata(*experiment, *this);
    SetProgressText("Loading spot to super-spots connections...");
    SuperSpotRowStore(*db).LoadSuperSpots(*experiment, *this);
    return true;
}

void ExperimentMultiMatch::RecomputeMatches(int operation, bool allVectors)
{
    Experiment* experiment = GetExperiment();
    if (experiment == nullptr)
        return;
    std::vector<PairMatch*> matches;
    experiment->GetMatchMatrix().CollectMatches(matches, false);
    for (PairMatch* match : matches) {
        if (match->Gel0()->IsAverageGel() || match->Gel1()->IsAverageGel())
            continue;
        // False on a cancel, which the caller reads, or a refusal the manager reported.
        static_cast<void>(match->Recompute(operation, allVectors, false));
        // Comes before the cancel check, so the match just recomputed is unloaded even when the
        // user stops here. Matches recomputed before a cancel are not undone by this loop.
        match->Unload();
        YieldForProgress();
        if (!ProgressShouldContinue())
            return;
    }
}
