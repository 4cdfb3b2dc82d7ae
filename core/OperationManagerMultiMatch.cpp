// The journaled operations on pair matches and superspots: filling the match
// matrix, recomputing vectors, recalculating the superspots and moving spots
// between superspots by hand.

#include "core/OperationManager.h"

#include "core/Experiment.h"
#include "core/ExperimentView.h"
#include "core/Gel.h"
#include "core/MultiMatch.h"
#include "core/OperationScope.h"
#include "core/SuperSpot.h"

#include <vector>

namespace {

void RefreshGelViews(Experiment& experiment)
{
    if (ExperimentView* view = experiment.View())
        view->RefreshGelViews();
}

// The gels of the superspot's entries with that MFA index, last entry first.
std::vector<Gel*> GelsOfMfaSet(const SuperSpot& superSpot, int mfaIndex, const Gel* except)
{
    // Gathered into a separate list because the callers move spots between superspots while they
    // go through it, which can change the entries being counted here.
    std::vector<Gel*> gels;
    for (int32_t i = superSpot.Count() - 1; i >= 0; --i) {
        Gel* gel = superSpot.Entry(i).gel;
        if (gel != nullptr && gel != except && gel->GetMfaIndex() == mfaIndex)
            gels.push_back(gel);
    }
    return gels;
}

}  // namespace

// Passes on the result of filling the matrix, so false can mean that the operation did not begin
// or that the filling failed.
bool OperationManager::PairmatchGels(Experiment& experiment)
{
    OperationScope scope(experiment);
    if (!scope.Begin(OperationCode::PAIRMATCH_GELS))
        return false;
    return experiment.GetMultiMatch().FillMatchMatrix(scope.OperationId());
}

bool OperationManager::MultimatchSpots(Experiment& experiment)
{
    OperationScope scope(experiment);
    if (!scope.Begin(OperationCode::MULTIMATCH_SPOTS))
        return false;
    experiment.GetMultiMatch().Recalculate(scope.OperationId());
    RefreshGelViews(experiment);
    return true;
}

// The flag both selects the operation code and tells RecomputeMatches how much to redo. A
// multi-match without an experiment is refused before anything begins.
bool OperationManager::RecalcVectors(MultiMatch& multiMatch, bool allVectors)
{
    Experiment* experiment = multiMatch.GetExperiment();
    if (experiment == nullptr)
        return false;
    OperationScope scope(*experiment);
    if (!scope.Begin(allVectors ? OperationCode::RECALC_PRIM_VECTORS : OperationCode::RECALC_SCND_VECTORS))
        return false;
    multiMatch.RecomputeMatches(scope.OperationId(), allVectors);
    RefreshGelViews(*experiment);
    return true;
}

// Moves the spot of this one gel only, even if the gel belongs to an MFA set; ManualMultimatch is
// the one that takes the whole set along.
bool OperationManager::ManualPairmatch(MultiMatch& multiMatch, SuperSpot* target, SuperSpot* source, Gel* gel)
{
    Experiment* experiment = multiMatch.GetExperiment();
    if (experiment == nullptr)
        return false;
    OperationScope scope(*experiment);
    if (!scope.Begin(OperationCode::MANUAL_PAIRMATCH))
        return false;
    multiMatch.MoveSpotToSuperSpot(scope.OperationId(), target, source, gel);
    return true;
}

// Chooses between three cases: a gel outside any MFA set moves alone, a set with a source
// superspot moves out of it together, and without a source the gel moves first and the set's other
// gels in target follow.
bool OperationManager::ManualMultimatch(MultiMatch& multiMatch, SuperSpot* target, SuperSpot* source, Gel* gel)
{
    // Nothing to move counts as success, and no operation is begun for it.
    if (target == source)
        return true;
    Experiment* experiment = multiMatch.GetExperiment();
    if (experiment == nullptr || gel == nullptr)
        return false;
    OperationScope scope(*experiment);
    if (!scope.Begin(OperationCode::MANUAL_MULTIMATCH))
        return false;
    const int operation = scope.OperationId();
    const int mfaIndex = gel->GetMfaIndex();
    if (mfaIndex < 1) {
        multiMatch.MoveSpotToSuperSpot(operation, target, source, gel);
        return true;
    }
    // The gels of an MFA set share their spots: the whole set moves.
    if (source != nullptr) {
        // No gel is excepted, so the given gel moves along with the others through its own entry
        // in source.
        for (Gel* member : GelsOfMfaSet(*source, mfaIndex, nullptr))
            multiMatch.MoveSpotToSuperSpot(operation, target, source, member);
        return true;
    }
    // Collects the superspots that the moves below create, so that they can be merged at the end.
    std::vector<SuperSpot*> made;
    SuperSpot* created = nullptr;
    multiMatch.MoveSpotToSuperSpot(operation, target, nullptr, gel, &created);
    if (created != nullptr)
        made.push_back(created);
    if (target != nullptr) {
        // The given gel is left out because it was moved just above.
        for (Gel* member : GelsOfMfaSet(*target, mfaIndex, gel)) {
            multiMatch.MoveSpotToSuperSpot(operation, target, nullptr, member, &created);
            if (created != nullptr)
                made.push_back(created);
        }
    }
    // The spots taken out become one superspot again.
    for (std::size_t i = 1; i < made.size(); ++i) {
        // The first created superspot takes in the later ones: with three, the spots of the second
        // and third go to the first. With fewer than two the loop does nothing. The count is
        // tested because an empty superspot has no entry 0 to read the gel from.
        if (made[i]->Count() > 0)
            multiMatch.MoveSpotToSuperSpot(operation, made.front(), made[i], made[i]->Entry(0).gel);
    }
    return true;
}
