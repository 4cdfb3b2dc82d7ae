/*
 * Draws a grid of gel pairs and turns mouse input on it into matches, menus and new cell sizes.
 * Each paint rebuilds the gel lists and the geometry from the experiment, places the scroll bars
 * and then draws; the mouse handler works on what the last paint left. Handlers therefore change
 * only a few fields, such as the chosen group, a fixed cell size or the highlight, and ask for a
 * repaint. Columns and rows count from 1 here, since 0 is the header.
 */
#include "compare/MatchMatrixCanvas.h"

#include "compare/MatchMatrixFrame.h"
#include "core/base/ConfigStore.h"
#include "core/experiment/Core.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentView.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/gel/GelImageSource.h"
#include "core/match/MatchMatrix.h"
#include "core/match/PairMatch.h"
#include "core/operation/OperationManager.h"
#include "gui/StatusDialogScope.h"
#include "gui/WindowHelpers.h"
#include "viewer/ScratchBitmaps.h"

#include <algorithm>
#include <utility>

#include <wx/dcbuffer.h>
#include <wx/menu.h>
#include <wx/scrolbar.h>
#include <wx/settings.h>
#include <wx/utils.h>

namespace {

constexpr int kMargin = MatchMatrixGeometry::kMargin;
constexpr int kStrip = MatchMatrixGeometry::kStrip;

wxColour ToColour(const RgbColour& c)
{
    return wxColour(c.red, c.green, c.blue);
}

// One presenter serves all canvases; as a local static it is built at the first call. Left empty,
// it means the modal popup.
MatchMatrixCanvas::MenuPresenter& Presenter()
{
    static MatchMatrixCanvas::MenuPresenter presenter;
    return presenter;
}

}  // namespace

// Hands back the presenter that was set before, so that a caller can put it back when done.
MatchMatrixCanvas::MenuPresenter MatchMatrixCanvas::SetMenuPresenter(MenuPresenter presenter)
{
    return std::exchange(Presenter(), std::move(presenter));
}

// popupKind_ must be set before this call, because both ways read it. The modal menu reports its
// choice as a wxEVT_MENU event, which ends in OnMenu; a presenter returns the id, which is run
// right here.
void MatchMatrixCanvas::Popup(wxMenu& menu, const wxPoint& at)
{
    if (!Presenter()) {
        PopupMenuAt(*this, menu, at);
        return;
    }
    const int id = Presenter()(*this, menu, at);
    if (id != wxID_NONE)
        RunPopupChoice(popupKind_, id);
}

MatchMatrixCanvas::MatchMatrixCanvas(wxWindow* panel, Experiment& experiment, MatchMatrixFrame* frame)
    : wxWindow(panel, wxID_ANY, wxDefaultPosition, wxSize(100, 100), wxFULL_REPAINT_ON_RESIZE, "panel"),
      experiment_(experiment), frame_(frame)
{
    // wxAutoBufferedPaintDC requires this style: the background is left to the paint handler,
    // which clears it itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &MatchMatrixCanvas::OnPaint, this);
    for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_RIGHT_UP, wxEVT_MOTION, wxEVT_LEAVE_WINDOW})
        Bind(type, &MatchMatrixCanvas::OnMouse, this);
    Bind(wxEVT_MENU, &MatchMatrixCanvas::OnMenu, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &MatchMatrixCanvas::OnCaptureLost, this);
}

// The bar thicknesses are read once, here, and reused by RebuildGrid and LayoutScrollBars, so both
// bars must already have their size.
void MatchMatrixCanvas::SetScrollBars(wxScrollBar* horizontal, wxScrollBar* vertical)
{
    horizontal_ = horizontal;
    vertical_ = vertical;
    barWidth_ = vertical->GetSize().x;
    barHeight_ = horizontal->GetSize().y;
}

