#pragma once

#include "core/experiment/ExperimentView.h"

#include <string>
#include <utility>
#include <vector>

#include <wx/mdi.h>

class Core;
class Experiment;
class Gel;
class GelGroup;
class wxListCtrl;
class wxListEvent;

// The window of one open experiment, a child of the main window, in a
// simple form: one list of the experiment's groups and their gels, gels
// added from image files, and the experiment's commands run through the
// core's operation manager on the selected gels. The full experiment
// window (overview, gel views, zoom view, pages) replaces it.
//
// From its construction it owns the experiment: destroying the window
// removes the experiment from the core's list and deletes it, which releases
// the experiment's lock. It is the experiment's view while it lives.
class ExperimentFrame : public wxMDIChildFrame, public ExperimentView {
public:
    static constexpr int kAddGelsId = 6201;

    // Creates and shows the window of the experiment, which must be in the
    // core's list.
    ExperimentFrame(wxMDIParentFrame* parent, Core& core, Experiment& experiment);
    ~ExperimentFrame() override;

    Experiment& GetExperiment() { return experiment_; }
    // True once the window's close has begun.
    bool IsClosing() const { return closing_; }

    // The gels of the selected rows (a group row stands for its gels), in
    // list order, each once.
    std::vector<Gel*> SelectedGels();
    // What a command works on: the selected gels, or every gel of the
    // experiment when nothing is selected.
    std::vector<Gel*> CommandGels();
    std::vector<Gel*> AllGels();

    // Adds a gel for each image file, in order, to the group of the first
    // selected row, else to the first group (made when there is none). The
    // number of gels added.
    int AddGelsFromFiles(const std::vector<std::string>& files);
    // Asks for image files and adds them.
    void ChooseAndAddGels();

    // The experiment command with this id (its operation code for user
    // operations) on the command gels; false when it failed, did nothing or
    // is not one this window runs.
    bool RunCommand(int id);
    // The operation of work-flow step `stepId`, run by the step bar; true
    // for steps without one.
    bool RunStepOperation(int stepId);

    // Shows the experiment's groups and gels again.
    void RefreshViews();
    // Reads the experiment again from the database (every loaded object
    // reads itself again on its next use) and shows it.
    void ReloadExperiment();
    // Closes the window, not forced.
    void CloseWindow();

    wxListCtrl* GelList() const { return list_; }
    // The (group id, gel id) of each list row; gel id 0 for a group's own
    // row.
    const std::vector<std::pair<int, int>>& Rows() const { return rows_; }

    // ExperimentView
    void OnObjectChanged(Gel* gel, bool all) override;
    void RefreshGelViews() override;
    void OnMatchesReset() override;

private:
    void Rebuild();
    GelGroup* TargetGroup();
    Gel* GelOfRow(long row);
    void OnClose(wxCloseEvent& event);
    void OnActivate(wxActivateEvent& event);

    Core& core_;
    Experiment& experiment_;
    wxListCtrl* list_ = nullptr;
    std::vector<std::pair<int, int>> rows_;
    bool stale_ = false;
    bool closing_ = false;
};
