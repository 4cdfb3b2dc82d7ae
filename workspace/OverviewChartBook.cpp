#include "workspace/OverviewChartBook.h"

#include "gui/FirstLayout.h"
#include "gui/SmallestHeight.h"
#include "gui/Palette.h"

#include "gui/WindowHelpers.h"

#include "compare/BarChartsWindow.h"
#include "compare/GroupScatterPlot.h"
#include "compare/PieBins.h"
#include "compare/PieChart.h"
#include "compare/ReferenceGroupsDialog.h"
#include "compare/RegulationFactorsFrame.h"
#include "core/analysisset/AnalysisSet.h"
#include "core/helpers/GroupColour.h"
#include "core/gel/Gel.h"
#include "core/multimatch/GelComparison.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"
#include "gui/MessageBox.h"
#include "gui/ScreenPlacement.h"
#include "model/results/AnalysisSetList.h"
#include "results/SpotTableCtrl.h"
#include "model/results/ColumnValues.h"
#include "model/results/GroupStatistics.h"
#include "viewer/GelViewSet.h"
#include "viewer/SpotLabelLayout.h"
#include "workspace/GuiState.h"
#include "workspace/OverviewPage.h"
#include "workspace/ZoomViewPanel.h"

#include <algorithm>

#include <wx/choice.h>
#include <wx/mdi.h>
#include <wx/utils.h>

namespace {

wxBrush BrushOf(const RgbColour& colour) { return wxBrush(wxColour(colour.red, colour.green, colour.blue)); }

// The compared gels that are real gels. An average gel ticked into the
// analysis holds its group's mean, not one more gel the protein was found
// on: the pie counts as the group statistics and "Glob.Frq." do.
int RealGelCount(const GelComparison& comparison)
{
    int count = 0;
    for (int k = 0; k < comparison.GelCount(); ++k) {
        const Gel* gel = comparison.GelAt(k);
        if (gel != nullptr && !gel->IsAverageGel())
            ++count;
    }
    return count;
}

// The spot table's gel views: those of the zoom view above the book.
class ZoomViewTableViews : public SpotTableViews {
public:
    explicit ZoomViewTableViews(ZoomViewPanel& zoomView) : zoomView_(zoomView) {}

    void CenterViewsOn(SuperSpot* superSpot, Gel* gel) override { zoomView_.CenterViewsOn(superSpot, gel); }
    void ForwardKey(wxKeyEvent& event) override { zoomView_.ForwardKey(event); }
    void RedrawViews() override { zoomView_.GetViewSet().RedrawAll(); }

private:
    ZoomViewPanel& zoomView_;
};

// The modal "Reference Groups" dialog of the table's popup, its top-left
// corner at the popup point, moved as far as it must to stay on the screen.
bool ShowReferenceGroups(wxWindow* parent, AnalysisSetList& list, wxPoint screenPoint)
{
    ReferenceGroupsDialog dialog(parent, list);
    // The point comes from the table's popup, label margins removed, and
    // may lie left of the screen: the dialog stays whole on it.
    MoveOnScreen(dialog, screenPoint);
    return dialog.ShowModal() == wxID_OK;
}

// Whether the window lies in the main window's active child frame (or in
// no child frame at all).
bool InActiveChildFrame(wxWindow& window)
{
    for (wxWindow* w = &window; w != nullptr; w = w->GetParent()) {
        if (auto* child = dynamic_cast<wxMDIChildFrame*>(w))
            return child->GetMDIParent() == nullptr || child->GetMDIParent()->GetActiveChild() == child;
    }
    return true;
}

}  // namespace