void MatchMatrixCanvas::RebuildGrid()
{
    columnGels_.clear();
    rowGels_.clear();
    // Cleared before the early return, so an experiment without gels leaves an empty grid and not
    // the pointers of the last one.
    geometry_.columns = geometry_.rows = 0;
    if (experiment_.GetGelCount() == 0)
        return;
    // A group that cannot be loaded shows no gels; the manager has reported why.
    static_cast<void>(experiment_.EnsureGroupsLoaded());
    // The chosen group is a number from 1, with 0 for the whole experiment. If group 3 was chosen
    // and two are left, the axis goes back to the whole experiment.
    const int groupCount = experiment_.GetCount();
    if (columnGroup_ > groupCount)
        columnGroup_ = 0;
    if (rowGroup_ > groupCount)
        rowGroup_ = 0;
    const bool compact = GetConfigStore().ReadBool("MatchMatrixMode", true);
    std::vector<MatrixAxisGroup> groups;
    for (int g = 0; g < groupCount; ++g) {
        GelGroup* group = experiment_.Item(g);
        MatrixAxisGroup axis;
        for (int i = 0; i < group->GetCount(); ++i)
            axis.gels.push_back(group->Item(i));
        axis.averageToCome = group->GetGelCount(true) > group->GetGelCount();
        groups.push_back(std::move(axis));
    }
    // Entries of the resulting lists may be null; the drawing and mouse code below checks for
    // that.
    columnGels_ = LayOutMatrixAxis(groups, columnGroup_, compact);
    rowGels_ = LayOutMatrixAxis(groups, rowGroup_, compact);
    geometry_.columns = static_cast<int>(columnGels_.size());
    geometry_.rows = static_cast<int>(rowGels_.size());

    // The parent's size counts, not the canvas's own: LayoutScrollBars shrinks the canvas when a
    // bar is shown, and a fit to that size would depend on its own result.
    const wxSize panel = GetParent()->GetClientSize();
    // Only a drag fixes a cell size. A fit clamped to the smallest size
    // stays a fit: GTK paints a page while it is still a few pixels wide
    // (hidden, being re-parented), and a size fixed then would stay tiny
    // when the page gets its real size.
    bool clamped = false;
    if (!widthFixed_)
        geometry_.cellWidth = FittedCellSize(panel.x, geometry_.columns, clamped);
    if (!heightFixed_)
        geometry_.cellHeight = FittedCellSize(panel.y, geometry_.rows, clamped);
    if (horizontal_ != nullptr && vertical_ != nullptr) {
        const int cw = geometry_.cellWidth, ch = geometry_.cellHeight;
        // The thumb stands for the width left to the cells. With a panel of 400, a bar of 16 and
        // ten cells of 50 it is 400 - 16 - 50 - 9 = 325 in a range of 500. The lower limit of 1
        // covers panels narrower than the header.
        horizontal_->SetScrollbar(horizontal_->GetThumbPosition(), std::max(panel.x - barWidth_ - cw - 9, 1),
                                  cw * geometry_.columns, cw, false);
        vertical_->SetScrollbar(vertical_->GetThumbPosition(), std::max(panel.y - barHeight_ - ch - 9, 1),
                                ch * geometry_.rows, ch, false);
        // Read back after the update, since a bar can limit the old position to its new range.
        geometry_.scrollX = horizontal_->GetThumbPosition();
        geometry_.scrollY = vertical_->GetThumbPosition();
    }
}

// Needs the thumb sizes and ranges that RebuildGrid has just set. The bar thickness taken off
// there is added again: a thumb of 325 and a bar of 16 make 341, so a range of 500 shows the bar
// and one of 300 hides it.
void MatchMatrixCanvas::LayoutScrollBars()
{
    if (horizontal_ == nullptr || vertical_ == nullptr)
        return;
    wxSize size = GetParent()->GetClientSize();
    const int cw = geometry_.cellWidth, ch = geometry_.cellHeight;
    const bool showHorizontal = horizontal_->GetThumbSize() + barWidth_ < horizontal_->GetRange();
    if (showHorizontal)
        size.y -= barHeight_;
    const bool showVertical = vertical_->GetThumbSize() + barHeight_ < vertical_->GetRange();
    if (showVertical)
        size.x -= barWidth_;
    horizontal_->Show(showHorizontal);
    vertical_->Show(showVertical);
    const wxRect canvas(0, 0, std::max(size.x, 1), std::max(size.y, 1));
    // This runs inside every paint that has gels, so the canvas is resized only on a real change;
    // a resize brings another full repaint.
    if (GetRect() != canvas)
        SetSize(canvas);
    // The bar starts beside the row headers, which do not scroll, and ends at the canvas's right
    // edge.
    if (showHorizontal)
        horizontal_->SetSize(kMargin + cw - 3, size.y, std::max(size.x - (kMargin + cw) + 3, 1), barHeight_);
    if (showVertical)
        vertical_->SetSize(size.x, kMargin + ch - 3, barWidth_, std::max(size.y - (kMargin + ch) + 3, 1));
}

