/*
 * Keeps the label rectangles of a view, finds the label under a point and turns spot positions
 * into client positions for drawing. A label pass stores rectangles with SetRect and EnterInGrid;
 * FindLabelIndexAt later reads both, so the two must describe the same pass. DrawLabel only picks
 * the position and leaves the drawing to the virtual DrawLabelAt. A shared registry of non-owning
 * pointers lets ResetAllLabelLayouts reach the registered layouts.
 */
#include "viewer/SpotLabelLayout.h"

#include "viewer/SpotLabelStyle.h"

#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"
#include "model/results/AnalysisSetList.h"

#include <algorithm>
#include <cmath>

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>

namespace {

std::vector<SpotLabelLayout*>& Registry()
{
    static std::vector<SpotLabelLayout*> layouts;
    return layouts;
}

}  // namespace

LabelAnchors& LabelAnchorsOf(const Gel* gel)
{
    static std::map<const Gel*, LabelAnchors> anchors;
    // Creates an empty set on the first request for a gel. The reference stays valid when other
    // gels are added, since map nodes do not move.
    return anchors[gel];
}

// The id is the key for rectangles, moved anchors and the current label, so spots linked to the
// same superspot share those entries.
int LabelIdOf(const Spot& spot)
{
    const SuperSpot* superSpot = spot.GetSuperSpot();
    return superSpot != nullptr ? superSpot->DatabaseId() : spot.id;
}

SpotLabelLayout::SpotLabelLayout() = default;

// Construction does not register the layout, but destruction takes it out of the registry, so no
// dangling pointer stays behind. This does nothing for a layout that was never registered.
SpotLabelLayout::~SpotLabelLayout() { UnregisterLabelLayout(this); }

Spot* SpotLabelLayout::FindLabelAt(int, int) { return nullptr; }

void SpotLabelLayout::DrawLabelAt(wxDC&, Spot&, int, int, int) {}

void SpotLabelLayout::SetLabelPens(wxDC& dc, int mode)
{
    const LabelPaint paint = ComputeLabelPaint(CurrentSpotLabelStyle(), mode, printing ? printScaleMin : 1.0f);
    dc.SetPen(paint.penShown ? wxPen(paint.penColour, paint.penWidth, wxPENSTYLE_SOLID) : *wxTRANSPARENT_PEN);
    dc.SetBrush(paint.brushShown ? wxBrush(paint.brushColour, wxBRUSHSTYLE_SOLID) : *wxTRANSPARENT_BRUSH);
}

void SpotLabelLayout::ClearCache()
{
    // Ids stay in the map and only lose their placement. The current label is kept too, unlike in
    // Reset.
    for (auto& [id, rect] : rects_)
        rect = LabelRect{};
    for (auto& cell : grid_)
        cell.clear();
    largestWidth = 0;
    largestHeight = 0;
}

void SpotLabelLayout::Reset()
{
    ClearCache();
    currentLabelId = -1;
    RequestRedraw();
}

void SpotLabelLayout::DrawLabel(wxDC& dc, Spot* spot, int mode, const LabelAnchors* anchors)
{
    if (spot == nullptr)
        return;
    const int id = LabelIdOf(*spot);
    if (id == currentLabelId && ((mode & label_mode::kSkipCurrent) != 0 || hideCurrent))
        return;
    const auto place = [&](float px, float py) {
        // Takes the pixel's centre, zooms it, rounds and shifts it into the client area. With px
        // 10, zoom 2, origin 5 and margin 3: 21 + 0.5 - 5 + 3 = 19.5, cut to 19.
        return wxPoint(static_cast<int>((px + 0.5f) * zoom + 0.5f - originX + marginX),
                       static_cast<int>((py + 0.5f) * zoom + 0.5f - originY + marginY));
    };
    if (anchors != nullptr) {
        const auto it = anchors->find(id);
        if (it != anchors->end()) {
            // The drag position is already in screen units, so zoom and origin are not applied. It
            // is used only for a label that has an entry in the anchors.
            const wxPoint at = dragging && id == currentLabelId ? wxPoint(marginX + dragOffsetX, marginY + dragOffsetY)
                                                                : place(it->second.first, it->second.second);
            DrawLabelAt(dc, *spot, at.x, at.y, mode | label_mode::kArrow);
            return;
        }
    }
    const wxPoint at = place(spot->x, spot->y);
    DrawLabelAt(dc, *spot, at.x, at.y, mode);
}

