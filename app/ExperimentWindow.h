#pragma once

#include "app/ExperimentCommandTarget.h"
#include "gui/settings/SpotDetectionWizardDialog.h"
#include "workspace/ExperimentFrame.h"

#include <optional>

class AnalysisSetList;
class GelComparison;

// The experiment window as the main frame's commands reach it: the
// workspace's window with the command interface of this folder, and the
// views the spot-detection wizard works on.
class ExperimentWindow : public ExperimentFrame, public ExperimentCommandTarget, public SpotDetectionWizardViews {
public:
    ExperimentWindow(wxMDIParentFrame* parent, Core& core, Experiment& experiment);
    ~ExperimentWindow() override;

    Experiment& GetExperiment() override { return ExperimentFrame::GetExperiment(); }
    bool IsClosing() const override { return ExperimentFrame::IsClosing(); }
    void FillContext(CommandContext& context) const override;
    // The window's part of a command of the main window: the work its row
    // of the command table names (CommandHandlers.h).
    bool RunCommand(int id) override;
    bool RunStepOperation(int stepId) override { return ExperimentFrame::RunStepOperation(stepId); }
    void SaveStepCompleted(int operationId) override;
    void IncludeAllGelsInAnalysis() override;
    wxWindow* SelectedView() const override;
    wxWindow* CurrentComponent() const override;
    void RefreshViews() override { ExperimentFrame::RefreshViews(); }
    void ShowStatusAfterWork() override { ExperimentFrame::ShowStatusAfterWork(); }
    void CloseWindow() override { ExperimentFrame::CloseWindow(); }
    void ShowPage(int page) override { ExperimentFrame::ShowPage(page); }
    void ReloadExperiment() override { ExperimentFrame::ReloadExperiment(); }
    int CountSelectedSuperSpots() const override;
    AnalysisSetList* GetAnalysisSetList() override;

    // The spot selection of what is shown: the comparison of the active
    // match, or null without one.
    GelComparison* ActiveSelection();

    // SpotDetectionWizardViews
    Gel* SelectedGel() override;
    void SetWizardMode(bool on) override;
    void RedrawViews() override { ExperimentFrame::RefreshViews(); }

protected:
    // A main-window command that no window inside this one (a view, a
    // panel, a popup menu) took goes on to the main window, as from its menu
    // bar; the main window does not pass it back down. Commands that arise
    // while this window runs one of its own stay here.
    bool TryAfter(wxEvent& event) override;

private:
    // The shown pair-match window counts as the selected component.
    void FillGelViewContext(CommandContext& context);

    int runningCommands_ = 0;
};