void MatchMatrixCanvas::ScrollContents()
{
    if (horizontal_ == nullptr || vertical_ == nullptr)
        return;
    // Cairo cannot scroll part of a window: the grid is painted again,
    // which costs a few milliseconds even for thousands of cells.
    geometry_.scrollX = horizontal_->GetThumbPosition();
    geometry_.scrollY = vertical_->GetThumbPosition();
    Refresh(false);
}

// One pixel smaller than the cell both ways, which leaves a line free at its right and lower edge.
wxRect MatchMatrixCanvas::CellRect(int column, int row) const
{
    return {geometry_.CellLeft(column), geometry_.CellTop(row), geometry_.cellWidth - 1, geometry_.cellHeight - 1};
}

wxPoint MatchMatrixCanvas::CellCentre(int column, int row) const
{
    const wxRect rect = CellRect(column, row);
    return {rect.x + rect.width / 2, rect.y + rect.height / 2};
}

// Column 1 is columnGels_[0]. The header, numbers out of range and null entries all give null, so
// callers can pass any hit-test result and need one check.
Gel* MatchMatrixCanvas::ColumnGelAt(int column) const
{
    return column >= 1 && column <= static_cast<int>(columnGels_.size())
               ? columnGels_[static_cast<std::size_t>(column) - 1]
               : nullptr;
}

Gel* MatchMatrixCanvas::RowGelAt(int row) const
{
    return row >= 1 && row <= static_cast<int>(rowGels_.size()) ? rowGels_[static_cast<std::size_t>(row) - 1]
                                                                  : nullptr;
}

// The background colour has two sources: no match for the pair, or a match for which
// MatchCellColour returns no colour.
wxColour MatchMatrixCanvas::GetCellColour(Gel* column, Gel* row)
{
    MatchMatrix& matrix = experiment_.GetMatchMatrix();
    PairMatch* match = matrix.FindMatch(column, row);
    const std::optional<RgbColour> colour =
        match == nullptr ? std::nullopt
                         : MatchCellColour(true, match->PrimaryCount(), match->SecondaryCount(), match->HandCount(),
                                           matrix.GetMaxVectorCount());
    return colour ? ToColour(*colour) : GetBackgroundColour();
}

// The text is indented by its own height and centred vertically: 16 pixels high in a cell of 40,
// it starts 16 from the left and 12 from the top. The clip cuts off names too long for the cell.
void MatchMatrixCanvas::DrawCellText(wxDC& dc, const wxRect& rect, const wxString& text)
{
    const wxSize extent = dc.GetTextExtent(text);
    wxDCClipper clip(dc, rect);
    dc.DrawText(text, rect.x + extent.y, rect.y + (rect.height - extent.y) / 2);
}

void MatchMatrixCanvas::DrawHeader(wxDC& dc, const wxRect& rect, Gel* gel)
{
    if (gel == nullptr)
        return;
    GelThumbnailSource source(*gel);
    // At the gel's own aspect ratio: a stretched thumbnail shows spots that
    // are not the gel's.
    const MatrixRect fitted =
        FitThumbnail({rect.x, rect.y, rect.width, rect.height}, source.GetWidth(), source.GetHeight());
    // A header too small for a thumbnail still gets its name, drawn afterwards so that it lies
    // over the image.
    if (fitted.width > 0 && fitted.height > 0)
        BlitThroughScratchBitmap(dc, source, fitted.x, fitted.y, fitted.width, fitted.height, 0, 0, -1, -1, true);
    dc.SetTextForeground(*wxBLUE);
    DrawCellText(dc, rect, wxString::FromUTF8(gel->GetName()));
    // The colour stays set in the device context, and the names on the diagonal and the highlight
    // hint are drawn without setting their own.
    dc.SetTextForeground(*wxBLACK);
}

// A matched pair gets a border in its own colour, or in blue while the frame shows that pair.
// Without a match there is no border, and without a frame no blue one.
void MatchMatrixCanvas::DrawCell(wxDC& dc, const wxRect& rect, Gel* column, Gel* row)
{
    const wxColour colour = GetCellColour(column, row);
    const wxRect inner(rect.x + 2, rect.y + 2, rect.width - 3, rect.height - 3);
    dc.SetBrush(wxBrush(colour));
    if (experiment_.GetMatchMatrix().FindMatch(column, row) != nullptr) {
        const bool shown = frame_ != nullptr && frame_->IsShownPair(column, row);
        dc.SetPen(wxPen(shown ? *wxBLUE : colour, 2));
    } else {
        dc.SetPen(*wxTRANSPARENT_PEN);
    }
    dc.DrawRectangle(inner);
}

