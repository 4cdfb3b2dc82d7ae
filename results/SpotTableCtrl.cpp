/*
 * Shows the superspot table in a wxGrid and turns clicks and keys into changes of the spots'
 * selection. The model belongs to the analysis set list; the grid reads it through an adapter that
 * the first UpdateGrid creates. RebuildTable refreshes the model before the grid, which then
 * matches its counts and widens its columns. A click runs through ClickCell, which changes the
 * selection, centres the gel views and tells the listener; ShowSuperSpot is the way back in. Grid
 * row 0 holds gel names, so model row i is grid row i + 1 throughout.
 */
#include "results/SpotTableCtrl.h"

#include "core/experiment/Experiment.h"
#include "core/multimatch/GelComparison.h"
#include "core/multimatch/SuperSpot.h"
#include "gui/ScreenPlacement.h"
#include "gui/WindowHelpers.h"
#include "results/ColumnChooserDialog.h"
#include "results/SpotGridTableAdapter.h"
#include "model/results/AnalysisSetList.h"
#include "model/results/SuperSpotGridTable.h"
#include "model/results/TableExport.h"
#include "viewer/SpotChangeListener.h"
#include "viewer/SpotLabelLayout.h"

#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/menu.h>

#include <algorithm>

namespace {

// A static inside the function is built on first use, so the opener can be set or read at any
// point of start-up.
SuperSpotMetadataOpener& MetadataOpener()
{
    static SuperSpotMetadataOpener opener;
    return opener;
}

}  // namespace

// Gives back the opener that was installed before, so a caller can put it back later.
SuperSpotMetadataOpener SetSuperSpotMetadataOpener(SuperSpotMetadataOpener opener)
{
    return std::exchange(MetadataOpener(), std::move(opener));
}

const SuperSpotMetadataOpener& GetSuperSpotMetadataOpener() { return MetadataOpener(); }

// No table is attached here: adapter_ stays null until the first UpdateGrid, and the sizing
// methods return early while it is.
SpotTableCtrl::SpotTableCtrl(wxWindow* parent, AnalysisSetList& analysisSets)
    : wxGrid(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxBORDER_SUNKEN, "panel"),
      analysisSets_(analysisSets)
{
    SetDefaultColSize(70, false);
    popupMenu_ = std::make_unique<wxMenu>();
    popupMenu_->Append(kSetReferenceGroups, "Set reference groups...");
    popupMenu_->Append(kChooseColumns, "Columns...", "Shown table columns");
    popupMenu_->Append(kMetadata, "Metadata...", "View and edit spot annotations in current gel image");

    // Escape is the table's own key, taken by the char hook (a key pressed in
    // the table, before the main window's menus, whose Escape deselects too
    // but leaves the grid's own selection) and by OnKeyDown (a key sent to
    // the table), rather than by an accelerator table: an accelerator would
    // take it from an open cell editor, which needs it to cancel the edit.
    Bind(wxEVT_KEY_DOWN, &SpotTableCtrl::OnKeyDown, this);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (!ClearsSelection(event)) {
            // Skipping lets every other key go on to the grid and the menus; Escape is consumed by
            // not skipping it.
            event.Skip();
            return;
        }
        wxCommandEvent command(wxEVT_MENU, kClearSelection);
        OnClearSelection(command);
    });
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, &SpotTableCtrl::OnCellLeftClick, this);
    Bind(wxEVT_GRID_LABEL_LEFT_CLICK, &SpotTableCtrl::OnCellLeftClick, this);
    // A handler that does not skip ends the event here, so a right click on a cell has no further
    // effect; the popup belongs to the labels.
    Bind(wxEVT_GRID_CELL_RIGHT_CLICK, [](wxGridEvent&) {});
    Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &SpotTableCtrl::OnCellDoubleClick, this);
    Bind(wxEVT_GRID_LABEL_RIGHT_CLICK, &SpotTableCtrl::OnLabelRightClick, this);
    Bind(wxEVT_GRID_EDITOR_SHOWN, &SpotTableCtrl::OnEditorShown, this);
    Bind(wxEVT_GRID_COL_SIZE, [this](wxGridSizeEvent& event) {
        event.Skip();
        UpdateScrollRate();
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        UpdateScrollRate();
    });
    Bind(wxEVT_MENU, &SpotTableCtrl::OnSetReferenceGroups, this, kSetReferenceGroups);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ChooseColumns(); }, kChooseColumns);
    Bind(wxEVT_MENU, &SpotTableCtrl::OnClearSelection, this, kClearSelection);
    Bind(wxEVT_MENU, &SpotTableCtrl::OnMetadata, this, kMetadata);
    // Rows come into view by scrolling, keys, the wheel and resizing: each
    // ends in a paint of the cells.
    GetGridWindow()->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
        event.Skip();
        // Put off until the paint is over, since new column widths cause another paint. That one
        // finds the same rows in measured_ and returns at once, so the two do not chase each
        // other.
        CallAfter([this] { FitColumnsToRowsInView(); });
    });
    for (const auto& type :
         {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
          wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK,
          wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &SpotTableCtrl::OnScrollWin, this);
}

