/*
 * Shows the rows of the superspot table as a scrolling grid of bar charts and handles selecting,
 * sorting, scaling and exporting them. RebuildLayout makes the shared layout, RelayoutScrollbars
 * fits the scroll range to it, and BuildVisibleCharts creates chart objects for the rows in view;
 * changes to the layout need them in that order. Render then draws these charts into a bitmap that
 * OnPaint copies to the screen. Mouse positions are turned into virtual coordinates, in which the
 * charts are placed, and clicks are passed on to the zoom view and the listener.
 */
#include "compare/BarChartsWindow.h"

#include "compare/BarChart.h"
#include "compare/BarChartLayout.h"
#include "compare/BufferedPaint.h"
#include "compare/ChartZoomView.h"
#include "compare/ReferenceGroupsDialog.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"
#include "gui/MessageBox.h"
#include "gui/WindowHelpers.h"
#include "model/results/AnalysisSetList.h"
#include "model/results/ColumnCatalogue.h"
#include "model/results/GroupStatistics.h"
#include "viewer/GelViewSet.h"
#include "viewer/SpotChangeListener.h"

#include <algorithm>
#include <cstdio>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcsvg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/utils.h>

namespace {

constexpr const char* kExportFailed = "(Enhanced) Windows Meta File export failed!";

// The table column each sort submenu sorts by, in menu order.
constexpr int kSortColumns[] = {column_id::kAverage, column_id::kRegulationFactor, column_id::kCoefficientOfVariation,
                                column_id::kTTest, column_id::kMannWhitney};

struct SortMenuText {
    int id;
    const char* text;
    const char* help;
};
// The order must match kSortColumns: the position of a submenu here becomes part of its item ids,
// and OnSortMenu uses that position to look up the column. PrepareMenu also addresses the factor
// and the two tests by their positions 1, 3 and 4.
constexpr SortMenuText kSortMenus[] = {
    {BarChartsWindow::kSortByAverage, "Avarage intensity in...", "Sort charts by the intensity below the cursor"},
    {BarChartsWindow::kSortByFactor, "Factor in...", "Sort charts by the factor below the cursor"},
    {BarChartsWindow::kSortByCv, "Coeff. of Var. in...", "Sort charts by the standard deviation below the cursor"},
    {BarChartsWindow::kSortByT, "Student-T test in...",
     "Sort charts by the Student's t value between the clicked and the reference group"},
    {BarChartsWindow::kSortByMannWhitney, "Mann-Whitney test in...",
     "Sort charts by Mann-Whitney test value between the clicked and the reference group"},
};

// A chart counts as selected when all spots of its superspot on the compared gels are selected.
// The red frame, the Ctrl toggle and the export share this test.
bool AllSelected(SuperSpot& superSpot, const GelComparison& comparison)
{
    return ComparedSuperSpot(superSpot, comparison).AreAllSpotsSelected();
}

}  // namespace

BarChartsWindow::BarChartsWindow(wxWindow* parent, int id, AnalysisSetList& list)
    : wxScrolledWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN | wxVSCROLL | wxHSCROLL | wxWANTS_CHARS,
                       "panel"),
      list_(list)
{
    // With this style wxWidgets doesn't erase the background before painting, which avoids
    // flicker; Render therefore has to fill the whole client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(*wxWHITE);
    font_ = wxFont(11, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    BuildMenu();
    // Escape sends the same command id as the menu item, so both end in OnDeselectAll.
    wxAcceleratorEntry escape(wxACCEL_NORMAL, WXK_ESCAPE, kDeselectAll);
    SetAcceleratorTable(wxAcceleratorTable(1, &escape));
    Bind(wxEVT_PAINT, &BarChartsWindow::OnPaint, this);
    Bind(wxEVT_KEY_DOWN, &BarChartsWindow::OnKey, this);
    for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_RIGHT_DOWN, wxEVT_MOTION, wxEVT_MOUSEWHEEL})
        Bind(type, &BarChartsWindow::OnMouse, this);
    Bind(wxEVT_SIZE, &BarChartsWindow::OnSize, this);
    for (const auto type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                            wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                            wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &BarChartsWindow::OnScroll, this);
    // One handler serves the items of all sort submenus; it works out the submenu and the group
    // from the id.
    Bind(wxEVT_MENU, &BarChartsWindow::OnSortMenu, this, kFirstGroupItem, kLastGroupItem);
    Bind(wxEVT_MENU, &BarChartsWindow::OnExport, this, kExport);
    Bind(wxEVT_MENU, &BarChartsWindow::OnToggle, this, kLocalScaling);
    Bind(wxEVT_MENU, &BarChartsWindow::OnToggle, this, kAverageView);
    Bind(wxEVT_MENU, &BarChartsWindow::OnDeselectAll, this, kDeselectAll);
    Bind(wxEVT_MENU, &BarChartsWindow::OnDeactivateSpot, this, kDeactivateSpot);
    Bind(wxEVT_MENU, &BarChartsWindow::OnReferenceGroups, this, kReferenceGroups);
}

