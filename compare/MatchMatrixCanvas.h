#pragma once

#include "compare/MatchMatrixGeometry.h"
#include "gui/CommandIds.h"

#include <functional>
#include <vector>

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

class Experiment;
class Gel;
class MatchMatrixFrame;
class PairMatch;
class wxDC;
class wxMenu;
class wxScrollBar;

// The match matrix itself: one cell per (column gel, row gel) pair of the
// experiment, coloured by the match's vector counts, with gel thumbnails
// and names in the header row and column and a group colour strip beside
// them. A click on a cell matches the pair when needed (MATCH_TWO_GELS) and
// opens it; the cell's context menu removes the match (REMOVE_MATCH); the
// headers' context menus restrict an axis to one group; dragging the header
// separators sizes the cells. The gel lists are rebuilt by every paint.
class MatchMatrixCanvas : public wxWindow {
public:
    static constexpr int kRemoveMatch = cmd::kRemoveMatch;

    // Shows a popup menu and returns the chosen id (wxID_NONE when none);
    // tests answer menus with it instead of the modal popup.
    using MenuPresenter = std::function<int(wxWindow& window, wxMenu& menu, const wxPoint& at)>;
    static MenuPresenter SetMenuPresenter(MenuPresenter presenter);

    MatchMatrixCanvas(wxWindow* panel, Experiment& experiment, MatchMatrixFrame* frame);

    // The panel's scroll bars, made by the panel with it as their parent.
    void SetScrollBars(wxScrollBar* horizontal, wxScrollBar* vertical);
    // Places the canvas and both bars in the panel's client area.
    void LayoutScrollBars();
    // Follows the bars' thumbs.
    void ScrollContents();

    // The gel lists and the geometry as the next paint makes them (every
    // paint calls it first; mouse handling uses what the last one made).
    void RebuildGrid();

    const MatchMatrixGeometry& Geometry() const { return geometry_; }
    const std::vector<Gel*>& ColumnGels() const { return columnGels_; }
    const std::vector<Gel*>& RowGels() const { return rowGels_; }
    int ColumnGroup() const { return columnGroup_; }
    int RowGroup() const { return rowGroup_; }
    // The client point at the centre of cell (column, row), for tests.
    wxPoint CellCentre(int column, int row) const;
    // Draws the whole grid as the paint handler does, onto any device
    // context of the canvas's client size.
    void Paint(wxDC& dc);
    // The colour of a cell of two gels: the background without a match.
    wxColour GetCellColour(Gel* column, Gel* row);

    // Runs what a popup menu item does: a group of an axis (kind 0 columns,
    // 1 rows; id 0 the whole experiment) or "Remove match" (kind 2).
    void RunPopupChoice(int kind, int id);

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void DrawCell(wxDC& dc, const wxRect& rect, Gel* column, Gel* row);
    void DrawHeader(wxDC& dc, const wxRect& rect, Gel* gel);
    void DrawCellText(wxDC& dc, const wxRect& rect, const wxString& text);
    void ShowGroupMenu(int kind, const wxPoint& at);
    void Popup(wxMenu& menu, const wxPoint& at);
    void OpenPair(Gel* column, Gel* row);
    void SetStatus(const wxString& text);
    Gel* ColumnGelAt(int column) const;
    Gel* RowGelAt(int row) const;
    wxRect CellRect(int column, int row) const;

    Experiment& experiment_;
    MatchMatrixFrame* frame_;
    wxScrollBar* horizontal_ = nullptr;
    wxScrollBar* vertical_ = nullptr;
    int barWidth_ = 0;
    int barHeight_ = 0;
    std::vector<Gel*> columnGels_;
    std::vector<Gel*> rowGels_;
    int columnGroup_ = 0;
    int rowGroup_ = 0;
    bool widthFixed_ = false;
    bool heightFixed_ = false;
    MatchMatrixGeometry geometry_;
    // The highlighted cell (column, row; 0 none) with its hint, drawn raised
    // or, while the button is down, sunken.
    int highlightColumn_ = 0;
    int highlightRow_ = 0;
    wxString highlightHint_;
    bool highlightSunken_ = false;
    int popupKind_ = 0;
    Gel* popupColumn_ = nullptr;
    Gel* popupRow_ = nullptr;
    bool nearVertical_ = false;
    bool nearHorizontal_ = false;
    bool dragging_ = false;
    int dragX_ = -1;
    int dragY_ = -1;
    int pressedColumn_ = -1;
    int pressedRow_ = -1;
};