SpotTableCtrl::~SpotTableCtrl() = default;

SuperSpotGridTable& SpotTableCtrl::GetTableModel() const { return analysisSets_.GetTable(); }

// A table without an experiment counts as editable.
bool SpotTableCtrl::IsReadOnly() const
{
    const Experiment* experiment = analysisSets_.Comparison().GetExperiment();
    return experiment != nullptr && experiment->IsReadOnly();
}

// The order matters: the model is refreshed and sorted first, so that the charts and then the grid
// read its new rows. highlighted_ is dropped because the rebuild follows changes to the
// superspots; until it is set again, a Shift click does nothing.
void SpotTableCtrl::RebuildTable()
{
    AnalysisSetList::SetActive(&analysisSets_);
    GetTableModel().Refresh();
    GetTableModel().ReapplySort();
    if (hooks_.updateCharts)
        hooks_.updateCharts();
    UpdateGrid();
    highlighted_ = nullptr;
    ResetAllLabelLayouts();
    ForceRefresh();
}

// The grid keeps its own counts and learns of changes by messages alone. With 15 rows shown and 12
// in the model, 3 rows are deleted from position 12; with 18 in the model, 3 are appended. Needs
// adapter_ to be set.
void SpotTableCtrl::SyncCounts()
{
    const int rows = adapter_->GetNumberRows();
    const int cols = adapter_->GetNumberCols();
    const int shownRows = GetNumberRows();
    const int shownCols = GetNumberCols();
    if (rows > shownRows) {
        wxGridTableMessage message(adapter_, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, rows - shownRows);
        ProcessTableMessage(message);
    } else if (rows < shownRows) {
        wxGridTableMessage message(adapter_, wxGRIDTABLE_NOTIFY_ROWS_DELETED, rows, shownRows - rows);
        ProcessTableMessage(message);
    }
    if (cols > shownCols) {
        wxGridTableMessage message(adapter_, wxGRIDTABLE_NOTIFY_COLS_APPENDED, cols - shownCols);
        ProcessTableMessage(message);
    } else if (cols < shownCols) {
        wxGridTableMessage message(adapter_, wxGRIDTABLE_NOTIFY_COLS_DELETED, cols, shownCols - cols);
        ProcessTableMessage(message);
    }
}