BarChartsWindow::~BarChartsWindow() = default;

void BarChartsWindow::BuildMenu()
{
    menu_.Append(kReferenceGroups, "Set reference groups");
    menu_.Append(kDeactivateSpot, "Deactivate/Restore spot",
                 "Remove/Restore spot from calculating average and standard deviation");
    auto* sortBy = new wxMenu;
    for (std::size_t s = 0; s < std::size(kSortMenus); ++s) {
        auto* submenu = new wxMenu;
        sortBy->Append(kSortMenus[s].id, kSortMenus[s].text, submenu, kSortMenus[s].help);
        sortMenus_.push_back(submenu);
        if (s == 2)
            sortBy->AppendSeparator();
    }
    menu_.Append(kSortBy, "Sort by...", sortBy, "Sort charts");
    menu_.Append(kExport, "Export selected charts...", "Export selected charts to .WMF or .PS format");
    menu_.AppendCheckItem(kLocalScaling, "Local scaling", "Toggle local scaling");
    menu_.AppendCheckItem(kAverageView, "Average viewmode", "Toggle average viewmode");
    menu_.Append(kDeselectAll, "Deselect All");
}

// Changes the flag and the menu's check mark but not the charts. The caller has to run
// RebuildLayout afterwards, as OnToggle does; the same goes for SetAverageViewMode.
void BarChartsWindow::SetLocalScaling(bool on)
{
    localScaling_ = on;
    menu_.Check(kLocalScaling, on);
}

void BarChartsWindow::SetAverageViewMode(bool on)
{
    averageView_ = on;
    menu_.Check(kAverageView, on);
}

void BarChartsWindow::SetColumnCount(int columns)
{
    // Zero, and with it any negative argument, means that the column count follows from the window
    // width.
    columnCount_ = std::max(columns, 0);
    RelayoutScrollbars();
    BuildVisibleCharts();
    Refresh(false);
}

int BarChartsWindow::Columns() const
{
    // Before the first layout exists, 100 pixels stand in for the chart width. The result is at
    // least one, so callers can divide by it.
    return BarChartColumns(columnCount_, GetClientSize().x, layout_ ? layout_->Width() : 100);
}

int BarChartsWindow::GetColumnCount() const { return columnCount_; }

// ---- Layout ------------------------------------------------------------------------

void BarChartsWindow::UpdateCharts()
{
    // While the group menus are pending, the full rebuild is run, which creates the layout as
    // well; later updates just renew the charts and keep the layout with its scale.
    if (groupMenusPending_) {
        RebuildGroupMenus(true);
        groupMenusPending_ = false;
    } else {
        BuildVisibleCharts();
        Refresh(false);
    }
}

