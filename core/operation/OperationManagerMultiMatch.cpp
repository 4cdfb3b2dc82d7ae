// The journaled operations on pair matches and superspots: filling the match
// matrix, recomputing vectors, recalculating the superspots and moving spots
// between superspots by hand.

#include "core/operation/OperationManager.h"

#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentView.h"
#include "core/gel/Gel.h"
#include "core/multimatch/MultiMatch.h"
#include "core/multimatch/SuperSpot.h"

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
    std::vector<Gel*> gels;
    for (int32_t i = superSpot.Count() - 1; i >= 0; --i) {
        Gel* gel = superSpot.Entry(i).gel;
        if (gel != nullptr && gel != except && gel->GetMfaIndex() == mfaIndex)
            gels.push_back(gel);
    }
    return gels;
}


// MANUAL_MULTIMATCH's work: the spot of the gel moves from the source into
// the target; on a gel of an MFA set the spots of the whole set move.
void MoveSpotsOfMfaSet(int operation, MultiMatch& multiMatch, SuperSpot* target, SuperSpot* source, Gel& gel)
{
    const int mfaIndex = gel.GetMfaIndex();
    if (mfaIndex < 1) {
        // False also when nothing moved; a refusal is reported and fails a batch line.
        static_cast<void>(multiMatch.MoveSpotToSuperSpot(operation, target, source, &gel));
        return;
    }
    // The gels of an MFA set share their spots: the whole set moves.
    if (source != nullptr) {
        for (Gel* member : GelsOfMfaSet(*source, mfaIndex, nullptr))
            // False also when nothing moved; a refusal is reported and fails a batch line.
            static_cast<void>(multiMatch.MoveSpotToSuperSpot(operation, target, source, member));
        return;
    }
    std::vector<SuperSpot*> made;
    SuperSpot* created = nullptr;
    // False also when nothing moved; a refusal is reported and fails a batch line.
    static_cast<void>(multiMatch.MoveSpotToSuperSpot(operation, target, nullptr, &gel, &created));
    if (created != nullptr)
        made.push_back(created);
    if (target != nullptr) {
        for (Gel* member : GelsOfMfaSet(*target, mfaIndex, &gel)) {
            // False also when nothing moved; a refusal is reported and fails a batch line.
            static_cast<void>(multiMatch.MoveSpotToSuperSpot(operation, target, nullptr, member, &created));
            if (created != nullptr)
                made.push_back(created);
        }
    }
    // The spots taken out become one superspot again.
    for (std::size_t i = 1; i < made.size(); ++i) {
        if (made[i]->Count() > 0)
            // False also when nothing moved; a refusal is reported and fails a batch line.
            static_cast<void>(multiMatch.MoveSpotToSuperSpot(operation, made.front(), made[i], made[i]->Entry(0).gel));
    }
}

}  // namespace

bool OperationManager::PairmatchGels(Experiment& experiment)
{
    return RunOperation(experiment, OperationCode::PAIRMATCH_GELS,
                        [&](int operation) { return experiment.GetMultiMatch().FillMatchMatrix(operation); });
}

bool OperationManager::MultimatchSpots(Experiment& experiment)
{
    return RunOperation(experiment, OperationCode::MULTIMATCH_SPOTS, [&](int operation) {
        const bool stored = experiment.GetMultiMatch().Recalculate(operation);
        RefreshGelViews(experiment);
        return stored;
    });
}

bool OperationManager::RecalcVectors(MultiMatch& multiMatch, bool allVectors)
{
    Experiment* experiment = multiMatch.GetExperiment();
    if (experiment == nullptr)
        return false;
    const int code = allVectors ? OperationCode::RECALC_PRIM_VECTORS : OperationCode::RECALC_SCND_VECTORS;
    return RunOperation(*experiment, code, [&](int operation) {
        multiMatch.RecomputeMatches(operation, allVectors);
        RefreshGelViews(*experiment);
        return true;
    });
}

bool OperationManager::ManualPairmatch(MultiMatch& multiMatch, SuperSpot* target, SuperSpot* source, Gel* gel)
{
    Experiment* experiment = multiMatch.GetExperiment();
    if (experiment == nullptr)
        return false;
    return RunOperation(*experiment, OperationCode::MANUAL_PAIRMATCH, [&](int operation) {
        // False also when nothing moved; a refusal is reported and fails a batch line.
        static_cast<void>(multiMatch.MoveSpotToSuperSpot(operation, target, source, gel));
        return true;
    });
}

bool OperationManager::ManualMultimatch(MultiMatch& multiMatch, SuperSpot* target, SuperSpot* source, Gel* gel)
{
    if (target == source)
        return true;
    Experiment* experiment = multiMatch.GetExperiment();
    if (experiment == nullptr || gel == nullptr)
        return false;
    return RunOperation(*experiment, OperationCode::MANUAL_MULTIMATCH, [&](int operation) {
        MoveSpotsOfMfaSet(operation, multiMatch, target, source, *gel);
        return true;
    });
}