OverviewChartBook::OverviewChartBook(OverviewPage& page, CoreServices* core, GelComparison& comparison,
                                     SpotChangeListener* listener)
    : wxNotebook(&page, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_BOTTOM, "notebook"),
      page_(page),
      core_(core),
      listener_(listener),
      comparison_(comparison)
{
    Hide();
    frequencyPie_ = new PieChart(this, wxDefaultPosition, wxDefaultSize);
    analysisSets_ = std::make_unique<AnalysisSetList>(comparison);
    spotTable_ = new SpotTableCtrl(this, *analysisSets_);
    SpotTableHooks hooks;
    hooks.updateCharts = [this] { UpdateTableCharts(); };
    hooks.showReferenceGroups = ShowReferenceGroups;
    spotTable_->SetHooks(std::move(hooks));
    barCharts_ = new BarChartsWindow(this, wxID_ANY, *analysisSets_);
    barCharts_->SetChangeListener(listener);
    AddPage(spotTable_, "Spot Table", false);
    AddPage(barCharts_, "Bar charts", false);
    AddPage(frequencyPie_, "Frequency Pie", false);
    const wxString columns[] = {"Fit on page", "1 column",  "2 columns", "3 columns", "4 columns",
                                "5 columns",   "6 columns", "7 columns", "8 columns", "9 columns"};
    // GTK's notebook takes no children besides its pages: the choice is the
    // page's child, kept over the book's bottom-right corner.
    columns_ = new wxChoice(&page, wxID_ANY, wxDefaultPosition, wxDefaultSize, 10, columns);
    columns_->SetSelection(0);
    columns_->Hide();

    Bind(wxEVT_SIZE, &OverviewChartBook::OnSize, this);
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &OverviewChartBook::OnPageChanged, this);
    columns_->Bind(wxEVT_CHOICE, &OverviewChartBook::OnColumnChoice, this);
}

OverviewChartBook::~OverviewChartBook()
{
    // The charts point into the hub: they go first, without the page
    // changes their removal reports.
    Unbind(wxEVT_NOTEBOOK_PAGE_CHANGED, &OverviewChartBook::OnPageChanged, this);
    Unbind(wxEVT_SIZE, &OverviewChartBook::OnSize, this);
    // The regulation factors window works on the hub: it goes first.
    if (RegulationFactorsFrame* window = RegulationFactorsFrame::Current();
        window != nullptr && &window->List() == analysisSets_.get())
        delete window;
    DeleteAllPages();
    DestroyChildren();
    columns_->Destroy();
    analysisSets_.reset();
}

void OverviewChartBook::SetZoomView(ZoomViewPanel* zoomView)
{
    zoomView_ = zoomView;
    // The table drops its way to the old views before they go.
    spotTable_->SetViews(nullptr);
    tableViews_.reset();
    if (zoomView != nullptr) {
        tableViews_ = std::make_unique<ZoomViewTableViews>(*zoomView);
        spotTable_->SetViews(tableViews_.get());
    }
    barCharts_->SetZoomView(zoomView);
    if (scatter_ != nullptr)
        scatter_->SetZoomView(zoomView);
}

void OverviewChartBook::GetTableState(GuiTableState& state) const
{
    const SuperSpotGridTable& table = analysisSets_->Table();
    const TableColumn* column = table.SortColumn();
    state.sortColumnId = column != nullptr ? column->id : 0;
    // The column's flag for its next undirected sort, which a descending
    // sort leaves set.
    state.sortDescending = column != nullptr && column->sortAscendingNext;
    state.sortGel = column != nullptr ? table.SortGel() : 0;
    state.sortGroup = column != nullptr ? table.SortGroup() : 0;
    state.referenceGroups = table.ReferenceGroups();
    state.hiddenColumns = table.GetHiddenColumnIds();
    state.localScale = barCharts_->GetLocalScaling();
    state.averageView = barCharts_->GetAverageViewMode();
}

void OverviewChartBook::ApplyTableState(const GuiTableState& state)
{
    // The bar charts lay themselves out with these at their next rebuild.
    barCharts_->SetLocalScaling(state.localScale);
    barCharts_->SetAverageViewMode(state.averageView);
    SuperSpotGridTable& table = analysisSets_->GetTable();
    table.SetHiddenColumns(state.hiddenColumns);
    if (TableColumn* column = table.FindColumn(state.sortColumnId)) {
        // A column without gel or group keeps -1; the rebuild's sort brings
        // the others inside the table.
        const int group = state.sortGroup < 0 ? -1 : state.sortGroup;
        const int gel = state.sortGel < 0 ? -1 : state.sortGel;
        column->sortAscendingNext = state.sortDescending;
        table.SetSort(column, group, gel);
    }
    // References are the reference groups dialog's while the regulation
    // factors window leaves them to it.
    if (analysisSets_->referenceGroupMode) {
        for (std::size_t group = 0; group < state.referenceGroups.size(); ++group)
            table.SetReferenceGroup(static_cast<int>(group), state.referenceGroups[group]);
    }
    if (comparison_.GelCount() > 0)
        RefreshStatistics();
}

void OverviewChartBook::RefreshStatistics()
{
    comparison_.SetAnalysisGroups(analysisSets_.get());
    // The rebuild refreshes the rows and the charts that follow them.
    spotTable_->RebuildTable();
    if (GetSelection() == kBarChartsPage)
        barCharts_->RebuildGroupMenus(true);
    else
        barCharts_->MarkForRebuild();
}