// The first call attaches the table and sets the grid's looks; later calls recount the model's
// columns and bring the grid's counts into line. Both then fit the widths, headers first, and set
// the scroll units last because these derive from the first column's width.
void SpotTableCtrl::UpdateGrid()
{
    if (adapter_ == nullptr) {
        adapter_ = new SpotGridTableAdapter(GetTableModel());
        // The true makes the grid delete the adapter, so adapter_ must not be deleted here.
        SetTable(adapter_, true, wxGridSelectCells);
        // The selection lives in the spots' flags; the grid keeps none.
        SetSelectionMode(wxGridSelectNone);
        BeginBatch();
        DisableDragRowSize();
        EnableDragColSize(true);
        DisableDragGridSize();
        SetCellHighlightPenWidth(1);
        SetCellHighlightROPenWidth(0);
        SetGridLineColour(wxColour(150, 150, 150));
        SetColLabelSize(20);
        SetDefaultRowSize(20, false);
        EndBatch();
        adapter_->SetBaseFont(GetDefaultCellFont());
    } else {
        GetTableModel().UpdateColumnCount();
        SyncCounts();
        // Here true applies the height to existing rows as well, the appended ones included.
        SetDefaultRowSize(20, true);
        AdjustScrollbars();
    }
    FitColumnsToHeaders();
    // No real span equals this value, so the next fit measures even if the same rows are in view.
    measured_ = {-1, -1, -1};
    FitColumnsToRowsInView();
    AnalysisSetList::SetActive(&analysisSets_);
    UpdateScrollRate();
}

void SpotTableCtrl::FitColumnsToRowsInView()
{
    const int columns = GetNumberCols();
    const int rows = GetNumberRows();
    // Row 0 holds the gel names, which FitColumnsToHeaders fits. While the
    // model has other rows or columns than the grid (a rebuild is on its
    // way, which measures again), a column's width set here would give the
    // grid widths for its old columns only, and spans of the model's
    // header cells would reach past them.
    if (adapter_ == nullptr || columns < 1 || rows < 2 || adapter_->GetNumberCols() != columns ||
        adapter_->GetNumberRows() != rows)
        return;
    const wxPoint origin = CalcUnscrolledPosition(wxPoint(0, 0));
    // At least one row's height, so that a window with no size yet still gives a usable last row.
    const int height = std::max(GetGridWindow()->GetClientSize().y, GetDefaultRowSize());
    // With rows 20 pixels high, an origin at y 100 and a height of 200, the span is rows 5 to 14
    // (y 100 to 299). The true clips positions outside the grid to its first or last row.
    const int first = std::max(1, YToRow(origin.y, true));
    const int last = std::max(first, YToRow(origin.y + height - 1, true));
    const std::tuple<int, int, int> span{first, last, columns};
    if (span == measured_)
        return;
    measured_ = span;
    // The cell renderers keep a few pixels from each border.
    constexpr int kPadding = 8;
    BeginBatch();
    for (int col = 0; col < columns; ++col) {
        wxString longest;
        int longestRow = first;
        for (int row = first; row <= last; ++row) {
            const wxString text = GetCellValue(row, col);
            // The text with the most characters stands for its column, so just one text per column
            // is measured in pixels. On a tie the upper row stays.
            if (text.length() > longest.length()) {
                longest = text;
                longestRow = row;
            }
        }
        if (longest.empty())
            continue;
        // Bold, as the rows of selected superspots are drawn.
        const wxFont font = GetCellFont(longestRow, col).Bold();
        int width = 0;
        int textHeight = 0;
        GetTextExtent(longest, &width, &textHeight, nullptr, nullptr, &font);
        if (width + kPadding > GetColSize(col))
            SetColSize(col, width + kPadding);
    }
    EndBatch();
}