void MatchMatrixCanvas::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Paint(dc);
}

void MatchMatrixCanvas::Paint(wxDC& dc)
{
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    // A drag lives only as long as the mouse capture; if that is gone, the drag line must not be
    // drawn any more.
    dragging_ = dragging_ && HasCapture();
    RebuildGrid();
    if (columnGels_.empty() && rowGels_.empty())
        return;
    // The order matters: the bars need the ranges from RebuildGrid, and the client size is read
    // only afterwards because this call may resize the canvas.
    LayoutScrollBars();
    const wxSize client = GetClientSize();
    const int cw = geometry_.cellWidth, ch = geometry_.cellHeight;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);

    // The separators between headers and cells, and the corner.
    const wxColour lines[] = {*wxBLACK, *wxWHITE, wxColour(128, 128, 128), *wxBLACK};
    for (int i = 0; i < 4; ++i) {
        dc.SetPen(wxPen(lines[i]));
        dc.DrawLine(cw + kStrip + i, 0, cw + kStrip + i, client.y);
        dc.DrawLine(0, ch + kStrip + i, client.x, ch + kStrip + i);
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(90, 90, 90)));
    dc.DrawRectangle(0, 0, cw + kStrip, ch + kStrip);
    dc.SetPen(*wxWHITE_PEN);
    dc.DrawLine(0, 0, cw + kStrip, ch + kStrip);

    const wxBrush hatched(*wxWHITE, wxBRUSHSTYLE_BDIAGONAL_HATCH);
    // Average gels, null entries and gels whose group is missing or has no colour get the hatched
    // strip.
    const auto stripBrush = [&](Gel* gel) {
        if (gel == nullptr || gel->IsAverageGel() || gel->Group() == nullptr || !gel->Group()->Colour())
            return hatched;
        return wxBrush(ToColour(*gel->Group()->Colour()));
    };
    // Only the top left corner matters for clipping. Width and height are the full client size, so
    // the rectangle reaches past the window's right and lower edges.
    const wxRect cellArea(cw + kMargin + 1, ch + kMargin + 1, client.x, client.y);

    for (int c = 1; c <= geometry_.columns; ++c) {
        const int x = geometry_.CellLeft(c);
        // Skips columns that start beyond the right edge or end before the first cell, which saves
        // drawing their thumbnails.
        if (x > client.x || x + cw < cw + kMargin)
            continue;
        Gel* gel = ColumnGelAt(c);
        // Keeps a column that is scrolled partly under the row headers from painting over the
        // corner.
        wxDCClipper clip(dc, wxRect(cw + kMargin + 1, 0, client.x, ch + kMargin));
        dc.SetPen(*wxBLACK_PEN);
        const int right = kMargin + cw * (c + 1) - geometry_.scrollX;
        dc.DrawLine(right, 0, right, ch + kStrip);
        DrawHeader(dc, wxRect(x, kStrip, cw - 1, ch), gel);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(stripBrush(gel));
        dc.DrawRectangle(x, 0, cw - 1, kStrip);
    }
    for (int r = 1; r <= geometry_.rows; ++r) {
        const int y = geometry_.CellTop(r);
        if (y > client.y || y + ch < ch + kMargin)
            continue;
        Gel* gel = RowGelAt(r);
        wxDCClipper clip(dc, wxRect(0, ch + kMargin + 1, cw + kMargin, client.y));
        dc.SetPen(*wxBLACK_PEN);
        const int bottom = kMargin + ch * (r + 1) - geometry_.scrollY;
        dc.DrawLine(0, bottom, cw + kStrip, bottom);
        DrawHeader(dc, wxRect(kStrip, y, cw, ch - 1), gel);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(stripBrush(gel));
        dc.DrawRectangle(0, y, kStrip, ch - 1);
    }
    {
        // The block ends this clip before the drag lines are drawn, which must cross the headers
        // as well.
        wxDCClipper clip(dc, cellArea);
        for (int c = 1; c <= geometry_.columns; ++c) {
            const int x = geometry_.CellLeft(c);
            Gel* column = ColumnGelAt(c);
            if (column == nullptr || x > client.x || x + cw < cellArea.x)
                continue;
            for (int r = 1; r <= geometry_.rows; ++r) {
                const int y = geometry_.CellTop(r);
                Gel* row = RowGelAt(r);
                if (row == nullptr || y > client.y || y + ch < cellArea.y)
                    continue;
                const wxRect rect = CellRect(c, r);
                // The same gel on both axes is no pair: its cell is white and carries the name.
                if (row == column) {
                    dc.SetPen(*wxTRANSPARENT_PEN);
                    dc.SetBrush(*wxWHITE_BRUSH);
                    dc.DrawRectangle(rect);
                    DrawCellText(dc, rect, wxString::FromUTF8(column->GetName()));
                } else {
                    DrawCell(dc, rect, column, row);
                }
            }
        }
        // Drawn after the cells, so that the bevel and the hint lie on top of them.
        if (highlightColumn_ >= 1 && highlightRow_ >= 1) {
            // A 3-pixel bevel, raised, or sunken while the button is down.
            const wxRect rect = CellRect(highlightColumn_, highlightRow_);
            const wxColour light = highlightSunken_ ? wxColour(128, 128, 128) : *wxWHITE;
            const wxColour dark = highlightSunken_ ? *wxWHITE : wxColour(128, 128, 128);
            for (int i = 0; i < 3; ++i) {
                dc.SetPen(wxPen(light));
                dc.DrawLine(rect.x + i, rect.y + i, rect.GetRight() - i, rect.y + i);
                dc.DrawLine(rect.x + i, rect.y + i, rect.x + i, rect.GetBottom() - i);
                dc.SetPen(wxPen(dark));
                dc.DrawLine(rect.x + i, rect.GetBottom() - i, rect.GetRight() - i + 1, rect.GetBottom() - i);
                dc.DrawLine(rect.GetRight() - i, rect.y + i, rect.GetRight() - i, rect.GetBottom() - i);
            }
            DrawCellText(dc, rect, highlightHint_);
        }
    }
    // During a drag only this line moves; the cells keep their size until the button is released.
    if (dragging_) {
        dc.SetPen(wxPen(*wxBLACK, 3));
        if (nearVertical_ && dragX_ >= 0)
            dc.DrawLine(dragX_, 0, dragX_, client.y);
        if (nearHorizontal_ && dragY_ >= 0)
            dc.DrawLine(0, dragY_, client.x, dragY_);
    }
}

