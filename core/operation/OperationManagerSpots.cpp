// The journaled operations on the spots of gels: detecting them and deleting
// them.

#include "core/operation/OperationManager.h"

#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentStore.h"
#include "core/gel/Gel.h"
#include "core/gel/GelLists.h"
#include "core/journal/OperationScope.h"
#include "core/base/ProgressScope.h"
#include "core/spot/SpotDetectionService.h"

#include <algorithm>
#include <string>

namespace {

void AddOnce(std::vector<Gel*>& list, Gel* gel)
{
    if (std::find(list.begin(), list.end(), gel) == list.end())
        list.push_back(gel);
}

}  // namespace

bool OperationManager::DetectSpots(Experiment& experiment, const std::vector<Gel*>& gels)
{
    std::vector<Gel*> pending;
    for (Gel* gel : gels) {
        if (!gel->IsAverageGel() && !gel->HasSpots())
            pending.push_back(gel);
    }
    if (pending.empty())
        return true;
    OperationScope scope(experiment);
    if (!scope.Begin(OperationCode::DETECT_SPOTS))
        return false;
    // The driver prepares the next gel's source while it stores this one;
    // the run's end drops a source prepared for a gel never reached.
    const spotdetection::DetectionRun run;
    // A gel that could not be detected (its image unreadable, its rows
    // refused) was reported and left without spots; the others are still
    // detected, and the operation answers that it did not do all it was
    // asked.
    bool allDetected = true;
    bool anyDetected = false;
    for (size_t i = 0; i < pending.size(); ++i) {
        SetProgressText("Detect spots [" + std::to_string(i + 1) + "]");
        spotdetection::AnnounceNextGel(i + 1 < pending.size() ? pending[i + 1] : nullptr);
        const bool detected = spotdetection::DetectSpotsOnGels(scope.OperationId(), *pending[i]);
        allDetected = detected && allDetected;
        anyDetected = detected || anyDetected;
        YieldForProgress();
        // The gels done so far stay stored; the scope closes the operation.
        if (!ProgressShouldContinue())
            break;
    }
    if (!anyDetected) {
        // No gel got its spots: the history must not show a detection (nor
        // the step-completed mark its start stored) that a rerun would take
        // for done.
        (void)scope.Discard();  // a refusal was reported; the step has failed either way
        // A gel whose rows were refused had its notes and factors set in
        // memory too, and a writer skips a value it believes stored: its
        // attributes are read again. A gel whose image could not be loaded
        // keeps its load error (and changed nothing).
        for (Gel* gel : pending)
            if (gel->DatabaseId() > 0 && !gel->HasLoadError())
                gel->Info().Unload();
        return false;
    }
    return scope.End() && allDetected && ProgressShouldContinue();
}

bool OperationManager::DeleteSpots(Experiment& experiment, const std::vector<Gel*>& gels)
{
    OperationScope scope(experiment);
    if (!scope.Begin(OperationCode::DELETE_SPOTS))
        return false;
    SetProgressText("Deleting spots");
    // A triplet's gels share one detection, so the spots of one go with those
    // of all; a triplet gel that lost its IPS gel stands for itself.
    std::vector<Gel*> ipsGels;
    std::vector<Gel*> cleared;
    for (Gel* gel : gels) {
        if (gel->GetExperiment() == nullptr)
            continue;
        Gel* ips = gel->GetMfaIndex() != 0 ? gel->GetIpsGel() : nullptr;
        if (ips != nullptr)
            AddOnce(ipsGels, ips);
        else
            AddOnce(cleared, gel);
    }
    if (!ipsGels.empty()) {
        for (Gel* gel : CollectExperimentGels(experiment)) {
            if (std::find(ipsGels.begin(), ipsGels.end(), gel->GetIpsGel()) != ipsGels.end())
                AddOnce(cleared, gel);
        }
    }
    DatabaseManager* db = experiment.GetOpenDatabase();
    for (Gel* gel : cleared) {
        gel->DetachFromExperiment();
        if (db != nullptr && gel->DatabaseId() > 0)
            ExperimentStore(*db).DeleteGelData(scope.OperationId(), gel->GetExperimentId(), gel->DatabaseId());
    }
    return scope.End();
}
