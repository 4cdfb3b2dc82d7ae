#pragma once

class Core;
class CoreServices;
class DatabaseManager;
class Workflow;

// JournaledExperiment: what the journal and the experiment's settings need
// of the experiment they work for: its core (the road to the user), its
// database and id, the states that decide whether a user operation may run,
// its work-flow and where the id of the running operation goes. Experiment
// implements it; the journal and the settings sit below the objects they
// journal and know an experiment only through it.
class JournaledExperiment {
public:
    virtual ~JournaledExperiment() = default;

    virtual Core* GetOwnerCore() const = 0;
    // The same core seen as the services the journal asks of it.
    virtual CoreServices* OwnerServices() const = 0;
    // The core's database manager, or null.
    virtual DatabaseManager* GetDatabase() const = 0;
    // 0 while the experiment is not stored.
    virtual int DatabaseId() const = 0;

    virtual bool IsReadOnly() const = 0;
    virtual bool IsBuiltFromOthers() const = 0;
    virtual bool IsMfaMode() const = 0;
    // The silent form of the operation check (no message).
    virtual bool IsOperationAllowed(int code) const = 0;

    virtual Workflow& GetWorkflow() = 0;
    virtual const Workflow& GetWorkflow() const = 0;

    // The id of the last operation begun on the experiment.
    virtual int CurrentOperationId() const = 0;
    virtual void SetCurrentOperationId(int id) = 0;

    // What is loaded is no longer what is stored (an operation that could
    // not be stored whole was taken back): the experiment is read again
    // before work goes on, and until then no operation begins on it.
    virtual void NoteStoredStateChanged() {}
    virtual bool NeedsReload() const { return false; }
    // An operation of the experiment was taken back: the files it wrote
    // (gel images) go, since no row names them any more.
    virtual void RemoveFilesOfOperation(int /*operation*/) {}

protected:
    JournaledExperiment() = default;
    JournaledExperiment(const JournaledExperiment&) = default;
    JournaledExperiment& operator=(const JournaledExperiment&) = default;
};
