#pragma once

#include "app/ExperimentCommandTarget.h"
#include "gui/settings/SpotDetectionWizardDialog.h"
#include "workspace/ExperimentFrame.h"

class AnalysisSetList;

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
    bool RunCommand(int id) override { return ExperimentFrame::RunCommand(id); }
    bool RunStepOperation(int stepId) override { return ExperimentFrame::RunStepOperation(stepId); }
    void SaveStepCompleted(int operationId) override;
    void IncludeAllGelsInAnalysis() override;
    wxWindow* SelectedView() const override;
    wxWindow* CurrentComponent() const override;
    void RefreshViews() override { ExperimentFrame::RefreshViews(); }
    void CloseWindow() override { ExperimentFrame::CloseWindow(); }
    void ShowPage(int page) override { ExperimentFrame::ShowPage(page); }
    void ReloadExperiment() override { ExperimentFrame::ReloadExperiment(); }
    int CountSelectedSuperSpots() const override;
    AnalysisSetList* GetAnalysisSetList() override;

    // SpotDetectionWizardViews
    Gel* SelectedGel() override;
    void SetWizardMode(bool on) override;
    void RedrawViews() override { ExperimentFrame::RefreshViews(); }
};
