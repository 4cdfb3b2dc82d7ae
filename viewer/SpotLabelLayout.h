#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class AnalysisSetList;
class Gel;
class SuperSpot;
class wxDC;
struct Spot;

// Where a label was put: a rectangle in client pixels; all four -1 means
// not placed yet.
struct LabelRect {
    int16_t x = -1;
    int16_t y = -1;
    int16_t width = -1;
    int16_t height = -1;

    bool IsPlaced() const { return !(x == -1 && y == -1 && width == -1 && height == -1); }
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

// Label anchors moved by the user: label id -> image point (pixels).
using LabelAnchors = std::map<int, std::pair<float, float>>;
// The moved-label anchors of a gel, kept for the program run.
LabelAnchors& LabelAnchorsOf(const Gel* gel);

// The label id of a spot: its superspot's database id when its link points
// to a superspot, else its own id.
int LabelIdOf(const Spot& spot);

// SpotLabelLayout: where the labels of one view were placed, so that
// painting and hit tests need not measure them again: a map of label
// rectangles by label id and a 10 x 10 grid over the client area whose
// cells list the spots (by index in the gel's spot list) whose label's
// top-left corner lies in them. The cache holds until Reset (a new label
// style or label columns) or until the view finds that zoom, origin or
// size changed.
//
// Every layout alive is in one registry, so that ResetAllLabelLayouts
// reaches all of them.
class SpotLabelLayout {
public:
    static constexpr int kGridSize = 10;

    SpotLabelLayout();
    virtual ~SpotLabelLayout();
    SpotLabelLayout(const SpotLabelLayout&) = delete;
    SpotLabelLayout& operator=(const SpotLabelLayout&) = delete;

    // The spot whose label holds the client point; null in the base.
    virtual Spot* FindLabelAt(int x, int y);
    // Draws one label with its top-left (or its anchor) at the client point.
    virtual void DrawLabelAt(wxDC& dc, Spot& spot, int x, int y, int mode);
    // The label pens of the program's style for `mode` (label_mode bits);
    // widths scaled by the printing scale while printing.
    virtual void SetLabelPens(wxDC& dc, int mode);
    virtual void RequestRedraw() = 0;

    // Every rectangle not placed, the grid empty, no current label, then
    // RequestRedraw.
    void Reset();
    // Forgets rectangles and grid without a redraw (zoom or origin changed).
    void ClearCache();
    // Finds the label's screen position (its moved anchor, the drag
    // position, or the spot's centre) and draws it through DrawLabelAt;
    // see label_mode for the bits.
    void DrawLabel(wxDC& dc, Spot* spot, int mode, const LabelAnchors* anchors);

    // The rectangle cached for a label id (not placed when unknown).
    LabelRect GetRect(int labelId) const;
    void SetRect(int labelId, const LabelRect& rect) { rects_[labelId] = rect; }
    // Enters a spot in the grid cell of the rectangle's top-left corner when
    // that lies inside the client area, and widens the largest label size.
    void EnterInGrid(int spotIndex, const LabelRect& rect);
    // The spot indices whose labels' rectangles hold the point, searched in
    // the point's cell and the two cells before it in each direction; the
    // highest index wins; -1 without a hit or before the first pass.
    int FindLabelIndexAt(int x, int y, const std::function<int(int spotIndex)>& labelIdOf) const;
    const std::vector<int>& GridCell(int column, int row) const
    {
        return grid_[static_cast<std::size_t>(row * kGridSize + column)];
    }

    // State of the last label pass.
    float zoom = 0.0f;
    int clientWidth = 0;
    int clientHeight = 0;
    int originX = 0;
    int originY = 0;
    int marginX = 0;
    int marginY = 0;
    int currentLabelId = -1;
    int dragOffsetX = 0;
    int dragOffsetY = 0;
    bool dragging = false;
    bool hideCurrent = false;
    int largestWidth = 0;
    int largestHeight = 0;
    float printScaleX = 1.0f;
    float printScaleY = 1.0f;
    float printScaleMin = 1.0f;
    bool printing = false;

private:
    std::map<int, LabelRect> rects_;
    std::array<std::vector<int>, kGridSize * kGridSize> grid_;
};

void RegisterLabelLayout(SpotLabelLayout* layout);
void UnregisterLabelLayout(SpotLabelLayout* layout);
const std::vector<SpotLabelLayout*>& RegisteredLabelLayouts();
// Reset of every registered layout, in registry order (after a new label
// style, and when the label columns of the results table change).
void ResetAllLabelLayouts();

// The results row a label reads its columns from: 0 without an active
// analysis-set list, else the superspot's position in the list's table
// plus 1 (a grid row; grid row 0 is the header). A superspot the table does
// not know counts as position 0.
int GetLabelTableRow(const SuperSpot* superSpot);
