#pragma once

#include <string>

class AnalysisSetList;
class Experiment;
struct CommandContext;
class wxWindow;

// What the main frame's command handling needs of the active experiment
// window. The experiment window implements it, and the window tests' doubles
// of that window. Per-id work that belongs to the window and its model
// (journaled operations, pages, views) goes through RunCommand.
class ExperimentCommandTarget {
public:
    virtual ~ExperimentCommandTarget() = default;

    virtual Experiment& GetExperiment() = 0;
    // True once the window's close has begun: it then counts as none.
    virtual bool IsClosing() const { return false; }

    // Adds the window's selection (gels, views, pages, clipboards, match) to
    // a context whose experiment fields the frame has filled.
    virtual void FillContext(CommandContext& context) const = 0;

    // The window's part of a command (the work its row of the command table
    // names), after the frame has checked its rule and need and asked its
    // question. False when it failed or did nothing.
    virtual bool RunCommand(int id) = 0;
    // The operation of work-flow step `stepId` run by the step runner.
    virtual bool RunStepOperation(int stepId) = 0;
    // Records in the experiment that the step of operation `operationId` is
    // completed.
    virtual void SaveStepCompleted(int /*operationId*/) {}
    // Includes every gel of the experiment in the analysis and reloads the
    // statistics (the step runner, on reaching the analysis step).
    virtual void IncludeAllGelsInAnalysis() {}
    // Number of selected superspots of the active selection.
    virtual int CountSelectedSuperSpots() const { return 0; }
    // The window's results (superspot table of its compared gels), brought
    // up to date; null when it has none.
    virtual AnalysisSetList* GetAnalysisSetList() { return nullptr; }

    // The single selected view, or null (commands of one view go there).
    virtual wxWindow* SelectedView() const = 0;
    // The window's current component (printing), or null.
    virtual wxWindow* CurrentComponent() const { return nullptr; }

    virtual void RefreshViews() = 0;
    // The status line lost a progress text of work that ended: the window
    // shows there what it describes now.
    virtual void ShowStatusAfterWork() {}
    // Closes the window, not forced.
    virtual void CloseWindow() = 0;
    // Shows a page of the Experiment view (experiment_pages).
    virtual void ShowPage(int /*page*/) {}
    // Reads the experiment again from the database (after the history view or
    // an undo changed what is stored).
    virtual void ReloadExperiment() {}
};