// The menus are filled again only if asked for and if the table has rows; the layout, scroll range
// and charts are renewed in either case.
void BarChartsWindow::RebuildGroupMenus(bool refill)
{
    const SuperSpotGridTable& table = list_.Table();
    if (table.GetRowCount() > 0 && refill) {
        for (wxMenu* submenu : sortMenus_) {
            // The remaining items move up after each removal, so position 0 is the next one to
            // destroy until the submenu is empty.
            while (submenu->GetMenuItemCount() > 0)
                submenu->Destroy(submenu->FindItemByPosition(0));
        }
        // One item per table group, named after it.
        const int groups = table.GetGroupCount();
        // Ids run on through all submenus. With 3 groups, the first submenu gets offsets 0 to 2,
        // the second 3 to 5, and so on, which is what OnSortMenu and PrepareMenu count on. Items
        // past kLastGroupItem are left out, as the menu handler isn't bound to them.
        int id = kFirstGroupItem;
        for (wxMenu* submenu : sortMenus_) {
            for (int g = 0; g < groups && id <= kLastGroupItem; ++g)
                submenu->Append(id++, wxString::FromUTF8(list_.GetGroupName(g)));
        }
        lastGroupItem_ = id - 1;
    }
    RebuildLayout();
    RelayoutScrollbars();
    BuildVisibleCharts();
    Refresh(false);
}

void BarChartsWindow::RebuildLayout()
{
    int flags = 0;
    if (localScaling_)
        flags |= BarChartLayout::kLocalScaling;
    if (averageView_)
        flags |= BarChartLayout::kAverageView;
    // The charts were made from the old layout, so they are dropped before it is replaced. Callers
    // must follow with BuildVisibleCharts, or the window stays empty.
    charts_.clear();
    layout_ = std::make_unique<BarChartLayout>(list_, barWidthSetting_, flags, font_);
}

void BarChartsWindow::RelayoutScrollbars()
{
    if (!layout_)
        return;
    const int columns = Columns();
    const int rows = list_.Table().GetRowCount();
    const int width = columns * (layout_->Width() + 5) + 5;
    // Rounds up so that a partly filled last line can be reached: 7 rows in 3 columns give (7 + 2)
    // / 3 = 3 lines.
    const int units = (rows + columns - 1) / columns;
    // A horizontal scroll unit is one pixel, but a vertical unit is a whole line of charts.
    // GetViewStart().y is therefore a line number throughout this class. The call puts the view
    // back to the top left, which is why the selected chart is scrolled to again.
    SetScrollbars(1, kChartRowHeight, width, std::max(units, 0), 0, 0, true);
    if (selectedRow_ >= 0)
        ScrollToChart(selectedRow_);
}

// The row is stored even if it is negative, which clears the selected row without scrolling.
void BarChartsWindow::ScrollToChart(int row)
{
    selectedRow_ = row;
    if (row < 0 || !layout_)
        return;
    const int columns = Columns();
    Scroll((row % columns) * (layout_->Width() + 5), row / columns);
    RememberViewStart();
}

// Keeps the position that RestoreScrollPosition later returns to.
void BarChartsWindow::RememberViewStart() { viewStart_ = GetViewStart(); }

void BarChartsWindow::BuildVisibleCharts()
{
    charts_.clear();
    if (!layout_)
        return;
    const SuperSpotGridTable& table = list_.Table();
    const int rows = table.GetRowCount();
    const int columns = Columns();
    const int firstRow = GetViewStart().y;
    const int from = firstRow * columns;
    const int to = std::min(rows, columns * (GetClientSize().y / kChartRowHeight + firstRow + 1));
    for (int r = from; r < to; ++r) {
        SuperSpot* superSpot = table.GetRowSuperSpotPointer(r);
        if (superSpot == nullptr)
            continue;
        // The place follows from the row number and not from the number of charts built, so a row
        // without a superspot leaves its cell empty.
        const int x = (r % columns) * (layout_->Width() + 5) + 5;
        const int y = (r / columns) * kChartRowHeight + 5;
        charts_.push_back(std::make_unique<BarChart>(*layout_, list_, r, *superSpot, x, y));
    }
}

