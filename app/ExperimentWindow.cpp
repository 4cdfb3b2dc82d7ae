#include "app/ExperimentWindow.h"

#include "app/CommandEnable.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/journal/OperationScope.h"
#include "export/SpotPickerPage.h"
#include "gui/MessageBox.h"
#include "model/results/AnalysisSetList.h"
#include "viewer/GelViewSet.h"
#include "workspace/OverviewChartBook.h"
#include "workspace/OverviewPage.h"
#include "workspace/ZoomViewPanel.h"

ExperimentWindow::ExperimentWindow(wxMDIParentFrame* parent, Core& core, Experiment& experiment)
    : ExperimentFrame(parent, core, experiment)
{
}

ExperimentWindow::~ExperimentWindow() = default;

int ExperimentWindow::CountSelectedSuperSpots() const
{
    return const_cast<ExperimentWindow&>(*this).GetExperiment().GetMultiMatch().Comparison().CountSelectedSuperSpots();
}

AnalysisSetList* ExperimentWindow::GetAnalysisSetList()
{
    // The list of the spot table, whose rows, sort and columns the page
    // keeps current; none while no gel is in the analysis.
    OverviewPage* page = GetOverviewPage();
    if (page == nullptr || page->GetStatistics().GelCount() == 0)
        return nullptr;
    return &page->GetChartBook().GetAnalysisSetList();
}

void ExperimentWindow::FillContext(CommandContext& context) const
{
    auto& self = const_cast<ExperimentWindow&>(*this);
    // The gels the window's commands work on (every gel while none is
    // selected).
    const std::vector<Gel*> gels = self.CommandGels();
    context.gels = static_cast<int>(gels.size());
    if (gels.size() == 1)
        context.gelIsAverage = gels.front()->IsAverageGel();
    std::vector<wxWindow*> marked;
    std::vector<wxWindow*> shown;
    self.CollectSelection(nullptr, &marked, &shown);
    context.selectedViews = static_cast<int>(marked.size());
    context.views = static_cast<int>(shown.size());
    context.experimentPageShown = IsShownWithParents(GetZoomView());
    context.hasCurrentComponent = self.GetCurrentComponent() != nullptr;
    context.selectedSuperSpots = CountSelectedSuperSpots();
    context.pickerPageShown = GetSpotPickerPage() != nullptr && IsShownWithParents(GetSpotPickerPage()->Window());
}

void ExperimentWindow::SaveStepCompleted(int operationId) { ::SaveStepCompleted(GetExperiment(), operationId); }

void ExperimentWindow::IncludeAllGelsInAnalysis()
{
    SetGelsInAnalysis(AllGels(), true);
    ReloadStatistics();
}

wxWindow* ExperimentWindow::SelectedView() const
{
    std::vector<wxWindow*> marked;
    const_cast<ExperimentWindow&>(*this).CollectSelection(nullptr, &marked, nullptr);
    return marked.size() == 1 ? marked.front() : nullptr;
}

wxWindow* ExperimentWindow::CurrentComponent() const
{
    return const_cast<ExperimentWindow&>(*this).GetCurrentComponent();
}

Gel* ExperimentWindow::SelectedGel()
{
    const std::vector<Gel*> gels = SelectedGels();
    return gels.empty() ? nullptr : gels.front();
}

void ExperimentWindow::SetWizardMode(bool on)
{
    // While the wizard is open the zoom view draws its spots of interest.
    if (ZoomViewPanel* zoom = GetZoomView()) {
        zoom->GetViewSet().SetShowWizardMarkers(on);
        zoom->GetViewSet().RedrawAll();
    }
}