// Labels come first, since the widths they lead to count towards the room a gel name has. Both
// passes only add width.
void SpotTableCtrl::FitColumnsToHeaders()
{
    const int columns = GetNumberCols();
    if (adapter_ == nullptr || columns < 1 || GetNumberRows() < 1)
        return;
    constexpr int kPadding = 10;
    const wxFont labelFont = GetLabelFont();
    BeginBatch();
    for (int col = 0; col < columns; ++col) {
        int width = 0;
        int height = 0;
        GetTextExtent(GetColLabelValue(col), &width, &height, nullptr, nullptr, &labelFont);
        if (width + kPadding > GetColSize(col))
            SetColSize(col, width + kPadding);
    }
    // Row 0 names each gel over the columns its cell spans.
    for (int col = 0; col < columns; ++col) {
        const wxString name = GetCellValue(0, col);
        if (name.empty())
            continue;
        int rows = 1;
        int span = 1;
        GetCellSize(0, col, &rows, &span);
        // A covered cell reports a zero or negative span, its offset to the owning cell; the clamp
        // makes that 1 and also keeps a span from running past the last column.
        span = std::clamp(span, 1, columns - col);
        const wxFont font = GetCellFont(0, col);
        int width = 0;
        int height = 0;
        GetTextExtent(name, &width, &height, nullptr, nullptr, &font);
        int shown = 0;
        for (int c = col; c < col + span; ++c)
            shown += GetColSize(c);
        const int missing = width + kPadding - shown;
        if (missing > 0) {
            // Spread over the spanned columns, the remainder on the first.
            const int each = missing / span;
            for (int c = col; c < col + span; ++c)
                SetColSize(c, GetColSize(c) + each + (c == col ? missing % span : 0));
        }
    }
    EndBatch();
}

// One vertical unit is one row, and ShowSuperSpot and OnKeyDown rely on that when they pass row
// numbers to Scroll. One horizontal unit is half the first column: 35 pixels for a width of 70.
// The lower limit of 1 keeps scrolling possible when that column or row has no size.
void SpotTableCtrl::UpdateScrollRate()
{
    if (HasCapture())
        ReleaseMouse();
    if (adapter_ == nullptr || GetNumberRows() < 1 || GetNumberCols() < 1)
        return;
    SetScrollRate(std::max(1, GetColSize(0) / 2), std::max(1, GetRowSize(0)));
}

// The model always gets the gel, but the grid is repainted only if some listed superspot is fully
// selected; the first one found is enough.
void SpotTableCtrl::SetCurrentGel(Gel* gel)
{
    SuperSpotGridTable& table = GetTableModel();
    table.SetCurrentGel(gel);
    for (int i = 0; i < table.GetRowCount(); ++i) {
        const std::optional<ComparedSuperSpot> compared = table.GetRowSuperSpot(i);
        if (compared && compared->AreAllSpotsSelected()) {
            ForceRefresh();
            return;
        }
    }
}

// The ignore flag is tested before the null check, so any one call after a click in the table uses
// it up. A code other than kSpotClicked scrolls but leaves the anchor for Shift clicks where it
// was.
void SpotTableCtrl::ShowSuperSpot(SuperSpot* superSpot, int code)
{
    AnalysisSetList::SetActive(&analysisSets_);
    if (ignoreNextShow_) {
        ignoreNextShow_ = false;
        return;
    }
    if (superSpot == nullptr) {
        highlighted_ = nullptr;
        ForceRefresh();
        return;
    }
    if (code == SpotChangeListener::kSpotClicked)
        highlighted_ = superSpot;
    const int index = GetTableModel().FindSuperSpotRow(superSpot);
    // A superspot that is not listed gives index -1 and so row 0, the top of the table. Index 4 is
    // grid row 5, which is also its scroll position.
    const int row = index >= 0 ? index + 1 : 0;
    int x = 0;
    int y = 0;
    GetViewStart(&x, &y);
    Scroll(x, row);
    AdjustScrollbars();
    ForceRefresh();
}

