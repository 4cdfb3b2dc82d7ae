#pragma once

#include "core/base/CoreServices.h"
#include "core/base/ObjectList.h"
#include "core/experiment/Experiment.h"

#include <memory>
#include <string>

class DatabaseManager;

// The core's list of experiments: owning, deletes through Experiment's
// virtual destructor, no access hook.
using ExperimentList = ObjectArrayList<Experiment>;

// Core: the one kernel object of the application.
//
// It owns every Experiment object that exists (open in a window or
// temporary) and the database manager, and offers the model the session's
// services (CoreServices), whose four user-interface operations the shell
// implements (tests use a recording double). The process reaches the one
// core through GetCore(); code that needs only the services reaches it
// through GetCoreServices().
//
// Constructing a core makes it the current one (and the current services)
// and installs the out-of-memory handler; destroying it deletes the
// experiments still in the list, last first, and clears both current
// pointers before that.
class Core : public CoreServices {
public:
    Core();
    ~Core() override;

    ExperimentList& Experiments() { return experiments_; }

    // Creates an empty experiment of this core, appends it to the list and
    // returns it. Touches no database.
    Experiment* NewExperiment();
    // Creates and stores a new experiment under one CREATE_EXPERIMENT
    // operation (row, name, images folder, lock) and files it in the folder
    // (0 top level); with a profile id then applies that settings profile.
    // All of it is one transaction: null, with no experiment left in the
    // list and nothing stored, when the database or the images folder
    // refused (the user was told why).
    Experiment* CreateExperiment(const std::string& name, int folderId, int profileId, bool builtFromOthers);
    // A new experiment of that stored id, opened under its lock or, after
    // the user agreed, write-protected; still empty (it loads on first use).
    // Null, with no experiment left in the list, when it cannot be opened.
    // Operations waiting to be taken back are taken back first; one of this
    // experiment that the database still refuses to take back leaves it
    // marked to be read again (Experiment::NeedsReload) once that is done.
    Experiment* OpenExperiment(int experimentId);
    // The experiment of that stored id that this program has open (in a
    // window, or a batch run's), or null; never for id 0.
    Experiment* FindOpenExperiment(int experimentId);

    // Takes back the operations whose take-back the database refused
    // earlier (OperationJournal::DiscardPendingOperations); the open
    // experiments they belonged to read their stored state again. True when
    // none is left waiting.
    bool TakeBackPendingOperations();
    // Whether an operation of the experiment waits to be taken back.
    bool HasPendingTakeBack(int experimentId) const;

    // The database manager: null until the first OpenDatabase, replaced by
    // every later one. The destructor deletes it after the experiments, whose
    // destructors release their locks through it.
    DatabaseManager* Database() const override { return database_.get(); }
    // (Re)creates the database manager of the configured engine and opens
    // it; false when it is not connected and the user should be offered
    // "Connect to Database...".
    [[nodiscard]] bool OpenDatabase(bool connect);
    // Replaces the database manager by one made and opened elsewhere (null
    // closes the current one), as a test does with an engine double.
    void SetDatabase(std::unique_ptr<DatabaseManager> database);

    // Operations: the OperationManager member joins here with the operation
    // journal.

private:
    // Makes the database manager tell this core of the operations the
    // journal takes back for it later.
    void ListenToTakeBacks();

    std::unique_ptr<DatabaseManager> database_;  // declared first: it goes last
    ExperimentList experiments_{true};
};

// The current core, or null when none exists.
Core* GetCore();
