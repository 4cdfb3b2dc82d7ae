/*
 * Checks that the work-flow has reached spot editing and that exactly one gel is selected, then
 * runs the spot cutter wizard. The wizard gets callbacks instead of a gel, so each call looks up
 * the selection afresh. A separate hook lets the workspace create picker pages.
 */
#include "app/SpotCutterCommand.h"

#include "app/ExperimentCommandTarget.h"
#include "core/experiment/Experiment.h"
#include "core/journal/Workflow.h"
#include "export/PickerImagePanel.h"
#include "export/SpotCutterWizard.h"
#include "gui/MessageBox.h"
#include "workspace/ExperimentFrame.h"
#include "workspace/WorkspaceHooks.h"

namespace {

constexpr int kSpotEditingStep = 103;

// The one selected gel of the window, or null.
Gel* SingleSelectedGel(ExperimentCommandTarget* window)
{
    auto* frame = dynamic_cast<ExperimentFrame*>(window);
    // A null window ends here too, since dynamic_cast of a null pointer gives null.
    if (frame == nullptr)
        return nullptr;
    const std::vector<Gel*> gels = frame->SelectedGels();
    return gels.size() == 1 ? gels.front() : nullptr;
}

}  // namespace

void OpenSpotCutterWizard(wxWindow* mainWindow, ExperimentCommandTarget& window,
                          std::function<ExperimentCommandTarget*()> activeWindow)
{
    if (!window.GetExperiment().GetWorkflow().IsAtOrPastStep(kSpotEditingStep)) {
        ShowMessageBox("No spots detected!", kProductName, wxOK);
        return;
    }
    if (SingleSelectedGel(&window) == nullptr) {
        ShowMessageBox("Please select on gel!", kProductName, wxOK);
        return;
    }
    SpotCutterWizard::Selection selection;
    // Both callbacks hold their own copy of activeWindow, so they do not depend on this function's
    // parameter, and they give null when it is empty or returns no window.
    selection.selectedGel = [activeWindow] { return SingleSelectedGel(activeWindow ? activeWindow() : nullptr); };
    selection.activeExperiment = [activeWindow]() -> Experiment* {
        ExperimentCommandTarget* active = activeWindow ? activeWindow() : nullptr;
        return active != nullptr ? &active->GetExperiment() : nullptr;
    };
    auto* wizard = new SpotCutterWizard(mainWindow, std::move(selection));
    wizard->Run();
}

void RegisterSpotPickerPage()
{
    GetWorkspaceHooks().makeSpotPickerPage = [](wxWindow* parent, int id, wxWindow* frame) -> SpotPickerPage* {
        return new PickerImagePanel(parent, id, frame);
    };
}