// Kind 0 renews everything from the layout on, kind 1 the visible charts, and kind 2 just
// repaints. Other values do nothing.
void BarChartsWindow::Rebuild(int kind)
{
    switch (kind) {
    case 0:
        RebuildLayout();
        RelayoutScrollbars();
        BuildVisibleCharts();
        break;
    case 1: BuildVisibleCharts(); break;
    case 2: break;
    default: return;
    }
    Refresh(false);
}

void BarChartsWindow::RestoreScrollPosition()
{
    Scroll(viewStart_.x, viewStart_.y);
    BuildVisibleCharts();
    Refresh(false);
}

void BarChartsWindow::ShowSuperSpot(SuperSpot* superSpot, int)
{
    // SelectRow sets this flag before it tells the listener about a click. The call that comes
    // back for the same click is swallowed once, so the chart the user has just clicked doesn't
    // scroll away.
    if (suppressShowSuperSpot_) {
        suppressShowSuperSpot_ = false;
        return;
    }
    if (superSpot != nullptr) {
        ScrollToChart(list_.Table().FindSuperSpotRow(superSpot));
        BuildVisibleCharts();
    } else {
        selectedRow_ = -1;
    }
    Refresh(false);
}

void BarChartsWindow::SetClickedGroup(Gel* gel)
{
    if (groupMenusPending_ || averageView_ || charts_.empty())
        return;
    const std::vector<Gel*>& gels = list_.Comparison().Gels();
    const auto at = std::find(gels.begin(), gels.end(), gel);
    // A gel that isn't among the compared ones gives -1, which removes the highlight from the
    // selected charts in view.
    const int index = at == gels.end() ? -1 : static_cast<int>(at - gels.begin());
    bool any = false;
    for (const auto& chart : charts_) {
        if (AllSelected(chart->GetSuperSpot(), list_.Comparison())) {
            chart->SetHighlightedGel(index);
            any = true;
        }
    }
    if (any)
        Refresh(false);
}

// ---- Painting ----------------------------------------------------------------------

void BarChartsWindow::Render()
{
    const wxSize client = GetClientSize();
    if (client.x <= 0 || client.y <= 0)
        return;
    // The bitmap is reused until the client size changes. The returns further down leave a blank
    // white picture, not the previous one.
    if (!shown_.IsOk() || shown_.GetWidth() != client.x || shown_.GetHeight() != client.y)
        shown_.Create(client.x, client.y, 24);
    wxMemoryDC dc(shown_);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    if (!layout_ || list_.Comparison().GetSuperSpotCount() == 0)
        return;
    dc.SetFont(font_);
    // Charts hold virtual positions, so the virtual point at the window's top left is subtracted
    // to get client positions.
    const wxPoint origin = ToVirtual(wxPoint(0, 0));
    for (const auto& chart : charts_) {
        const int x = chart->X() - origin.x;
        const int y = chart->Y() - origin.y;
        chart->Draw(dc, x, y);
        if (AllSelected(chart->GetSuperSpot(), list_.Comparison())) {
            dc.SetPen(*wxRED_PEN);
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            // Two nested outlines make a frame two pixels thick just outside the chart, which fits
            // into the 5-pixel gap between charts.
            dc.DrawRectangle(x - 2, y - 2, chart->Width() + 4, BarChartGeometry::kChartHeight + 4);
            dc.DrawRectangle(x - 1, y - 1, chart->Width() + 2, BarChartGeometry::kChartHeight + 2);
        }
    }
}

// Reads back what the last Render left in shown_; it doesn't draw the charts anew.
const OffscreenBitmap& BarChartsWindow::Picture()
{
    ReadPictureWords(shown_, offscreen_);
    return offscreen_;
}

void BarChartsWindow::OnPaint(wxPaintEvent&)
{
    // The paint dc has to be created even if there is nothing to draw, as wxWidgets requires it in
    // a paint handler. Render's own memory dc is gone when it returns, so shown_ is free to be
    // drawn here.
    wxPaintDC dc(this);
    Render();
    if (shown_.IsOk())
        dc.DrawBitmap(shown_, 0, 0);
}