void OverviewChartBook::ShowSuperSpot(SuperSpot* superSpot, int reason)
{
    spotTable_->ShowSuperSpot(superSpot, reason);
    barCharts_->ShowSuperSpot(superSpot, reason);
    if (reason == SpotChangeListener::kScatterPlotSelection) {
        if (zoomView_ != nullptr)
            zoomView_->GetViewSet().RedrawAll();
    } else if (scatter_ != nullptr) {
        scatter_->Refresh(false);
    }
}

void OverviewChartBook::UpdateTableCharts()
{
    // The pie or plot shown follows the table.
    UpdateFrequencyPie();
    UpdateFactorPie();
    RefreshGroupScatter();
}

void OverviewChartBook::RefreshGroupScatter()
{
    if (GetSelection() == kScatterPlotPage && scatter_ != nullptr)
        scatter_->Recalculate(true);
}

void OverviewChartBook::ShowGroupPages(bool show)
{
    const int count = static_cast<int>(GetPageCount());
    if (show) {
        if (count > 3)
            return;
        const int current = GetSelection();
        scatter_ = new GroupScatterPlot(this, core_, *analysisSets_, listener_);
        scatter_->SetZoomView(zoomView_);
        factorPie_ = new PieChart(this, wxDefaultPosition, wxDefaultSize);
        AddPage(scatter_, "Scatter Plot", false);
        AddPage(factorPie_, "Factor Pie", false);
        LayOutNewPage(*this, *scatter_);
        LayOutNewPage(*this, *factorPie_);
        if (current >= 0)
            ChangeSelection(static_cast<size_t>(current));
        return;
    }
    if (count < 4)
        return;
    const int current = GetSelection();
    // Not the page shown while it goes: GTK would show the next one first.
    if (current >= static_cast<int>(kScatterPlotPage))
        ChangeSelection(kSpotTablePage);
    DeletePage(GetPageCount() - 1);
    factorPie_ = nullptr;
    DeletePage(GetPageCount() - 1);
    scatter_ = nullptr;
    SetSelection(current >= 0 && current < static_cast<int>(GetPageCount()) ? static_cast<size_t>(current) : 0);
}

wxSize OverviewChartBook::GetMinSize() const
{
    wxSize minimum = wxNotebook::GetMinSize();
    minimum.y = std::max(minimum.y, SmallestHeight(*this));
    return minimum;
}

void OverviewChartBook::UpdateFrequencyPie()
{
    if (GetSelection() != kFrequencyPiePage)
        return;
    wxBusyCursor busy;
    frequencyPie_->ClearValues();
    const SuperSpotGridTable& table = analysisSets_->Table();
    const int gels = comparison_.GetSuperSpotCount() > 0 ? RealGelCount(comparison_) : 0;
    const bool byGroups = FrequencyPieCountsGroups(gels);
    const int bins = byGroups ? table.GetGroupCount() : gels;
    std::vector<int> frequencies;
    long totalSpots = 0;
    for (int i = 0; i < comparison_.GetSuperSpotCount(); ++i) {
        SuperSpot* superSpot = comparison_.GetSuperSpot(i);
        if (superSpot == nullptr || !superSpot->IsActive())
            continue;
        const ComparedSuperSpot compared(*superSpot, comparison_);
        int f = 0;
        if (byGroups) {
            for (int g = 0; g < table.GetGroupCount(); ++g) {
                if (results::CountValidSpots(table.GetGroupSpots(compared, g)) > 0)
                    ++f;
            }
        } else {
            f = results::SuperSpotGlobalFrequency(compared);
            totalSpots += f;
        }
        frequencies.push_back(f);
    }
    std::vector<wxBrush> brushes;
    std::vector<wxString> labels;
    for (const PieSliceData& slice : FrequencyPieSlices(frequencies, bins, byGroups)) {
        frequencyPie_->SetValue(slice.value);
        brushes.push_back(BrushOf(GetDefaultColourCyclic(slice.colourIndex)));
        labels.push_back(slice.label);
    }
    frequencyPie_->SetBrushes(std::move(brushes));
    frequencyPie_->SetLabels(std::move(labels));
    frequencyPie_->SetTitle(byGroups ? wxString::Format("Total number of superspots: %d\nSuperspots found in x groups:",
                                                        table.GetRowCount())
                                     : wxString::Format("Total number of spots: %ld\nSpots found in x gels:", totalSpots));
    frequencyPie_->Refresh(false);
}

