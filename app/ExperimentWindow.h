#pragma once

#include "app/ExperimentCommandTarget.h"
#include "workspace/ExperimentFrame.h"

// The experiment window as the main frame's commands reach it: the
// workspace's window with the command interface of this folder. It has no
// gel views yet, so commands of one view find none.
class ExperimentWindow : public ExperimentFrame, public ExperimentCommandTarget {
public:
    ExperimentWindow(wxMDIParentFrame* parent, Core& core, Experiment& experiment);

    Experiment& GetExperiment() override { return ExperimentFrame::GetExperiment(); }
    bool IsClosing() const override { return ExperimentFrame::IsClosing(); }
    void FillContext(CommandContext& context) const override;
    bool RunCommand(int id) override { return ExperimentFrame::RunCommand(id); }
    bool RunStepOperation(int stepId) override { return ExperimentFrame::RunStepOperation(stepId); }
    void SaveStepCompleted(int operationId) override;
    wxWindow* SelectedView() const override { return nullptr; }
    void RefreshViews() override { ExperimentFrame::RefreshViews(); }
    void CloseWindow() override { ExperimentFrame::CloseWindow(); }
    void ReloadExperiment() override { ExperimentFrame::ReloadExperiment(); }
};