// ---- Mouse and keys ----------------------------------------------------------------

wxPoint BarChartsWindow::ToVirtual(const wxPoint& client) const
{
    const wxPoint start = GetViewStart();
    // The scroll position is in pixels across but in chart lines down, so y alone is multiplied:
    // with the view at (40, 2), client point (10, 20) becomes x 50 and y 20 plus two line heights.
    return {client.x + start.x, client.y + start.y * kChartRowHeight};
}

// Searches the charts built for the current view. The pointer is owned by charts_ and becomes
// invalid as soon as BuildVisibleCharts runs.
BarChart* BarChartsWindow::ChartAt(int x, int y) const
{
    for (const auto& chart : charts_) {
        if (chart->Contains(x, y))
            return chart.get();
    }
    return nullptr;
}

// Also undoes the hover text: OnMouse replaces rightText with the intensity under the pointer and
// keeps the former text in savedRightText.
void BarChartsWindow::ClearHighlights()
{
    for (const auto& chart : charts_) {
        chart->SetHighlightedGel(-1);
        chart->rightText = chart->savedRightText;
    }
}

void BarChartsWindow::SelectRow(BarChart& chart, const wxMouseEvent& event)
{
    SuperSpotGridTable& table = list_.GetTable();
    const int row = chart.Row();
    SuperSpot& superSpot = chart.GetSuperSpot();
    selectedRow_ = row;
    // Ctrl toggles this chart and keeps the others; any other click starts from an empty
    // selection. With Shift, the rows from the anchor to the clicked one are then added, so anchor
    // 3 and a Shift click on row 6 select rows 3 to 6.
    if (event.ControlDown()) {
        table.SetSuperSpotSelected(superSpot, !AllSelected(superSpot, list_.Comparison()));
    } else {
        table.ClearSpotSelection();
        table.SetSuperSpotSelected(superSpot, true);
    }
    if (event.ShiftDown() && anchorRow_ >= 0) {
        for (int r = std::min(anchorRow_, row); r <= std::max(anchorRow_, row); ++r) {
            if (SuperSpot* other = table.GetRowSuperSpotPointer(r))
                table.SetSuperSpotSelected(*other, true);
        }
    }
    // The anchor moves with plain clicks alone, so several Shift clicks in a row all measure from
    // the same chart.
    if (!event.ShiftDown() && !event.ControlDown())
        anchorRow_ = row;
    Refresh(false);

    // The gel is the one highlighted by the last mouse movement, not worked out from the click.
    // Without a highlight, gel and spot are null and the zoom view and listener get the superspot
    // alone.
    const int gelIndex = chart.HighlightedGel();
    Gel* gel = gelIndex >= 0 ? list_.Comparison().GelAt(gelIndex) : nullptr;
    Spot* spot = gel != nullptr ? superSpot.GetSpotOnGel(gel) : nullptr;
    if (zoomView_ != nullptr) {
        if (gel != nullptr && spot != nullptr)
            zoomView_->ActivateComponent(gel);
        zoomView_->CenterViewsOn(&superSpot, gel);
    }
    if (listener_ != nullptr) {
        // Must be set before the call, since the listener may call ShowSuperSpot while it is still
        // running.
        suppressShowSuperSpot_ = true;
        const int reason = event.ShiftDown() || event.ControlDown() ? SpotChangeListener::kSpotClickedWithModifier
                                                                    : SpotChangeListener::kSpotClicked;
        listener_->OnSpotEvent(&superSpot, spot, gel, reason);
    }
}

