#include "workspace/OverviewPage.h"

#include "compare/BarChartsWindow.h"
#include "compare/GroupScatterPlot.h"
#include "core/base/ConfigStore.h"
#include "core/base/CoreServices.h"
#include "core/base/ProgressScope.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentView.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "gui/MessageBox.h"
#include "gui/settings/SpotDetectionWizardDialog.h"
#include "gui/widgets/SelectableContainer.h"
#include "results/SpotTableCtrl.h"
#include "model/results/AnalysisSetList.h"
#include "workspace/OverviewChartBook.h"
#include "workspace/OverviewSash.h"
#include "workspace/ZoomViewPanel.h"

#include <algorithm>

OverviewPage::OverviewPage(wxWindow* parent, wxWindowID id, Experiment& experiment)
    : wxSplitterWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxSP_BORDER, "splitter"),
      experiment_(experiment),
      statistics_(std::make_unique<GelComparison>(&experiment.GetMultiMatch()))
{
    chartBook_ = new OverviewChartBook(*this, GetCoreServices(), *statistics_, this);
    zoomView_ = new ZoomViewPanel(this, wxID_ANY, experiment, 0);
    zoomView_->SetChangeListener(this);
    // The spot table tells this page of its clicks and reaches the zoom
    // view's gel views.
    chartBook_->GetSpotTable().SetListener(this);
    chartBook_->SetZoomView(zoomView_);
    SetMinimumPaneSize(50);
    Initialize(zoomView_);
    Bind(wxEVT_SIZE, &OverviewPage::OnSize, this);
    Bind(wxEVT_SPLITTER_SASH_POS_CHANGING, &OverviewPage::OnSashChanging, this);
    Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, &OverviewPage::OnSashChanged, this);
    // The zoom view's grid and book report their views on the way up.
    Bind(wxEVT_MENU, &OverviewPage::OnComponentsChanged, this, container_ids::kComponentsAdded);
    Bind(wxEVT_MENU, &OverviewPage::OnComponentsChanged, this, container_ids::kComponentsRemoved);
}

OverviewPage::~OverviewPage()
{
    // The chart book's hub and the zoom view's views point into the
    // comparison and the experiment: they go before the comparison does.
    zoomView_->SetChangeListener(nullptr);
    chartBook_->Destroy();
    zoomView_->Destroy();
    statistics_.reset();
}

void OverviewPage::ReloadStatistics()
{
    GelComparison& statistics = *statistics_;
    statistics.ClearGels();
    for (int g = 0; g < experiment_.GetCount(); ++g) {
        GelGroup* group = experiment_.Item(g);
        for (int i = 0; i < group->GetCount(); ++i) {
            Gel* gel = group->Item(i);
            if (gel != nullptr && gel->InAnalysis())
                statistics.AddGel(gel);
        }
    }
    if (statistics.GelCount() > 0) {
        chartBook_->RefreshStatistics();
        chartBook_->Show();
        if (!IsSplit())
            SplitHorizontally(zoomView_, chartBook_, GetClientSize().y * 2 / 3);
        ApplySashRatio();
    } else if (IsSplit()) {
        Unsplit(chartBook_);
    }
    if (statistics.GetAnalysisGroups() != nullptr) {
        chartBook_->ShowGroupPages(chartBook_->GetAnalysisSetList().GroupCount() > 1);
        // The group charts may need another height.
        ApplySashRatio();
    }
}

void OverviewPage::RemoveGel(Gel* gel)
{
    if (gel == nullptr)
        return;
    if (gel == currentGel_) {
        currentGel_ = nullptr;
        OnCurrentGelChanged(nullptr);
    }
    statistics_->RemoveGel(gel);
    // Superspots that held only the gel's spots went with it: the table and
    // the charts let go of them, also when the gel itself was not compared.
    if (statistics_->GelCount() > 0)
        chartBook_->RefreshStatistics();
    zoomView_->RemoveGel(gel);
    if (statistics_->GelCount() == 0 && IsSplit())
        Unsplit(chartBook_);
}