// Does nothing for an experiment that has no owning Core.
void MatchMatrixCanvas::SetStatus(const wxString& text)
{
    if (Core* core = experiment_.GetOwnerCore())
        core->SetStatusText(text.utf8_string());
}

// A running drag comes first, then moves, presses and leaving, then the right button, then the
// release of the left one. The cell under the mouse is found with the geometry of the last paint,
// which is what the user sees.
void MatchMatrixCanvas::OnMouse(wxMouseEvent& event)
{
    // An experiment without gels shows nothing to click.
    if (columnGels_.empty() || rowGels_.empty())
        return;
    const int x = event.GetX();
    const int y = event.GetY();
    const int cx = geometry_.ColumnAt(x);
    const int cy = geometry_.RowAt(y);
    Gel* column = ColumnGelAt(cx);
    Gel* row = RowGelAt(cy);
    // False on headers, on null entries and on the diagonal, so neither a click nor the match menu
    // applies there.
    const bool twoGels = column != nullptr && row != nullptr && column != row && cx >= 1 && cy >= 1;
    wxString status = "Ready";

    if (dragging_) {
        if (event.Dragging() && event.LeftIsDown()) {
            if (nearVertical_)
                dragX_ = x;
            if (nearHorizontal_)
                dragY_ = y;
            Refresh(false);
            return;
        }
        if (event.LeftUp()) {
            dragging_ = false;
            // The header has the size of a cell, so the separator's distance from kMargin is the
            // new size: dropped at kMargin + 80 it makes cells of 80. Sizes of 3 or less are
            // refused. The fixed flag stops RebuildGrid from fitting this axis again; a separator
            // dropped where it was leaves the flag as it is.
            if (nearVertical_ && dragX_ - kMargin != geometry_.cellWidth && dragX_ - kMargin > 3) {
                geometry_.cellWidth = dragX_ - kMargin;
                widthFixed_ = true;
            }
            if (nearHorizontal_ && dragY_ - kMargin != geometry_.cellHeight && dragY_ - kMargin > 3) {
                geometry_.cellHeight = dragY_ - kMargin;
                heightFixed_ = true;
            }
            dragX_ = dragY_ = -1;
            SetCursor(wxNullCursor);
            if (HasCapture())
                ReleaseMouse();
            Refresh(false);
            return;
        }
    }

    // Motion with a button held does not count, so the pressed cell keeps its sunken look until
    // the release.
    const bool moving = event.Moving() || (event.GetEventType() == wxEVT_MOTION && !event.ButtonIsDown(wxMOUSE_BTN_ANY));
    if (moving || event.LeftDown() || event.Leaving()) {
        if (cy == 0 && cx >= 1 && column != nullptr)
            status = wxString::FromUTF8(column->GetDescription());
        else if (cx == 0 && cy >= 1 && row != nullptr)
            status = wxString::FromUTF8(row->GetDescription());
        else if (column != nullptr && column == row)
            status = wxString::FromUTF8(column->GetDescription());
        if (event.LeftDown()) {
            pressedColumn_ = cx;
            pressedRow_ = cy;
        }
        wxString hint;
        if (!event.Leaving() && twoGels) {
            if (PairMatch* match = experiment_.GetMatchMatrix().FindMatch(column, row)) {
                hint = "Click to overlay";
                // Negative counts are taken as 0: 12 primary, -1 secondary and 3 by hand read as
                // 15 vectors with scnd:0.
                const int p = std::max(match->PrimaryCount(), 0), s = std::max(match->SecondaryCount(), 0),
                          h = std::max(match->HandCount(), 0);
                status = wxString::Format("Vectors:%d (prim:%d, scnd:%d, hand:%d) - [%s / %s]", p + s + h, p, s, h,
                                          wxString::FromUTF8(column->GetName()), wxString::FromUTF8(row->GetName()));
            } else {
                hint = "Click to match";
                status = wxString::Format("Click to overlay: [%s / %s]", wxString::FromUTF8(column->GetName()),
                                          wxString::FromUTF8(row->GetName()));
            }
        }
        if (!event.Leaving()) {
            // These flags also decide what a drag moves. While it runs, its motion events return
            // earlier, so the choice made at the press holds. Where the separators cross, both are
            // set and both sizes change.
            nearVertical_ = geometry_.NearVerticalSeparator(x);
            nearHorizontal_ = geometry_.NearHorizontalSeparator(y);
            if (nearVertical_ && nearHorizontal_)
                SetCursor(wxCursor(wxCURSOR_SIZENWSE));
            else if (nearVertical_)
                SetCursor(wxCursor(wxCURSOR_SIZEWE));
            else if (nearHorizontal_)
                SetCursor(wxCursor(wxCURSOR_SIZENS));
            else
                SetCursor(wxNullCursor);
        }
        const bool highlight = !event.Leaving() && !nearVertical_ && !nearHorizontal_ && !hint.empty();
        const int newColumn = highlight ? cx : 0;
        const int newRow = highlight ? cy : 0;
        // A repaint draws the whole grid, so moves within one cell cause none. A press does,
        // because the bevel changes.
        if (newColumn != highlightColumn_ || newRow != highlightRow_ || event.LeftDown()) {
            highlightColumn_ = newColumn;
            highlightRow_ = newRow;
            highlightHint_ = hint;
            highlightSunken_ = event.LeftIsDown() || event.LeftDown();
            Refresh(false);
        }
        // The capture brings moves and the release here even when the mouse leaves the window. -1
        // marks a separator that is not being dragged.
        if (event.LeftDown() && (nearVertical_ || nearHorizontal_)) {
            dragging_ = true;
            dragX_ = nearVertical_ ? x : -1;
            dragY_ = nearHorizontal_ ? y : -1;
            if (!HasCapture())
                CaptureMouse();
        }
        SetStatus(event.Leaving() ? wxString("Ready") : status);
        return;
    }

    if (event.RightUp()) {
        // True on exactly one header, so the corner has no menu. Column 0 holds the row headers,
        // hence kind 1 for the rows.
        if ((cx == 0) != (cy == 0)) {
            ShowGroupMenu(cx == 0 ? 1 : 0, event.GetPosition());
        } else if (twoGels) {
            // The pair is stored because the choice may come back through OnMenu, which knows only
            // the id.
            popupKind_ = 2;
            popupColumn_ = column;
            popupRow_ = row;
            wxMenu menu;
            menu.Append(kRemoveMatch, "Remove match");
            Popup(menu, event.GetPosition());
        }
        return;
    }

    if (event.LeftUp()) {
        if (highlightSunken_) {
            highlightSunken_ = false;
            Refresh(false);
        }
        // A click counts only if press and release hit the same cell; pressing one and releasing
        // on another opens nothing.
        if (cx == pressedColumn_ && cy == pressedRow_ && !nearVertical_ && !nearHorizontal_ && twoGels)
            OpenPair(column, row);
        pressedColumn_ = pressedRow_ = -1;
    }
}

