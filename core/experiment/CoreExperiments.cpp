// The experiment part of the kernel object: creating and opening stored
// experiments.
#include "core/experiment/Core.h"

#include "core/database/DatabaseManager.h"
#include "core/experiment/ExperimentStore.h"
#include "core/experiment/Folders.h"
#include "core/gel/GelImageStore.h"
#include "core/journal/ObjectInfoStore.h"
#include "core/journal/OperationCodes.h"
#include "core/journal/OperationJournal.h"

#include <string>
#include <vector>

namespace {

// The type names of the user operations, which close themselves with counts.
std::vector<std::string> UserOperationNames()
{
    std::vector<std::string> names;
    for (int code = OperationCode::kFirst; code <= OperationCode::kLast; ++code)
        if (const char* name = OperationCodeName(code))
            names.emplace_back(name);
    return names;
}

}  // namespace

Experiment* Core::CreateExperiment(const std::string& name, int folderId, int profileId, bool builtFromOthers)
{
    DatabaseManager* db = Database();
    if (db == nullptr || !db->IsOpen())
        return nullptr;
    Experiment* experiment = NewExperiment();
    experiment->SetBuiltFromOthers(builtFromOthers);
    experiment->SetName(name);
    // One transaction from the journal row to the folder link, which the
    // periodic commit leaves alone while a message about a failure shows:
    // a creation that fails anywhere leaves nothing, not even an unnamed
    // row that no list would ever show.
    const DatabaseManager::WorkHold hold(db);
    const int operation = db->BeginOperation("CREATE_EXPERIMENT", 0);
    const bool created = operation > 0 && ExperimentStore(*db).CreateExperiment(operation, *experiment) &&
                         FolderStore(*db).MoveExperiment(operation, experiment->DatabaseId(), folderId);
    // Without the commit there is no stored experiment to give back.
    if (!created || !db->Commit()) {
        if (!created)
            static_cast<void>(db->Rollback());  // the creation fails either way
        experiments_.Remove(experiment, true);
        return nullptr;
    }
    if (profileId != 0)
        experiment->Settings().LoadProfile(profileId);
    return experiment;
}

Experiment* Core::OpenExperiment(int experimentId)
{
    DatabaseManager* db = Database();
    if (db == nullptr || !db->IsOpen())
        return nullptr;
    // An operation of it that the database refused to take back earlier
    // goes before its rows are read: read with them, the experiment would
    // show work that was never stored.
    if (db->HasPendingDiscards())
        static_cast<void>(TakeBackPendingOperations());  // one still refused waits for the next try
    Experiment* experiment = NewExperiment();
    experiment->SetDatabaseId(experimentId);
    if (!ExperimentStore(*db).OpenExperiment(*experiment)) {
        experiments_.Remove(experiment, true);
        return nullptr;
    }
    // Still refused (the disk still full): the rows of the operation are
    // still there, so what is read now is no state to build on. The
    // experiment is read again once the take-back is done, and no operation
    // begins before it is (OperationScope).
    if (HasPendingTakeBack(experimentId))
        experiment->NoteStoredStateChanged();
    // An operation cut off by a crash or a lost server kept its committed
    // rows but not its counts; with the experiment ours now, finish it.
    if (!experiment->IsReadOnly())
        OperationJournal(*db).RepairInterruptedOperations(experimentId, UserOperationNames());
    return experiment;
}

bool Core::TakeBackPendingOperations()
{
    DatabaseManager* db = Database();
    if (db == nullptr || !db->IsOpen())
        return false;
    return OperationJournal(*db).DiscardPendingOperations();
}

bool Core::HasPendingTakeBack(int experimentId) const
{
    if (database_ == nullptr)
        return false;
    for (const PendingTakeBack& pending : database_->PendingDiscards())
        if (pending.experimentId == experimentId)
            return true;
    return false;
}

void Core::ListenToTakeBacks()
{
    if (database_ == nullptr)
        return;
    database_->SetTakeBackListener([this](const PendingTakeBack& taken) {
        bool open = false;
        for (int i = 0; i < experiments_.GetCount(); ++i) {
            Experiment* experiment = experiments_.Item(i);
            if (experiment == nullptr || experiment->DatabaseId() != taken.experimentId)
                continue;
            open = true;
            experiment->RemoveFilesOfOperation(taken.operation);
            experiment->NoteStoredStateChanged();
        }
        if (open || taken.experimentId < 1 || database_ == nullptr)
            return;
        // Taken back at a start, with the experiment not open: the image
        // copies the operation made go from the experiment's folder too.
        ObjectInfoQuery query;
        query.experiment = taken.experimentId;
        query.objectType = "EXPERIMENT";
        query.objectId = 0;
        query.infoType = "GELS_PATH";
        query.parent = 0;
        for (const ObjectInfoRow& row : ObjectInfoStore(*database_).ReadObjectInfo(query))
            if (!row.text.empty())
                // A copy left over harms nothing: no gel row names it any more.
                static_cast<void>(RemoveGelImageFilesOfOperation(row.text, taken.operation));
    });
}

void Core::SetDatabase(std::unique_ptr<DatabaseManager> database)
{
    database_ = std::move(database);
    ListenToTakeBacks();
}