void OverviewPage::RemoveAllGels()
{
    if (currentGel_ != nullptr) {
        currentGel_ = nullptr;
        OnCurrentGelChanged(nullptr);
    }
    statistics_->ClearGels();
    // The table and the charts let go of the superspots too.
    chartBook_->RefreshStatistics();
    zoomView_->RemoveAll();
}

void OverviewPage::SetCurrentGel(const std::vector<Gel*>& gels)
{
    if (ProgressScope::Current() != nullptr)
        return;
    Gel* gel = gels.size() == 1 ? gels.front() : nullptr;
    if (gel == currentGel_)
        return;
    currentGel_ = gel;
    OnCurrentGelChanged(gel);
    if (gel == nullptr && GetCoreServices() != nullptr)
        GetCoreServices()->SetStatusText("");
}

wxWindow* OverviewPage::GetCurrentComponent()
{
    GroupScatterPlot* scatter = chartBook_->GetScatterPlot();
    return scatter != nullptr && IsShownWithParents(scatter) && scatter->IsCurrent() ? scatter : nullptr;
}

void OverviewPage::ApplySashRatio()
{
    if (!IsSplit())
        return;
    // A ratio the user chose by dragging holds; until then the default one
    // leaves the charts room for their table.
    const ConfigStore& config = GetConfigStore();
    const int position = config.Has(kOverviewSashKey)
                             ? SashPositionFor(GetSize().y, config.ReadDouble(kOverviewSashKey, kDefaultSashRatio))
                             : DefaultSashPositionFor(GetSize().y);
    if (position != 0)
        SetSashPosition(position, true);
}

void OverviewPage::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (event.GetSize().y != 0)
        CallAfter([this] { ApplySashRatio(); });
}

void OverviewPage::OnSashChanging(wxSplitterEvent& event)
{
    event.Skip();
    userDragsSash_ = true;
}

void OverviewPage::OnSashChanged(wxSplitterEvent& event)
{
    event.Skip();
    const bool dragged = userDragsSash_;
    userDragsSash_ = false;
    const int height = GetSize().y;
    if (!dragged || height <= 0)
        return;
    const double ratio = static_cast<double>(event.GetSashPosition()) / height;
    if (ratio != 0.0) {
        GetConfigStore().WriteDouble(kOverviewSashKey, ratio);
        lastSashPosition_ = event.GetSashPosition();
    }
}

void OverviewPage::OnComponentsChanged(wxCommandEvent& event)
{
    event.Skip();
    // The sash comes back to the place the ratio gives, or as far from it
    // as the zoom view's new height needs.
    ApplySashRatio();
}

// ---- SpotChangeListener ---------------------------------------------------------------

void OverviewPage::OnCurrentGelChanged(Gel* gel)
{
    chartBook_->GetBarCharts().SetClickedGroup(gel);
    chartBook_->GetSpotTable().SetCurrentGel(gel);
}

void OverviewPage::OnSpotEvent(SuperSpot* superSpot, Spot* spot, Gel* gel, int reason)
{
    // The open parameter wizard shows the clicked spot on its sliders.
    if (SpotDetectionWizardDialog* wizard = SpotDetectionWizardDialog::Current())
        wizard->OnSpotSelection(spot, gel, true);
    const std::vector<Gel*>& included = statistics_->Gels();
    if (gel != nullptr && std::find(included.begin(), included.end(), gel) != included.end()) {
        chartBook_->ShowSuperSpot(superSpot, reason);
        chartBook_->GetBarCharts().SetClickedGroup(gel);
        chartBook_->GetSpotTable().SetCurrentGel(gel);
    }
    if (ExperimentView* view = experiment_.View())
        view->OnSpotEvent(superSpot);
}

void OverviewPage::RefreshCharts() { chartBook_->RefreshStatistics(); }

void OverviewPage::SetTableFlag(bool)
{
    // The table model keeps no display flag of its own: the table repaints.
    chartBook_->GetSpotTable().ForceRefresh();
}
