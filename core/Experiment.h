#pragma once

#include "core/CoreSettings.h"
#include "core/Workflow.h"

#include <string>
#include <utility>

class Core;
class DatabaseManager;
class ExperimentView;

// Experiment: one open experiment, in memory and in the database.
//
// It carries the core it belongs to, its name, its database id (0 while it is
// not stored), the window that shows it (null when none), its processing
// settings, its work-flow and what every operation needs: the read-only
// state, whether it was built from other experiments, and the id of the last
// operation begun on it. Groups, gels and matches join it later. It is
// deleted through this class's virtual destructor by the core's experiment
// list.
class Experiment {
public:
    explicit Experiment(Core* core);
    virtual ~Experiment();

    Experiment(const Experiment&) = delete;
    Experiment& operator=(const Experiment&) = delete;

    // Named apart from the global GetCore(), which a member would hide in
    // derived classes.
    Core* GetOwnerCore() const { return core_; }
    // The core's database manager, or null.
    DatabaseManager* GetDatabase() const;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    int DatabaseId() const { return databaseId_; }
    void SetDatabaseId(int id) { databaseId_ = id; }

    ExperimentView* View() const { return view_; }
    void SetView(ExperimentView* view) { view_ = view; }

    CoreSettings& Settings() { return settings_; }
    const CoreSettings& Settings() const { return settings_; }
    Workflow& GetWorkflow() { return workflow_; }
    const Workflow& GetWorkflow() const { return workflow_; }

    // True when the database opened the experiment write-protected or the
    // database shows a past state.
    bool IsReadOnly() const;
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }

    // The experiment's groups come from other experiments.
    bool IsBuiltFromOthers() const { return builtFromOthers_; }
    void SetBuiltFromOthers(bool builtFromOthers) { builtFromOthers_ = builtFromOthers; }

    // An MFA experiment (multi-fluorescence: groups in triplets with an
    // internal standard).
    bool IsMfaMode() const { return mfaMode_; }
    void SetMfaMode(bool mfaMode) { mfaMode_ = mfaMode; }

    // The id of the last operation begun on the experiment; 0 when none.
    int CurrentOperationId() const { return currentOperationId_; }
    void SetCurrentOperationId(int id) { currentOperationId_ = id; }

    // Set while a batch run takes the experiment through all its steps.
    bool AllOperationsAllowed() const { return allOperationsAllowed_; }
    void SetAllOperationsAllowed(bool allowed) { allOperationsAllowed_ = allowed; }

    // The silent form of the operation check, for enabling commands: not
    // read-only, and either every operation is allowed or the current step
    // allows the code.
    bool IsOperationAllowed(int code) const;

private:
    Core* core_;
    CoreSettings settings_;
    std::string name_;
    int databaseId_ = 0;
    ExperimentView* view_ = nullptr;
    bool readOnly_ = false;
    bool builtFromOthers_ = false;
    bool mfaMode_ = false;
    int currentOperationId_ = 0;
    bool allOperationsAllowed_ = false;
    Workflow workflow_;
};