void BarChartsWindow::OnMouse(wxMouseEvent& event)
{
    // The wheel is left to the default handling of wxWidgets, which does the scrolling.
    if (event.GetEventType() == wxEVT_MOUSEWHEEL) {
        event.Skip();
        return;
    }
    const wxPoint at = ToVirtual(event.GetPosition());
    BarChart* chart = ChartAt(at.x, at.y);
    if (chart == nullptr)
        return;
    if (event.Moving()) {
        if (averageView_ || !layout_)
            return;
        const int gel = layout_->Geometry().HitGel(at.x - chart->X(), at.y - chart->Y());
        // Most movements stay on the same bar; leaving here saves a repaint for each of them.
        if (gel == chart->HighlightedGel())
            return;
        ClearHighlights();
        chart->SetHighlightedGel(gel);
        Gel* gelObject = gel >= 0 ? list_.Comparison().GelAt(gel) : nullptr;
        if (const Spot* spot = gelObject != nullptr ? chart->GetSuperSpot().GetSpotOnGel(gelObject) : nullptr) {
            chart->savedRightText = chart->rightText;
            chart->rightText = wxString::Format("%.3f", spot->GetNormalizedIntensity());
        }
        Refresh(false);
        // The zoom view follows the pointer just for selected charts, so passing over other charts
        // doesn't change its active gel.
        if (gelObject != nullptr && zoomView_ != nullptr && AllSelected(chart->GetSuperSpot(), list_.Comparison()))
            zoomView_->ActivateComponent(gelObject);
        return;
    }
    if (event.LeftDown()) {
        SetFocus();
        SelectRow(*chart, event);
        return;
    }
    if (event.RightDown()) {
        PrepareMenu(chart);
        PopupMenuAt(*this, menu_, event.GetPosition());
    }
}

// Sets the enabled state of the menu items from the current table, so it has to run before each
// popup.
void BarChartsWindow::PrepareMenu(BarChart* chart)
{
    const SuperSpotGridTable& table = list_.Table();
    const bool tests = table.HasGroupStatistics();
    menu_.Enable(kSortByT, tests);
    menu_.Enable(kSortByMannWhitney, tests);
    const int groups = table.GetGroupCount();
    // The factor and the two tests need a reference other than the group.
    for (const std::size_t s : {std::size_t{1}, std::size_t{3}, std::size_t{4}}) {
        for (int g = 0; g < groups; ++g) {
            // The same numbering as in RebuildGroupMenus: with 3 groups, group 1 of submenu 3 has
            // offset 3 * 3 + 1 = 10. FindItem gives null for an id that was never added, and such
            // ids are passed over.
            const int id = kFirstGroupItem + static_cast<int>(s) * groups + g;
            if (sortMenus_[s]->FindItem(id) != nullptr)
                sortMenus_[s]->Enable(id, table.GetReferenceGroup(g) != g);
        }
    }
    // The spot is remembered here because the later menu command carries no chart or position;
    // OnDeactivateSpot acts on this pointer.
    popupSpot_ = nullptr;
    if (chart != nullptr && chart->HighlightedGel() >= 0) {
        if (Gel* gel = list_.Comparison().GelAt(chart->HighlightedGel()))
            popupSpot_ = chart->GetSuperSpot().GetSpotOnGel(gel);
    }
    menu_.Enable(kDeactivateSpot, popupSpot_ != nullptr);
    bool anySelected = false;
    for (int r = 0; r < table.GetRowCount() && !anySelected; ++r) {
        if (SuperSpot* superSpot = table.GetRowSuperSpotPointer(r))
            anySelected = AllSelected(*superSpot, list_.Comparison());
    }
    menu_.Enable(kExport, anySelected);
}

