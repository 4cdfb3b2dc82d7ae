#pragma once

#include <memory>

#include <wx/notebook.h>

class AnalysisSetList;
class BarChartsWindow;
class CoreServices;
class GelComparison;
class GroupScatterPlot;
class OverviewPage;
class PieChart;
class SpotChangeListener;
class SpotTableCtrl;
class SpotTableViews;
class SuperSpot;
class ZoomViewPanel;
class wxChoice;
struct GuiTableState;

// OverviewChartBook: the statistics of the gels in the analysis below the
// zoom view: "Spot Table", "Bar charts", "Frequency Pie" and, while at least
// two analysis groups exist, "Scatter Plot" and "Factor Pie". It owns the
// results hub of the page's comparison; the charts are its child windows.
// The column choice of the bar charts sits in its bottom-right corner
// beside the tabs while "Bar charts" is shown.
class OverviewChartBook : public wxNotebook {
public:
    enum Page { kSpotTablePage, kBarChartsPage, kFrequencyPiePage, kScatterPlotPage, kFactorPiePage };

    OverviewChartBook(OverviewPage& page, CoreServices* core, GelComparison& comparison, SpotChangeListener* listener);
    ~OverviewChartBook() override;

    AnalysisSetList& GetAnalysisSetList() const { return *analysisSets_; }
    BarChartsWindow& GetBarCharts() const { return *barCharts_; }
    // The two group pages exist only while at least two groups do (GTK
    // destroys no notebook child that is not a page): null otherwise.
    GroupScatterPlot* GetScatterPlot() const { return scatter_; }
    PieChart* GetFactorPie() const { return factorPie_; }
    PieChart& GetFrequencyPie() const { return *frequencyPie_; }
    SpotTableCtrl& GetSpotTable() const { return *spotTable_; }
    wxChoice& GetColumnChoice() const { return *columns_; }

    void SetZoomView(ZoomViewPanel* zoomView);

    // The spot table's sort, hidden columns and reference groups and the bar
    // charts' local scaling and average view, as the window state keeps
    // them; applying one rebuilds the table and the charts (references
    // naming no group are left out, a sort gel or group outside the table
    // is brought inside by the rebuild's sort).
    void GetTableState(GuiTableState& state) const;
    void ApplyTableState(const GuiTableState& state);

    // The comparison's analysis groups from the hub, the spot table rebuilt,
    // and the bar charts rebuilt now (their page shown) or when next shown.
    void RefreshStatistics();
    void ShowSuperSpot(SuperSpot* superSpot, int reason);
    void RefreshGroupScatter();
    void ShowGroupPages(bool show);
    void UpdateFrequencyPie();
    void UpdateFactorPie();
    // Makes the hub the one whose table the spot labels read; when that
    // changes, every label is measured and drawn again.
    void MakeLabelSource();

    // At least the height of its tab row and of what each chart needs (the
    // table's and the bar charts' scroll bars): the overview's splitter
    // never gives it less.
    wxSize GetMinSize() const override;

private:
    void OnSize(wxSizeEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);
    void OnColumnChoice(wxCommandEvent& event);
    void PlaceColumnChoice();
    // The charts that follow the spot table's rows (after every rebuild).
    void UpdateTableCharts();

    OverviewPage& page_;
    CoreServices* core_;
    SpotChangeListener* listener_;
    GelComparison& comparison_;
    ZoomViewPanel* zoomView_ = nullptr;
    SpotTableCtrl* spotTable_ = nullptr;
    // The table's way to the zoom view; outlives the table.
    std::unique_ptr<SpotTableViews> tableViews_;
    BarChartsWindow* barCharts_ = nullptr;
    std::unique_ptr<AnalysisSetList> analysisSets_;
    PieChart* frequencyPie_ = nullptr;
    PieChart* factorPie_ = nullptr;
    GroupScatterPlot* scatter_ = nullptr;
    wxChoice* columns_ = nullptr;
};