// Matches the pair first if it has no match. If that fails, or the matrix still holds no match
// afterwards, nothing is opened.
void MatchMatrixCanvas::OpenPair(Gel* column, Gel* row)
{
    // The hint under the mouse ("Click to match") is out of date now.
    highlightColumn_ = highlightRow_ = 0;
    MatchMatrix& matrix = experiment_.GetMatchMatrix();
    if (matrix.FindMatch(column, row) == nullptr) {
        bool matched = false;
        {
            // The inner block closes the status dialog before the pair is opened.
            StatusDialogScope scope(this);
            matched = OperationManager::MatchTwoGels(experiment_, *column, *row);
        }
        if (!matched || matrix.FindMatch(column, row) == nullptr) {
            Refresh(false);
            return;
        }
    }
    {
        wxBusyCursor busy;
        // The experiment window opens it (and shows its Pair-Matches page);
        // a page without one shows it itself.
        PairMatch* pair = matrix.FindMatch(column, row);
        ExperimentView* view = experiment_.View();
        if (view == nullptr || !view->OpenPairMatch(pair)) {
            if (frame_ != nullptr)
                frame_->ShowPairMatch(pair);
        }
    }
    Refresh(false);
}

// The ids are the values that columnGroup_ and rowGroup_ hold: 0 for the whole experiment, g + 1
// for Item(g), so the second group has id 2 and RunPopupChoice can store the id as it is.
void MatchMatrixCanvas::ShowGroupMenu(int kind, const wxPoint& at)
{
    popupKind_ = kind;
    // A group that cannot be loaded shows no gels; the manager has reported why.
    static_cast<void>(experiment_.EnsureGroupsLoaded());
    const int current = kind == 0 ? columnGroup_ : rowGroup_;
    wxMenu menu;
    menu.AppendCheckItem(0, "The whole experiment")->Check(current == 0);
    menu.AppendSeparator();
    for (int g = 0; g < experiment_.GetCount(); ++g)
        menu.AppendCheckItem(g + 1, wxString::FromUTF8(experiment_.Item(g)->Name()))->Check(current == g + 1);
    Popup(menu, at);
}