LabelRect SpotLabelLayout::GetRect(int labelId) const
{
    const auto it = rects_.find(labelId);
    return it != rects_.end() ? it->second : LabelRect{};
}

void SpotLabelLayout::EnterInGrid(int spotIndex, const LabelRect& rect)
{
    // This also turns away rectangles that are not placed, as their x and y are -1.
    if (clientWidth <= 0 || clientHeight <= 0 || rect.x < 0 || rect.y < 0 || rect.x >= clientWidth ||
        rect.y >= clientHeight)
        return;
    const int column = std::min(kGridSize * rect.x / clientWidth, kGridSize - 1);
    const int row = std::min(kGridSize * rect.y / clientHeight, kGridSize - 1);
    grid_[static_cast<std::size_t>(row * kGridSize + column)].push_back(spotIndex);
    largestWidth = std::max(largestWidth, static_cast<int>(rect.width));
    largestHeight = std::max(largestHeight, static_cast<int>(rect.height));
}

int SpotLabelLayout::FindLabelIndexAt(int x, int y, const std::function<int(int spotIndex)>& labelIdOf) const
{
    if (clientWidth < 1 || clientHeight < 1 || x < 0 || y < 0)
        return -1;
    // Unlike in EnterInGrid, x may lie beyond the client width here, and the clamp keeps the
    // column inside the grid.
    const int column = std::min(kGridSize * x / clientWidth, kGridSize - 1);
    const int row = std::min(kGridSize * y / clientHeight, kGridSize - 1);
    int best = -1;
    // A label extends right and down from its corner, so only cells at or before the point's cell
    // are searched. For x = 250 in a width of 800 the column is 3, and columns 1 to 3 are read.
    for (int r = std::max(row - 2, 0); r <= row; ++r) {
        for (int c = std::max(column - 2, 0); c <= column; ++c) {
            for (int index : GridCell(c, r)) {
                if (index > best && GetRect(labelIdOf(index)).Contains(x, y))
                    best = index;
            }
        }
    }
    return best;
}

void RegisterLabelLayout(SpotLabelLayout* layout)
{
    auto& layouts = Registry();
    // Null and repeated pointers are ignored, so a layout is reset once per ResetAllLabelLayouts.
    if (layout != nullptr && std::find(layouts.begin(), layouts.end(), layout) == layouts.end())
        layouts.push_back(layout);
}

void UnregisterLabelLayout(SpotLabelLayout* layout)
{
    auto& layouts = Registry();
    layouts.erase(std::remove(layouts.begin(), layouts.end(), layout), layouts.end());
}

const std::vector<SpotLabelLayout*>& RegisteredLabelLayouts() { return Registry(); }

void ResetAllLabelLayouts()
{
    // A redraw may not change the registry, but take a copy to be safe.
    const std::vector<SpotLabelLayout*> layouts = Registry();
    for (SpotLabelLayout* layout : layouts)
        layout->Reset();
}

int GetLabelTableRow(const SuperSpot* superSpot)
{
    const AnalysisSetList* list = AnalysisSetList::Active();
    if (list == nullptr || superSpot == nullptr)
        return 0;
    const auto& rows = list->Table().SuperSpotRows();
    const auto it = rows.find(superSpot->DatabaseId());
    return (it != rows.end() ? it->second : 0) + 1;
}
