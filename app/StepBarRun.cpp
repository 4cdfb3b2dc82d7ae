// The step bar's run: when the person picks a later step in the work-flow
// step bar, the operations of the steps before it run pass by pass, and the
// settings page of the step reached shows.
#include "app/MainFrame.h"

#include "app/CommandEnable.h"
#include "app/ExperimentCommandTarget.h"
#include "app/StepRunner.h"
#include "app/WorkflowStepBar.h"
#include "core/base/ProgressScope.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentPages.h"
#include "core/journal/OperationCodes.h"
#include "core/journal/OperationScope.h"
#include "core/journal/WorkflowSteps.h"
#include "gui/StatusDialogScope.h"

namespace {

namespace step = workflow_steps;

// The step runner's view of the frame and its active experiment window.
class FrameStepOperations : public StepOperations {
public:
    FrameStepOperations(MainFrame& frame, ExperimentCommandTarget& window) : frame_(frame), window_(window) {}

    bool RunStep(int stepId) override { return !StepRunsOperation(stepId) || window_.RunStepOperation(stepId); }
    bool StepRunsOperation(int stepId) const override
    {
        for (int id : {step::kSpotDetection, step::kPairMatching, step::kMfaQuantification, step::kMultiMatching,
                       step::kNormalization, step::kAverageGels, step::kAnalysis}) {
            if (id == stepId)
                return true;
        }
        return false;
    }
    int CurrentOperationId() override { return window_.GetExperiment().CurrentOperationId(); }
    void ClearCurrentOperationId() override { window_.GetExperiment().SetCurrentOperationId(0); }
    void SaveStepCompleted(int operationId) override { window_.SaveStepCompleted(operationId); }
    void StoreReachedStep(int stepId) override
    {
        // Named after the step's operation, as the entry of a step whose
        // operation stored something is.
        int code = 0;
        switch (stepId) {
        case step::kSpotDetection: code = OperationCode::DETECT_SPOTS; break;
        case step::kPairMatching: code = OperationCode::PAIRMATCH_GELS; break;
        case step::kMfaQuantification: code = OperationCode::MFA_QUANTIFY; break;
        case step::kMultiMatching: code = OperationCode::MULTIMATCH_SPOTS; break;
        case step::kNormalization: code = OperationCode::NORMALIZE_SPOTS; break;
        case step::kAverageGels: code = OperationCode::CREATE_AVERAGE_GELS; break;
        default: return;
        }
        // A refusal was reported; the step is reached in this session.
        static_cast<void>(::StoreReachedStep(window_.GetExperiment(), code));
    }
    void RefreshAfterCommand() override { frame_.RefreshAfterCommand(); }
    bool YieldAndCheckCancel() override
    {
        YieldForProgress();
        return !ProgressShouldContinue();
    }
    void SetBarBusy(bool busy) override
    {
        if (frame_.StepBar())
            frame_.StepBar()->SetBusy(busy);
    }
    void RepaintBar() override { frame_.RefreshStepBar(); }

private:
    MainFrame& frame_;
    ExperimentCommandTarget& window_;
};

}  // namespace

void MainFrame::OnWorkflowBar(wxCommandEvent&)
{
    ExperimentCommandTarget* window = ActiveExperimentWindow();
    if (!window)
        return;
    Workflow& workflow = window->GetExperiment().GetWorkflow();
    if (workflow.StepCount() == 0)
        return;
    const CommandContext context = BuildCommandContext(window);
    if (context.wizardOpen) {
        MoveViewedStep(workflow, workflow.CurrentIndex());
        return;
    }
    if (workflow.ReachedIndex() >= workflow.ViewedIndex()) {
        // Already reached: it only becomes current (the move did that).
        stepBar_->StartAnimation();
        return;
    }
    window->ShowPage(experiment_pages::kExperiment);
    StepRunResult result;
    {
        StatusDialogScope scope(this);
        FrameStepOperations operations(*this, *window);
        result = RunWorkflowSteps(workflow, operations);
    }
    // The bar looks at the step the experiment got to.
    MoveViewedStep(workflow, workflow.CurrentIndex());
    stepBar_->StartAnimation();
    if (!result.succeeded) {
        stepBar_->SetHistoryEnabled(true);
        return;
    }
    ShowPageAfterSteps(*window);
}

void MainFrame::ShowPageAfterSteps(ExperimentCommandTarget& window)
{
    const Workflow& workflow = window.GetExperiment().GetWorkflow();
    namespace page = experiment_pages;
    switch (workflow.GetCurrentStep().id) {
    case step::kSpotDetection: window.ShowPage(page::kSpotDetectionSettings); break;
    case step::kPairMatching: window.ShowPage(page::kMatchMatrixSettings); break;
    case step::kMfaQuantification:
    case step::kNormalization: window.ShowPage(page::kNormalizationSettings); break;
    case step::kMultiMatching: window.ShowPage(page::kMultiMatcherSettings); break;
    case step::kAverageGels: window.ShowPage(page::kAverageGelsSettings); break;
    case step::kMatchEditing: window.ShowPage(page::kPairMatches); break;
    case step::kAnalysis: {
        CommandContext context = BuildCommandContext(&window);
        if (context.statisticsRows == 0) {
            window.IncludeAllGelsInAnalysis();
            RefreshAfterCommand();
        }
        break;
    }
    default: break;
    }
}
