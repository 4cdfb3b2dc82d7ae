// The history operations of the operation manager: undo and purge.
#include "core/operation/OperationManager.h"

#include "core/experiment/Core.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentView.h"
#include "core/experiment/GelGroup.h"
#include "core/journal/HistoryPurge.h"
#include "core/journal/HistoryPurgeMarks.h"
#include "core/journal/HistoryRestore.h"
#include "core/journal/OperationScope.h"

namespace {

// The open database of a writable experiment; null, with the user told when
// the experiment is read-only.
DatabaseManager* WritableDatabase(Experiment& experiment)
{
    if (experiment.IsReadOnly()) {
        Core* core = experiment.GetOwnerCore() != nullptr ? experiment.GetOwnerCore() : GetCore();
        if (core != nullptr)
            core->Ask(kReadOnlyRefusal, false, false);
        return nullptr;
    }
    return experiment.GetOpenDatabase();
}

}  // namespace

bool OperationManager::UndoOperation(Experiment& experiment, int operation)
{
    // Leaving history mode comes first: while a past state is shown, every
    // experiment reads as read-only.
    if (DatabaseManager* shown = experiment.GetOpenDatabase())
        shown->SetHistoryOperation(0);
    DatabaseManager* db = WritableDatabase(experiment);
    if (db == nullptr || operation < 2)
        return false;
    // Refused before the window lets go of anything: a purged state is not
    // restored, whole or in part.
    if (!HistoryPurgeMarks(*db).StateBeforeIsWhole(operation, experiment.DatabaseId())) {
        if (CoreServices* services = experiment.OwnerServices())
            services->Ask(PurgedStateText(operation), true, false);
        return false;
    }
    // The window lets go of the groups and gels before they are deleted
    // below, and shows the same gels again once it has reloaded.
    if (ExperimentView* view = experiment.View())
        view->ReleaseContent();
    const int restore = HistoryRestore(*db).RestoreExperimentState(experiment.DatabaseId(), operation - 1);
    // Also after a failure: the stored state is no longer what is loaded.
    // Groups and gels are made anew from the stored state, since a loaded
    // group keeps its gels and a gel its attributes through an unload.
    experiment.DeleteAll();
    experiment.Unload();
    return restore > 0;
}

int OperationManager::PurgeHistoryBefore(Experiment& experiment, int operation)
{
    DatabaseManager* db = WritableDatabase(experiment);
    if (db == nullptr)
        return 0;
    return HistoryPurge(*db).PurgeHistory(experiment.DatabaseId(), operation);
}