void BarChartsWindow::OnKey(wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    const int rows = list_.Table().GetRowCount();
    // The last line that can be scrolled to: 7 rows in 3 columns give 3 - 1 = 2, and an empty
    // table gives 0 instead of -1.
    const int lastUnit = std::max((rows + Columns() - 1) / Columns() - 1, 0);
    const wxPoint start = GetViewStart();
    switch (code) {
    case '+':
    case WXK_NUMPAD_ADD:
        barWidthSetting_ += 5;
        Rebuild(0);
        return;
    case '-':
    case WXK_NUMPAD_SUBTRACT:
        // If this makes a bar narrower than its minimum, the new layout adds the 5 back to the
        // setting, so repeated presses don't push it ever lower.
        barWidthSetting_ -= 5;
        Rebuild(0);
        return;
    case WXK_PAGEUP:
    case WXK_UP: Scroll(start.x, std::max(start.y - 1, 0)); break;
    case WXK_PAGEDOWN:
    case WXK_DOWN: Scroll(start.x, std::min(start.y + 1, lastUnit)); break;
    case WXK_END: Scroll(start.x, lastUnit); break;
    case WXK_HOME: Scroll(start.x, 0); break;
    case WXK_LEFT:
    case WXK_RIGHT: event.Skip(); return;
    default:
        if (zoomView_ != nullptr)
            zoomView_->ForwardKey(event);
        else
            event.Skip();
        return;
    }
    // Reached by the scrolling keys alone, as the other cases return. The charts must be rebuilt
    // because those for the new position don't exist yet.
    Rebuild(1);
    RememberViewStart();
}

void BarChartsWindow::OnScroll(wxScrollWinEvent& event)
{
    event.Skip();
    // The window has not scrolled yet when this handler runs. The work is put off until the
    // skipped event has been handled, so that GetViewStart gives the new position. Sideways
    // scrolling needs no new charts, since whole lines are built.
    CallAfter([this, vertical = event.GetOrientation() == wxVERTICAL] {
        RememberViewStart();
        if (vertical) {
            BuildVisibleCharts();
            Refresh(false);
        }
    });
}

void BarChartsWindow::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // The client height decides how many lines of charts exist, and its width decides the column
    // count if none was chosen.
    BuildVisibleCharts();
    if (layout_)
        RelayoutScrollbars();
    Refresh(false);
}

// ---- Commands ----------------------------------------------------------------------

void BarChartsWindow::OnSortMenu(wxCommandEvent& event)
{
    SuperSpotGridTable& table = list_.GetTable();
    const int groups = table.GetGroupCount();
    if (groups <= 0)
        return;
    const int k = event.GetId() - kFirstGroupItem;
    // Undoes the numbering of the menu items: with 3 groups, offset 7 is submenu 2, the
    // coefficient of variation, and group 7 % 3 = 1.
    const int menu = k / groups;
    if (menu < 0 || menu >= static_cast<int>(std::size(kSortColumns)))
        return;
    // Sorting changes the row numbers, so the selected chart is held by its superspot and looked
    // up again afterwards; ScrollToChart then stores its new row.
    SuperSpot* selected = selectedRow_ >= 0 ? table.GetRowSuperSpotPointer(selectedRow_) : nullptr;
    table.SortRows(table.FindColumn(kSortColumns[menu]), k % groups, -1, 0);
    if (selected != nullptr)
        ScrollToChart(table.FindSuperSpotRow(selected));
    BuildVisibleCharts();
    Refresh(false);
}

void BarChartsWindow::OnToggle(wxCommandEvent& event)
{
    wxBusyCursor busy;
    if (event.GetId() == kLocalScaling) {
        SetLocalScaling(!localScaling_);
        // The scaling flag has no part in the geometry, so the scroll range is left as it is.
        RebuildLayout();
        BuildVisibleCharts();
        Refresh(false);
        return;
    }
    // The view keeps its place in pixels across the change of row height.
    const int pixelRow = GetViewStart().y * kChartRowHeight;
    SetAverageViewMode(!averageView_);
    RebuildLayout();
    RelayoutScrollbars();
    // RelayoutScrollbars has moved the view to the top or to the selected chart, so the earlier
    // line is set again. Sideways the view returns to the left edge, as the chart width may have
    // changed.
    Scroll(0, pixelRow / kChartRowHeight);
    BuildVisibleCharts();
    Refresh(false);
}

void BarChartsWindow::OnDeselectAll(wxCommandEvent&)
{
    selectedRow_ = -1;
    list_.GetTable().ClearSpotSelection();
    if (zoomView_ != nullptr)
        zoomView_->GetViewSet().RedrawAll();
    Refresh(false);
}

