// The journaled operations on analysis sets: storing, deleting, members,
// publishing and importing sets, and the bands of the automatic factor sets.

#include "core/operation/OperationManager.h"

#include "core/analysisset/AnalysisSetHub.h"
#include "core/analysisset/AnalysisSetRowStore.h"
#include "core/analysisset/AnalysisSets.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"

#include <functional>
#include <utility>

namespace {

// Runs `work` (given the operation id) as the operation `code` on the
// list's experiment; false without an experiment or when refused.
bool RunOnList(const AnalysisSets& list, int code, const std::function<void(int operation)>& work)
{
    // The null check comes first because the experiment is dereferenced for loading and for the
    // operation.
    Experiment* experiment = list.GetExperiment();
    if (experiment == nullptr)
        return false;
    // The stored work-flow step must be known before the operation checks
    // it.
    experiment->EnsureLoaded();
    // The work returns nothing, so it cannot fail the operation from inside; a false result comes
    // from RunOperation itself.
    return OperationManager::RunOperation(*experiment, code, [&](int operation) {
        work(operation);
        return true;
    });
}

}  // namespace

// Null entries are skipped, and an empty vector still runs the operation.
bool OperationManager::DeleteAnalysisSet(AnalysisSets& list, const std::vector<AnalysisSet*>& sets)
{
    return RunOnList(list, OperationCode::DELETE_ANALYSIS_SET, [&](int operation) {
        for (AnalysisSet* set : sets) {
            if (set == nullptr)
                continue;
            // The stored set is deleted while the set is still on the list; the pointer is not
            // used again after RemoveSet.
            set->DeleteStored(operation);
            static_cast<void>(list.RemoveSet(set));  // the set comes from the list, so it is found
        }
    });
}

bool OperationManager::UpdateAnalysisSet(AnalysisSets& list, AnalysisSet& set, bool headerOnly)
{
    return RunOnList(list, OperationCode::UPDATE_ANALYSIS_SET, [&](int operation) {
        if (headerOnly)
            set.SaveHeader(operation);
        else
            set.SaveAttributes(operation);
    });
}

// Without a hub this returns false before an operation is opened. The hub changes the members in
// memory and fills `changed`, which is then what gets stored.
bool OperationManager::AddRemoveAnalysisSetSpots(AnalysisSets& list, AnalysisSet& set, bool add, bool selectedOnly)
{
    AnalysisSetHub* hub = list.Hub();
    if (hub == nullptr)
        return false;
    return RunOnList(list, OperationCode::ANSET_ADD_RMV_SPOTS, [&](int operation) {
        std::vector<int32_t> changed;
        hub->ChangeSetMembers(set, add, selectedOnly, changed);
        // The selection is cleared only after ChangeSetMembers has run with selectedOnly.
        hub->ClearSpotSelection();
        set.SaveHeader(operation);
        // The last argument means "removed", the opposite of `add`: adding passes false, removing
        // passes true.
        set.StoreMembers(operation, changed, !add);
    });
}

// Runs under the same operation code as adding and removing spots, on the list the set itself
// names; a set without a list is refused.
bool OperationManager::ClearAnalysisSet(AnalysisSet& set)
{
    if (set.List() == nullptr)
        return false;
    return RunOnList(*set.List(), OperationCode::ANSET_ADD_RMV_SPOTS,
                     [&](int operation) { set.ClearMembers(operation); });
}

// Takes ownership of the set. It is handed to the target list only inside the operation, so if the
// operation is refused the set is destroyed on return.
bool OperationManager::ExportAnalysisSet(AnalysisSets& target, std::unique_ptr<AnalysisSet> set,
                                         const std::vector<int32_t>& superSpotIds, bool removed)
{
    if (set == nullptr)
        return false;
    return RunOnList(target, OperationCode::EXPORT_ANALYSIS_SET, [&](int operation) {
        // The move leaves `set` null, so the pointer returned by the list is used from here on.
        AnalysisSet* stored = target.InsertFirst(std::move(set));
        stored->SaveAttributes(operation);
        stored->StoreMembers(operation, superSpotIds, removed);
    });
}

// Works on the experiment directly, so it loads it itself as RunOnList would. The set is copied by
// ids between stored experiments; the loaded list is not touched here.
bool OperationManager::ImportAnalysisSet(Experiment& experiment, int sourceExperimentId, int setId)
{
    experiment.EnsureLoaded();
    return RunOperation(experiment, OperationCode::IMPORT_ANALYSIS_SET, [&](int operation) {
        if (DatabaseManager* db = experiment.GetOpenDatabase())
            AnalysisSetRowStore(*db).CopyAnalysisSet(operation, experiment.DatabaseId(), sourceExperimentId, setId);
        return true;
    });
}

bool OperationManager::AddFactorLimit(AnalysisSets& list, double factor)
{
    AnalysisSetHub* hub = list.Hub();
    // The hub is tested first, so without one no operation is opened.
    return hub != nullptr && RunOnList(list, OperationCode::ADD_FACTOR_LIMIT, [&](int operation) {
               hub->InsertFactorThreshold(operation, factor);
           });
}

bool OperationManager::DeleteFactorLimit(AnalysisSets& list, int index)
{
    AnalysisSetHub* hub = list.Hub();
    return hub != nullptr && RunOnList(list, OperationCode::DEL_FACTOR_LIMIT, [&](int operation) {
               hub->RemoveFactorThreshold(operation, index);
           });
}

// The index names the threshold to move and the factor is its new value; both go to the hub
// unchanged.
bool OperationManager::MoveFactorLimit(AnalysisSets& list, int index, double factor)
{
    AnalysisSetHub* hub = list.Hub();
    return hub != nullptr && RunOnList(list, OperationCode::MOVE_FACTOR_LIMIT, [&](int operation) {
               hub->MoveFactorThreshold(operation, index, factor);
           });
}