void MatchMatrixCanvas::RunPopupChoice(int kind, int id)
{
    if (kind == 2) {
        if (id == kRemoveMatch && popupColumn_ != nullptr && popupRow_ != nullptr) {
            // The match is looked up again by its gels, since no pointer to it was kept when the
            // menu opened; if none is found, nothing is removed.
            if (PairMatch* match = experiment_.GetMatchMatrix().FindMatch(popupColumn_, popupRow_)) {
                wxBusyCursor busy;
                // A failed operation has told the user; the view shows what is stored.
                static_cast<void>(OperationManager::RemoveMatch(*match));
            }
        }
    } else if (kind == 0) {
        // A negative id counts as the whole experiment. Another group usually means another number
        // of cells, so a dragged size is given up and the next paint fits the axis anew.
        columnGroup_ = std::max(id, 0);
        widthFixed_ = false;
    } else {
        rowGroup_ = std::max(id, 0);
        heightFixed_ = false;
    }
    Refresh(false);
}

// The id alone is not enough: 1 means the first group in the column menu and in the row menu, and
// popupKind_ tells them apart.
void MatchMatrixCanvas::OnMenu(wxCommandEvent& event)
{
    RunPopupChoice(popupKind_, event.GetId());
}

// wxWidgets expects a window that captures the mouse to handle this event. The drag is dropped and
// the cells keep their size.
void MatchMatrixCanvas::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    dragging_ = false;
    dragX_ = dragY_ = -1;
}