void SpotTableCtrl::SaveResults()
{
    // The wildcards must stay in the order of the TableExportType values, because the type is cast
    // to the filter index below.
    wxFileDialog dialog(this, "Save results in file...", "", "",
                        "Microsoft Excel HTML |*.htm|CSV (Comma delimited)|*.csv|GeneData CSV|*.gdt",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    // The type used last is offered again, so the files of that type show.
    dialog.SetFilterIndex(static_cast<int>(LastTableExportType()));
    if (dialog.ShowModal() != wxID_OK)
        return;
    const std::string chosen(dialog.GetPath().utf8_str());
    // No name: nothing to write (an extension alone would name a hidden
    // file in the working folder).
    if (chosen.empty())
        return;
    // GTK adds no extension of the chosen filter, and the writer picks the
    // form by the extension: both must agree.
    const TableExportTarget target = ResolveTableExportTarget(chosen, dialog.GetFilterIndex());
    // A type that cannot be remembered is offered as before next time.
    (void)RememberTableExportType(target.type);
    // The dialog asked about the name as typed; a name that got its
    // extension here was not asked about (the GeneData export asks itself).
    if (target.path != chosen && target.type != TableExportType::GeneData && !ConfirmFileOverwrite(target.path))
        return;
    ExportGridTable(target.path, analysisSets_);
}

// A spot column stands for its own gel and a group column for the first gel of its group. Other
// columns, and a row label (col -1), fall back to the first gel; the result is null when there are
// no gels.
Gel* SpotTableCtrl::GelOfClick(int col) const
{
    const SuperSpotGridTable& table = GetTableModel();
    GelComparison& comparison = analysisSets_.Comparison();
    if (col >= 0) {
        // Row 1 is asked about, as row 0 is the gel name row and not a superspot.
        const CellLocation cell = table.LocateCell(1, col);
        if (cell.column != nullptr && cell.column->kind == ColumnKind::Spot && cell.gel >= 0)
            return comparison.GelAt(cell.gel);
        if (cell.column != nullptr && cell.column->kind == ColumnKind::Group && cell.group >= 0)
            return comparison.GelAt(table.GetGroupFirstGel(cell.group));
    }
    return comparison.GelCount() > 0 ? comparison.GelAt(0) : nullptr;
}

// Decides in turn: the header row is ignored, a column label sorts, an open editor is closed, and
// a click on the current cell edits it. What remains changes the selection and is then reported to
// the views and the listener.
void SpotTableCtrl::ClickCell(int row, int col, bool control, bool shift)
{
    if (row == 0)
        return;
    // The corner label has both row and col at -1 and does nothing.
    if (row < 0) {
        if (col >= 0) {
            GetTableModel().SortByColumnIndex(col);
            measured_ = {-1, -1, -1};  // other rows come into view
            ForceRefresh();
        }
        return;
    }
    const bool atCursor = row == GetGridCursorRow() && col == GetGridCursorCol();
    // A click away from an open editor is used up by closing it, so the selection stays as it was.
    if (!atCursor && IsCellEditControlEnabled()) {
        DisableCellEditControl();
        return;
    }
    // The click that makes a cell current selects its superspot; the next one on the same cell
    // opens the editor. Cells that cannot be edited go on to the selection code each time.
    if (atCursor && !IsCurrentCellReadOnly() && !IsReadOnly()) {
        EnableCellEditControl();
        return;
    }
    // A row label has no column, so the cursor stays where it is.
    if (col >= 0)
        SetGridCursor(row, col);
    SuperSpotGridTable& table = GetTableModel();
    const bool plain = !control && !shift;
    int anchor = -1;
    if (shift) {
        // Without an anchor, or with one that is no longer listed, there is no range to extend,
        // and the selection is left untouched.
        if (highlighted_ == nullptr)
            return;
        anchor = table.FindSuperSpotRow(highlighted_);
        if (anchor < 0)
            return;
    }
    const int index = row - 1;
    SuperSpot* clicked = table.GetRowSuperSpotPointer(index);
    if (clicked == nullptr)
        return;
    // Only a plain click moves the anchor, so several Shift clicks in a row extend from the same
    // superspot.
    if (plain)
        highlighted_ = clicked;
    GelComparison& comparison = analysisSets_.Comparison();
    // Control keeps the other superspots as they are, while a plain or Shift click clears them
    // first. The old state is read before the change, as it decides the direction of the toggle.
    if (control) {
        const bool wasSelected = ComparedSuperSpot(*clicked, comparison).AreAllSpotsSelected();
        table.SetSuperSpotSelected(*clicked, !wasSelected);
    } else {
        table.ClearSpotSelection();
        table.SetSuperSpotSelected(*clicked, true);
    }
    if (shift) {
        // Works in both directions: with the anchor at index 6, a click on grid row 3 (index 2)
        // selects 2 to 6. With Control held too, the range also selects again what the toggle may
        // have cleared.
        for (int i = std::min(index, anchor); i <= std::max(index, anchor); ++i) {
            if (SuperSpot* superSpot = table.GetRowSuperSpotPointer(i))
                table.SetSuperSpotSelected(*superSpot, true);
        }
    }
    // Asked anew after the changes: a Control click that cleared the superspot takes the other
    // branch, which redraws but neither centres the views nor tells the listener.
    if (ComparedSuperSpot(*clicked, comparison).AreAllSpotsSelected()) {
        Gel* gel = GelOfClick(col);
        if (!shift && views_ != nullptr)
            views_->CenterViewsOn(clicked, gel);
        if (listener_ != nullptr) {
            // Set before the call, as the listener may call ShowSuperSpot from within it; that
            // echo would otherwise scroll the clicked row to the top under the mouse.
            ignoreNextShow_ = true;
            listener_->OnSpotEvent(clicked, nullptr, gel,
                                   plain ? SpotChangeListener::kSpotClicked
                                         : SpotChangeListener::kSpotClickedWithModifier);
        }
        ForceRefresh();
        Update();
        SetFocus();
    } else if (control) {
        if (views_ != nullptr)
            views_->RedrawViews();
        ForceRefresh();
    }
}

void SpotTableCtrl::OnCellLeftClick(wxGridEvent& event)
{
    ClickCell(event.GetRow(), event.GetCol(), event.ControlDown(), event.ShiftDown());
}

void SpotTableCtrl::OnEditorShown(wxGridEvent& event)
{
    // Covers the click, F2 and typing alike: no edits in a read-only
    // experiment.
    if (adapter_ == nullptr || IsReadOnly())
        event.Veto();
    else
        event.Skip();
}

// The URL opens from any cell of the superspot's row; the labels (-1) and the header row (0) are
// left out.
void SpotTableCtrl::OnCellDoubleClick(wxGridEvent& event)
{
    if (event.GetRow() < 1)
        return;
    SuperSpot* superSpot = GetTableModel().GetRowSuperSpotPointer(event.GetRow() - 1);
    if (superSpot != nullptr && !superSpot->Url().empty())
        ShellOpen(superSpot->Url());
}

// Navigation keys scroll the table and are not skipped, so the grid's own cursor movement does not
// run for them.
void SpotTableCtrl::OnKeyDown(wxKeyEvent& event)
{
    int x = 0;
    int y = 0;
    GetViewStart(&x, &y);
    int ux = 1;
    int uy = 1;
    GetScrollPixelsPerUnit(&ux, &uy);
    // Guards the divisions below against a scroll unit of 0.
    uy = std::max(1, uy);
    const int h = GetGridWindow()->GetClientSize().y;
    switch (event.GetKeyCode()) {
    // A page keeps one row in common: with 200 pixels in view and rows of 20, y goes from 20 to
    // 11, or to 29 for page down.
    case WXK_PAGEUP: Scroll(x, y - h / uy + 1); break;
    case WXK_PAGEDOWN: Scroll(x, y + h / uy - 1); break;
    // Far past the end on purpose; Scroll stops at the last position.
    case WXK_END: Scroll(0, 100000000); break;
    case WXK_HOME:
        // The first press goes to the top and keeps the columns in view; pressed again at the top,
        // it goes to the left edge.
        if (y != 0)
            Scroll(x, 0);
        else
            Scroll(0, 0);
        break;
    case WXK_LEFT: Scroll(x - 1, y); break;
    case WXK_UP: Scroll(x, y - 1); break;
    case WXK_RIGHT: Scroll(x + 1, y); break;
    case WXK_DOWN: Scroll(x, y + 1); break;
    case WXK_ESCAPE:
        if (ClearsSelection(event)) {
            wxCommandEvent command(wxEVT_MENU, kClearSelection);
            OnClearSelection(command);
            return;
        }
        event.Skip();
        return;
    default:
        // Skipped so that F2 and typing still reach the grid's editor, and then offered to the gel
        // views as well.
        event.Skip();
        if (views_ != nullptr)
            views_->ForwardKey(event);
        return;
    }
    AdjustScrollbars();
}

bool SpotTableCtrl::ClearsSelection(const wxKeyEvent& event) const
{
    // An open cell editor has Escape to itself.
    return event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE && !IsCellEditControlEnabled();
}

// Clears the spots' flags first, so that the views and the grid both redraw from the new state.
// The event is not read, which lets the key handlers pass one they made themselves.
void SpotTableCtrl::OnClearSelection(wxCommandEvent&)
{
    GetTableModel().ClearSpotSelection();
    if (views_ != nullptr)
        views_->RedrawViews();
    ClearSelection();
    ForceRefresh();
}

void SpotTableCtrl::OnLabelRightClick(wxGridEvent& event)
{
    const wxPoint at = event.GetPosition();
    // The label strip's size is taken off on the side that was clicked: y 12 on a column label 20
    // high becomes -8. The point is kept, as the two dialogs opened from the menu are placed by
    // it.
    popupPosition_ = wxPoint(at.x - (event.GetCol() < 0 ? GetRowLabelSize() : 0),
                             at.y - (event.GetRow() < 0 ? GetColLabelSize() : 0));
    popupMenu_->Enable(kSetReferenceGroups, analysisSets_.referenceGroupMode);
    if (analysisSets_.referenceGroupMode)
        popupMenu_->Enable(kMetadata, analysisSets_.Comparison().CountSelectedSuperSpots() == 1);
    PopupMenuAt(*this, *popupMenu_, popupPosition_);
}

void SpotTableCtrl::OnSetReferenceGroups(wxCommandEvent&)
{
    if (!hooks_.showReferenceGroups)
        return;
    if (hooks_.showReferenceGroups(this, analysisSets_, ClientToScreen(popupPosition_)))
        ForceRefresh();
}

// Checks the selection itself, so the command does nothing without a single selected superspot or
// an installed opener, whatever state the menu item is in.
void SpotTableCtrl::OnMetadata(wxCommandEvent&)
{
    SuperSpot* superSpot = analysisSets_.Comparison().GetSingleSelectedSuperSpot();
    if (superSpot != nullptr && GetSuperSpotMetadataOpener())
        GetSuperSpotMetadataOpener()(*superSpot, analysisSets_.Comparison().GetExperiment());
}

void SpotTableCtrl::ChooseColumns()
{
    SuperSpotGridTable& table = GetTableModel();
    ColumnChooserDialog dialog(this, "Shown columns", table);
    // The dialog's lower edge sits at the click point, and all of it on the
    // screen that holds that point.
    const wxPoint click =
        popupPosition_ + (GetParent() != nullptr ? GetParent()->ClientToScreen(GetPosition()) : wxPoint());
    const wxSize size = dialog.GetSize();
    // A click at y 600 and a dialog 250 high put its top at 350, before KeepInside shifts it to
    // fit the display.
    dialog.Move(KeepInside(DisplayAreaAt(click), size, wxPoint(click.x, click.y - size.y)));
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Each box carries its column's number as its window id. Cancel has returned above, so the
    // model changes only on OK.
    for (wxCheckBox* box : dialog.Boxes())
        table.SetColumnVisible(box->GetId(), box->GetValue());
    // The model may now have another number of columns, and UpdateGrid passes that on to the grid
    // before the repaint.
    UpdateGrid();
    ResetAllLabelLayouts();
    ForceRefresh();
}

void SpotTableCtrl::OnScrollWin(wxScrollWinEvent& event)
{
    event.Skip();
    if (event.GetEventObject() != this)
        return;
    int x = 0;
    int y = 0;
    GetViewStart(&x, &y);
    // At y 0 the gel name row is in view, and its names span several columns; a full repaint draws
    // them whole instead of only the strip that scrolled in.
    if (event.GetOrientation() == wxHORIZONTAL && y == 0)
        ForceRefresh();
    SetFocus();
}
