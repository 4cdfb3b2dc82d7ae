#pragma once

#include <string>
#include <utility>

class Core;
class ExperimentView;

// Experiment: one open experiment, in memory and in the database.
//
// For now it carries what the kernel needs: the core it belongs to, its name,
// its database id (0 while it is not stored) and the window that shows it (null
// when none). Groups, settings, matches and the work-flow join it later. It is
// deleted through this class's virtual destructor by the core's experiment
// list.
class Experiment {
public:
    explicit Experiment(Core* core) : core_(core) {}
    virtual ~Experiment();

    Experiment(const Experiment&) = delete;
    Experiment& operator=(const Experiment&) = delete;

    // Named apart from the global GetCore(), which a member would hide in
    // derived classes.
    Core* GetOwnerCore() const { return core_; }

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    int DatabaseId() const { return databaseId_; }
    void SetDatabaseId(int id) { databaseId_ = id; }

    ExperimentView* View() const { return view_; }
    void SetView(ExperimentView* view) { view_ = view; }

private:
    Core* core_;
    std::string name_;
    int databaseId_ = 0;
    ExperimentView* view_ = nullptr;
};