// Flipping the flag lets the same command leave the spot out and take it back in. The visible
// charts are made anew, while the layout and its scale are kept.
void BarChartsWindow::OnDeactivateSpot(wxCommandEvent&)
{
    if (popupSpot_ == nullptr)
        return;
    // Only the statistics leave the spot out; it stays active and shown,
    // and nothing is stored.
    popupSpot_->flags ^= results::kExcludedFromStatistics;
    BuildVisibleCharts();
    Refresh(false);
    if (zoomView_ != nullptr)
        zoomView_->GetViewSet().RedrawAll();
}

void BarChartsWindow::OnReferenceGroups(wxCommandEvent&)
{
    ReferenceGroupsDialog dialog(this, list_);
    if (dialog.ShowModal() == wxID_OK) {
        BuildVisibleCharts();
        Refresh(false);
    }
}

void BarChartsWindow::OnExport(wxCommandEvent&)
{
    wxFileDialog dialog(this, "Export chart as...", "", "Selection.svg",
                        "SVG file (*.svg)|*.svg|PNG file (*.png)|*.png", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxBusyCursor busy;
    if (!ExportSelectedCharts(dialog.GetPath()))
        ShowMessageBox(kExportFailed, kProductName, wxOK | wxCENTRE, this);
}

// Exports the selected charts of the whole table, including those scrolled out of view, packed
// without gaps in the window's column count. It returns false for an unknown extension, a folder
// that can't be written to, an empty selection or a failed save, and OnExport shows one message
// for all of these.
bool BarChartsWindow::ExportSelectedCharts(const wxString& fileName)
{
    const wxString extension = wxFileName(fileName).GetExt().Lower();
    if ((extension != "svg" && extension != "png") || !layout_)
        return false;
    const wxFileName target(fileName);
    // A bare file name has no path, so the current folder is tested instead.
    if (!wxFileName::IsDirWritable(target.GetPath().empty() ? wxString(".") : target.GetPath()))
        return false;
    wxBusyCursor busy;
    const SuperSpotGridTable& table = list_.Table();
    const int columns = Columns();
    std::vector<std::unique_ptr<BarChart>> charts;
    int width = 0;
    int height = 0;
    for (int r = 0; r < table.GetRowCount(); ++r) {
        SuperSpot* superSpot = table.GetRowSuperSpotPointer(r);
        if (superSpot == nullptr || !AllSelected(*superSpot, list_.Comparison()))
            continue;
        // Counts the exported charts, not table rows. With 4 selected charts in 3 columns, the
        // fourth starts the second line, and the maximum keeps the picture 3 charts wide.
        const int k = static_cast<int>(charts.size());
        const int x = (k % columns) * (layout_->Width() + 5) + 5;
        const int y = (k / columns) * kChartRowHeight + 5;
        charts.push_back(std::make_unique<BarChart>(*layout_, list_, r, *superSpot, x, y));
        width = std::max(width, x + layout_->Width() + 5);
        height = std::max(height, y + BarChartGeometry::kChartHeight + 5);
    }
    if (charts.empty())
        return false;
    wxBitmap picture(width, height, 24);
    {
        // The block ends the dc's hold on the bitmap before the picture is converted or drawn
        // elsewhere.
        wxMemoryDC dc(picture);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetFont(font_);
        for (const auto& chart : charts)
            chart->Draw(dc, chart->X(), chart->Y());
    }
    if (extension == "png")
        return picture.ConvertToImage().SaveFile(fileName, wxBITMAP_TYPE_PNG);
    {
        // The SVG is drawn from the finished bitmap, not from separate shapes. Its dc completes
        // the file when it is destroyed, so the block must end before the file size is checked.
        wxSVGFileDC svg(fileName, width, height, 72.0, "Selection");
        if (!svg.IsOk())
            return false;
        svg.DrawBitmap(picture, 0, 0);
    }
    return wxFileName::FileExists(fileName) && wxFileName::GetSize(fileName) > 0;
}
