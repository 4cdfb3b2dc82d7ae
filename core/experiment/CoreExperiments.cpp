// The experiment part of the kernel object: creating and opening stored
// experiments.
#include "core/experiment/Core.h"

#include "core/database/DatabaseManager.h"
#include "core/experiment/ExperimentStore.h"
#include "core/experiment/Folders.h"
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
    const int operation = db->BeginOperation("CREATE_EXPERIMENT", 0);
    // The journal row is kept even when the creation rolls back what
    // follows.
    if (operation > 0 && !db->Commit()) {
        experiments_.Remove(experiment, true);
        return nullptr;
    }
    if (operation < 1 || !ExperimentStore(*db).CreateExperiment(operation, *experiment)) {
        experiments_.Remove(experiment, true);
        return nullptr;
    }
    FolderStore(*db).MoveExperiment(operation, experiment->DatabaseId(), folderId);
    // Without the commit there is no stored experiment to give back.
    if (!db->Commit()) {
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
    Experiment* experiment = NewExperiment();
    experiment->SetDatabaseId(experimentId);
    if (!ExperimentStore(*db).OpenExperiment(*experiment)) {
        experiments_.Remove(experiment, true);
        return nullptr;
    }
    // An operation cut off by a crash or a lost server kept its committed
    // rows but not its counts; with the experiment ours now, finish it.
    if (!experiment->IsReadOnly())
        OperationJournal(*db).RepairInterruptedOperations(experimentId, UserOperationNames());
    return experiment;
}

void Core::SetDatabase(std::unique_ptr<DatabaseManager> database)
{
    database_ = std::move(database);
}
