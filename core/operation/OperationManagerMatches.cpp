// The journaled operations on pair matches that need no superspots: clearing
// the matrix, matching two gels, removing and clearing one match.

#include "core/operation/OperationManager.h"

#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/match/MatchMatrix.h"
#include "core/match/MatchRows.h"
#include "core/match/PairMatch.h"
#include "core/base/ProgressScope.h"

bool OperationManager::ClearMatrix(Experiment& experiment, bool keepMfa)
{
    std::vector<PairMatch*> matches;
    experiment.GetMatchMatrix().CollectMatches(matches, keepMfa);
    if (matches.empty())
        return true;
    return RunOperation(experiment, OperationCode::CLEAR_MATRIX, [&](int operation) {
        experiment.GetMatchMatrix().DeleteAllMatches(operation, keepMfa);
        return true;
    });
}

bool OperationManager::MatchTwoGels(Experiment& experiment, Gel& gel0, Gel& gel1)
{
    // An existing match is what the operation would give; nothing to journal.
    if (experiment.GetMatchMatrix().FindMatch(&gel0, &gel1) != nullptr)
        return true;
    return RunOperation(experiment, OperationCode::MATCH_TWO_GELS, [&](int operation) {
        // The match is computed from a window's command; events that reach
        // that window in the middle would find a half-made match.
        const YieldBlock noYield;
        return experiment.GetMatchMatrix().GetOrCreateMatch(operation, &gel0, &gel1) != nullptr;
    });
}

bool OperationManager::RemoveMatch(PairMatch& match)
{
    Experiment* experiment = match.GetExperiment();
    if (experiment == nullptr)
        return false;
    return RunOperation(*experiment, OperationCode::REMOVE_MATCH, [&](int operation) {
        if (DatabaseManager* db = experiment->GetOpenDatabase(); db != nullptr && match.DatabaseId() > 0)
            MatchRowStore(*db).DeleteMatch(operation, match.DatabaseId());
        // Destroys the match when it is the matrix's own: nothing touches it
        // afterwards.
        experiment->GetMatchMatrix().RemoveMatch(&match, false);
        return true;
    });
}

bool OperationManager::ClearMatch(PairMatch& match, bool keepMfa)
{
    Experiment* experiment = match.GetExperiment();
    if (experiment == nullptr || IsSameMfaSetPair(keepMfa, match))
        return false;
    return RunOperation(*experiment, OperationCode::CLEAR_MATCH, [&](int operation) {
        if (DatabaseManager* db = experiment->GetOpenDatabase(); db != nullptr && match.DatabaseId() > 0) {
            if (!MatchRowStore(*db).InvalidateAutomaticVectors(operation, match.DatabaseId()))
                return false;
        }
        if (PairMatch* own = experiment->GetMatchMatrix().PeekMatch(match.Gel0(), match.Gel1()))
            own->Vectors().SetSize(0);
        match.Reload(operation);
        return true;
    });
}