void OverviewChartBook::UpdateFactorPie()
{
    if (GetSelection() != kFactorPiePage || factorPie_ == nullptr)
        return;
    const SuperSpotGridTable& table = analysisSets_->Table();
    const int a = analysisSets_->FirstComparedGroup();
    const int b = analysisSets_->SecondComparedGroup();
    if (a >= table.GetGroupCount() || b >= table.GetGroupCount())
        return;
    std::vector<double> limits;
    std::vector<wxBrush> brushes;
    for (AnalysisSet* set : analysisSets_->AutoFactorSets()) {
        limits.push_back(set->GetUpperFactorLimit());
        brushes.push_back(set->HasColour() ? BrushOf(set->Colour()) : NoColourBrush());
    }
    if (limits.empty())
        brushes.push_back(wxBrush(wxColour(2, 176, 202)));
    const std::vector<std::string> labelTexts = FactorPieLabels(limits);
    std::vector<float> factors;
    for (int i = 0; i < comparison_.GetSuperSpotCount(); ++i) {
        SuperSpot* superSpot = comparison_.GetSuperSpot(i);
        if (superSpot == nullptr)
            continue;
        const ComparedSuperSpot compared(*superSpot, comparison_);
        if (!compared.HasActiveSpot())
            continue;
        factors.push_back(
            results::GroupRegulationFactor(table.GetGroupSpots(compared, a), table.GetGroupSpots(compared, b)));
    }
    const std::vector<int> counts = FactorPieCounts(factors, limits);
    // The superspots the slices show: those without a factor are in none.
    int counted = 0;
    for (const int count : counts)
        counted += count;
    factorPie_->ClearValues();
    std::vector<wxString> labels;
    for (std::size_t j = 0; j < counts.size(); ++j) {
        factorPie_->SetValue(counts[j]);
        labels.push_back(wxString::FromUTF8(labelTexts[j]));
    }
    factorPie_->SetBrushes(std::move(brushes));
    factorPie_->SetLabels(std::move(labels));
    factorPie_->SetTitle(wxString::Format("%s / %s\nNumber of matches: %d",
                                          wxString::FromUTF8(analysisSets_->GetGroupName(b)),
                                          wxString::FromUTF8(analysisSets_->GetGroupName(a)), counted));
    factorPie_->Refresh(false);
}

void OverviewChartBook::PlaceColumnChoice()
{
    const wxSize book = GetSize();
    const wxSize choice = columns_->GetSize();
    const wxPoint origin = GetPosition();
    columns_->Move(origin.x + book.x - choice.x - 10, origin.y + book.y - choice.y + 1);
    columns_->Raise();
}

void OverviewChartBook::MakeLabelSource()
{
    if (AnalysisSetList::Active() == analysisSets_.get())
        return;
    AnalysisSetList::SetActive(analysisSets_.get());
    ResetAllLabelLayouts();
}

void OverviewChartBook::OnSize(wxSizeEvent& event)
{
    // A book on the screen is its window's: its hub gives the labels their
    // texts. The books of the windows behind the active one are resized
    // with it but do not show.
    if (IsShownWithParents(this) && InActiveChildFrame(*this))
        MakeLabelSource();
    event.Skip();
    PlaceColumnChoice();
}

void OverviewChartBook::OnPageChanged(wxBookCtrlEvent& event)
{
    event.Skip();
    if (event.GetEventObject() != this)
        return;
    const int page = event.GetSelection();
    page_.ApplySashRatio();
    columns_->Show(page == kBarChartsPage);
    if (page == kBarChartsPage)
        PlaceColumnChoice();
    switch (page) {
    case kBarChartsPage: barCharts_->UpdateCharts(); break;
    case kFrequencyPiePage: UpdateFrequencyPie(); break;
    case kScatterPlotPage:
        if (scatter_ != nullptr)
            scatter_->Recalculate(false);
        break;
    case kFactorPiePage: UpdateFactorPie(); break;
    default: break;
    }
    if (page != kScatterPlotPage && scatter_ != nullptr) {
        scatter_->SetCurrent(false);
        scatter_->ClearHoverText();
    }
    page_.Refresh(false);
    page_.Update();
}

void OverviewChartBook::OnColumnChoice(wxCommandEvent&) { barCharts_->SetColumnCount(columns_->GetSelection()); }
