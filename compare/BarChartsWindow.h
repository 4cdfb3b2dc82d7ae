#pragma once

#include "viewer/OffscreenBitmap.h"

#include <memory>
#include <string>
#include <vector>

#include <wx/menu.h>
#include <wx/scrolwin.h>

class AnalysisSetList;
class BarChart;
class BarChartLayout;
class ChartZoomView;
class Gel;
class SpotChangeListener;
class SuperSpot;
struct Spot;

// BarChartsWindow: one small chart per row of the superspot table, in the
// table's row order, in a grid that scrolls by chart rows. Clicks select
// superspots in step with the spot table and the zoom view (Ctrl toggles,
// Shift selects from the anchor), the popup menu sorts the charts by a
// statistic of a group, switches local scaling and the average view, sets
// the reference groups, exports the selected charts (SVG or PNG) and
// excludes a spot from its group's statistics (in memory only).
class BarChartsWindow : public wxScrolledWindow {
public:
    static constexpr int kChartRowHeight = 265;
    static constexpr int kSortBy = 12666;
    static constexpr int kSortByAverage = 12667;
    static constexpr int kSortByFactor = 12668;
    static constexpr int kSortByCv = 12669;
    static constexpr int kSortByT = 12670;
    static constexpr int kSortByMannWhitney = 12671;
    static constexpr int kExport = 12672;
    static constexpr int kLocalScaling = 12673;
    static constexpr int kDeactivateSpot = 12674;
    static constexpr int kAverageView = 12675;
    static constexpr int kDeselectAll = 12676;
    static constexpr int kReferenceGroups = 12677;
    static constexpr int kFirstGroupItem = 12679;
    static constexpr int kLastGroupItem = 13678;

    BarChartsWindow(wxWindow* parent, int id, AnalysisSetList& list);
    ~BarChartsWindow() override;

    void SetChangeListener(SpotChangeListener* listener) { listener_ = listener; }
    void SetZoomView(ChartZoomView* zoomView) { zoomView_ = zoomView; }
    void SetLocalScaling(bool on);
    void SetAverageViewMode(bool on);
    bool GetLocalScaling() const { return localScaling_; }
    bool GetAverageViewMode() const { return averageView_; }
    void SetColumnCount(int columns);
    int GetColumnCount() const;

    // Shown as a page: the group menus when pending, else the charts.
    void UpdateCharts();
    void RebuildGroupMenus(bool refill);
    void MarkForRebuild() { groupMenusPending_ = true; }
    bool IsRebuildPending() const { return groupMenusPending_; }
    void ShowSuperSpot(SuperSpot* superSpot, int reason);
    void SetClickedGroup(Gel* gel);
    void RestoreScrollPosition();
    // 0: new layout, scroll bars and charts; 1: charts only; 2: nothing;
    // then a repaint.
    void Rebuild(int kind);

    // Exports the charts of the wholly selected rows: ".svg" as an SVG
    // document, ".png" as a picture; false for another name or a failed
    // write.
    bool ExportSelectedCharts(const wxString& fileName);

    // The picture as the window shows it (client size).
    void Render();
    // The last rendered picture as pixel words (read back on each call).
    const OffscreenBitmap& Picture();
    const std::vector<std::unique_ptr<BarChart>>& VisibleCharts() const { return charts_; }
    const BarChartLayout* Layout() const { return layout_.get(); }
    int SelectedRow() const { return selectedRow_; }
    int BarWidthSetting() const { return barWidthSetting_; }
    wxMenu& Menu() { return menu_; }
    // Prepares the popup menu as a right click on `chart` would.
    void PrepareMenu(BarChart* chart);

private:
    void BuildMenu();
    void RebuildLayout();
    void RelayoutScrollbars();
    void BuildVisibleCharts();
    void ScrollToChart(int row);
    void RememberViewStart();
    int Columns() const;
    BarChart* ChartAt(int x, int y) const;
    // The virtual point of a client point.
    wxPoint ToVirtual(const wxPoint& client) const;
    void ClearHighlights();
    void SelectRow(BarChart& chart, const wxMouseEvent& event);

    void OnPaint(wxPaintEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnSortMenu(wxCommandEvent& event);
    void OnExport(wxCommandEvent& event);
    void OnToggle(wxCommandEvent& event);
    void OnDeselectAll(wxCommandEvent& event);
    void OnDeactivateSpot(wxCommandEvent& event);
    void OnReferenceGroups(wxCommandEvent& event);

    AnalysisSetList& list_;
    std::unique_ptr<BarChartLayout> layout_;
    std::vector<std::unique_ptr<BarChart>> charts_;
    OffscreenBitmap offscreen_;
    // What the window shows: the words with the texts drawn over them.
    wxBitmap shown_;
    wxFont font_;
    int selectedRow_ = -1;
    int anchorRow_ = -1;
    wxPoint viewStart_;
    int columnCount_ = 0;
    int barWidthSetting_ = 0;
    bool localScaling_ = false;
    bool averageView_ = false;
    bool groupMenusPending_ = true;
    bool suppressShowSuperSpot_ = false;
    wxMenu menu_;
    std::vector<wxMenu*> sortMenus_;
    Spot* popupSpot_ = nullptr;
    int lastGroupItem_ = kFirstGroupItem - 1;
    SpotChangeListener* listener_ = nullptr;
    ChartZoomView* zoomView_ = nullptr;
};
