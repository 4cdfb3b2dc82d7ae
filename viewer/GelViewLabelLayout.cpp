/*
 * Builds the text of spot labels, measures and places their boxes, draws them and finds the one
 * under a point. Measuring and drawing both take their lines from SpotLabelLines with the view
 * set's id mode, so the box fits the text put in it. DrawLabelAt calls Measure first, which caches
 * the size by label id and enters a newly measured label in the grid. Boxes drawn on screen also
 * join the view's label region, which the mouse code uses to tell labels from spots.
 */
#include "viewer/GelViewLabelLayout.h"

#include "viewer/GelView.h"
#include "viewer/GelViewDrawing.h"
#include "viewer/GelViewSet.h"
#include "viewer/SpotLabelStyle.h"

#include "core/gel/Gel.h"
#include "core/multimatch/GelComparison.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotList.h"
#include "model/results/AnalysisSetList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include <wx/dc.h>

namespace {

// Gap between the box edge and the text. The 10 that Measure adds to width and height is this
// margin on both sides, so the two must change together.
constexpr int kTextMargin = 5;

// The grid row of the superspot in the active table: the row the label
// table map names when it holds that superspot, else its current row
// (the map is from the last rebuild, rows may have been sorted since).
int LabelRowOf(const SuperSpotGridTable& table, const SuperSpot* superSpot)
{
    // Label rows count from 1 while the table's pointers count from 0, hence row - 1 here and
    // found + 1 below. The pointer comparison catches a map entry that sorting has made stale.
    const int row = GetLabelTableRow(superSpot);
    if (row >= 1 && table.GetRowSuperSpotPointer(row - 1) == superSpot)
        return row;
    const int found = table.FindSuperSpotRow(superSpot);
    return found >= 0 ? found + 1 : -1;
}

// Adds nothing when there is no active list, the spot has no gel, the superspot has no row, or the
// gel is not part of the comparison. Otherwise it walks the row's columns in table order.
void AppendTableLines(std::vector<std::string>& lines, const Spot& spot, const SuperSpot* superSpot)
{
    AnalysisSetList* list = AnalysisSetList::Active();
    if (list == nullptr || spot.gel == nullptr)
        return;
    const SuperSpotGridTable& table = list->Table();
    const int row = LabelRowOf(table, superSpot);
    if (row < 1)
        return;
    const std::vector<Gel*>& gels = list->Comparison().Gels();
    const auto at = std::find(gels.begin(), gels.end(), spot.gel);
    if (at == gels.end())
        return;
    const int gelIndex = static_cast<int>(at - gels.begin());
    const int group = table.GetGroupOfGel(gelIndex);
    for (int col = 0; col < table.GetNumberCols(); ++col) {
        const CellLocation cell = table.LocateCell(row, col);
        if (cell.column == nullptr)
            continue;
        const bool ofThisGel = cell.gel == gelIndex;
        // A cell with a negative gel index belongs to no single gel, so it is matched by group
        // instead. The test for group >= 0 keeps cells without a group from matching a gel whose
        // group is negative too.
        const bool ofThisGroup = cell.gel < 0 && cell.group >= 0 && cell.group == group;
        if (!ofThisGel && !ofThisGroup)
            continue;
        const std::string& title = cell.column->shortTitle;
        if (title == "Name" || title == "ID")
            continue;
        const std::string text = table.GetValue(row, col);
        if (!text.empty())
            lines.push_back(title + " : " + text);
    }
}

// Label rectangles are filled with 16-bit values. Saturating keeps a far-off label far off: 40000
// becomes 32767, where a plain cast would wrap it to -25536, on the other side of the view.
int16_t Clamp16(int value)
{
    return static_cast<int16_t>(std::clamp(value, static_cast<int>(std::numeric_limits<int16_t>::min()),
                                           static_cast<int>(std::numeric_limits<int16_t>::max())));
}

}  // namespace

std::vector<std::string> SpotLabelLines(Spot& spot, int spotIdMode)
{
    std::vector<std::string> lines;
    const SuperSpot* superSpot = spot.GetSuperSpot();
    lines.push_back(superSpot == nullptr ? std::to_string(spot.id) : FormatSpotLabel(superSpot, &spot, false));
    if (spotIdMode != 2)
        return lines;
    if (superSpot == nullptr) {
        char text[64];
        std::snprintf(text, sizeof text, "I: %f", static_cast<double>(spot.GetNormalizedIntensity()));
        lines.emplace_back(text);
    } else {
        AppendTableLines(lines, spot, superSpot);
    }
    return lines;
}

void GelViewLabelLayout::RequestRedraw() { view_.Redraw(); }

// The size is worked out just once per placed label, but the position is stored again on each
// call. A change of text, font or id mode therefore does not show in the size while the label
// still counts as placed.
LabelRect GelViewLabelLayout::Measure(wxDC& dc, Spot& spot, int x, int y)
{
    const int id = LabelIdOf(spot);
    LabelRect rect = GetRect(id);
    const bool placed = rect.IsPlaced();
    if (!placed) {
        const int mode = view_.GetGelViewSet().GetSpotIdMode();
        const std::vector<std::string> lines = SpotLabelLines(spot, mode);
        const wxFont font = dc.GetFont();
        int width = 0;
        int height = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            wxFont lineFont = font;
            // The first line must be measured in the weight DrawLabelAt uses for it, or bold text
            // could run past the box.
            if (i == 0 && mode == 2)
                lineFont.SetWeight(wxFONTWEIGHT_BOLD);
            wxCoord w = 0;
            wxCoord h = 0;
            dc.GetTextExtent(wxString::FromUTF8(lines[i]), &w, &h, nullptr, nullptr, &lineFont);
            width = std::max(width, static_cast<int>(w));
            height += h;
        }
        const float scale = printing ? printScaleMin : 1.0f;
        rect.width = Clamp16(width + static_cast<int>(10 * scale));
        rect.height = Clamp16(height + static_cast<int>(10 * scale));
    }
    rect.x = Clamp16(x);
    rect.y = Clamp16(y);
    SetRect(id, rect);
    if (!placed && spot.gel != nullptr) {
        const std::span<Spot> spots = spot.gel->Spots().LoadedSpots();
        // The index is a pointer difference, which has a meaning only for a spot inside the loaded
        // array. A spot from elsewhere keeps its rectangle but is not entered in the grid.
        if (!spots.empty() && &spot >= spots.data() && &spot < spots.data() + spots.size())
            EnterInGrid(static_cast<int>(&spot - spots.data()), rect);
    }
    return rect;
}

void GelViewLabelLayout::DrawLabelAt(wxDC& dc, Spot& spot, int x, int y, int mode)
{
    // Runs before the measure-only return because that mode wants just its side effects: the
    // cached rectangle and the grid entry.
    const LabelRect rect = Measure(dc, spot, x, y);
    if ((mode & label_mode::kMeasureOnly) != 0)
        return;
    const SpotOnScreen where = LocateSpotOnScreen(spot, zoom, originX, originY, clientWidth, clientHeight);
    const wxRect box(rect.x, rect.y, rect.width, rect.height);
    const wxRect client(0, 0, clientWidth, clientHeight);
    // Drawing is skipped only if the box and the spot's circle are both outside the view, so an
    // arrow stays visible while one of its ends is.
    const bool spotVisible = where.x + where.r >= 0 && where.y + where.r >= 0 && where.x - where.r <= clientWidth &&
                             where.y - where.r <= clientHeight;
    if (!box.Intersects(client) && !spotVisible)
        return;
    if ((mode & label_mode::kArrow) != 0) {
        const double cx = rect.x + rect.width / 2.0;
        const double cy = rect.y + rect.height / 2.0;
        const double dx = cx - where.x;
        const double dy = cy - where.y;
        const double distance = std::sqrt(dx * dx + dy * dy);
        // No arrow is drawn when the label's centre lies inside the spot's circle. The test also
        // keeps the division below from dividing by zero.
        if (distance > where.r && distance > 0) {
            // From the label's centre to the spot's edge, the head at the
            // spot.
            const double ux = dx / distance;
            const double uy = dy / distance;
            // With the spot at (100, 100), radius 10 and the label centre at (160, 180), the
            // distance is 100, the direction (0.6, 0.8) and the tip (106, 108).
            const wxPoint tip(static_cast<int>(where.x + ux * where.r), static_cast<int>(where.y + uy * where.r));
            SetLabelPens(dc, label_mode::kArrow | (mode & label_mode::kHighlighted));
            dc.DrawLine(static_cast<int>(cx), static_cast<int>(cy), tip.x, tip.y);
            const double s = printing ? printScaleMin : 1.0;
            // The head (0,0), (8,8), (4,0), (8,-8) turned along the line.
            const double hx[4] = {0, 8, 4, 8};
            const double hy[4] = {0, 8, 0, -8};
            wxPoint head[4];
            for (int i = 0; i < 4; ++i)
                head[i] = wxPoint(tip.x + static_cast<int>((hx[i] * ux - hy[i] * uy) * s),
                                  tip.y + static_cast<int>((hx[i] * uy + hy[i] * ux) * s));
            dc.DrawPolygon(4, head);
        }
    }
    SetLabelPens(dc, mode & label_mode::kHighlighted);
    dc.DrawRectangle(box);
    const int mode2 = view_.GetGelViewSet().GetSpotIdMode();
    const std::vector<std::string> lines = SpotLabelLines(spot, mode2);
    const int margin = static_cast<int>(kTextMargin * (printing ? printScaleMin : 1.0f));
    const wxFont font = dc.GetFont();
    int ty = rect.y + margin;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool bold = i == 0 && mode2 == 2 && font.GetWeight() != wxFONTWEIGHT_BOLD;
        if (bold) {
            wxFont boldFont = font;
            boldFont.SetWeight(wxFONTWEIGHT_BOLD);
            dc.SetFont(boldFont);
        }
        const wxString text = wxString::FromUTF8(lines[i]);
        dc.DrawText(text, rect.x + margin, ty);
        // Must be measured before the plain font is put back, since the line height belongs to the
        // font the line was drawn in.
        ty += dc.GetTextExtent(text).y;
        if (bold)
            dc.SetFont(font);
    }
    // Printed labels have no place on the screen, and a label being dragged is drawn with
    // kNoRegion, so neither blocks the mouse.
    if (!printing && (mode & label_mode::kNoRegion) == 0)
        view_.labelRegion_.Union(box);
}

Spot* GelViewLabelLayout::FindLabelAt(int x, int y)
{
    Gel* gel = view_.GetGel();
    if (gel == nullptr)
        return nullptr;
    const std::span<Spot> spots = gel->Spots().LoadedSpots();
    const int index = FindLabelIndexAt(x, y, [&](int i) {
        // An index outside the loaded spots yields the smallest int in place of an id, so an
        // outdated grid entry does not read past the array. The result is checked against the same
        // bounds before it becomes a pointer.
        return i >= 0 && static_cast<std::size_t>(i) < spots.size() ? LabelIdOf(spots[static_cast<std::size_t>(i)])
                                                                     : std::numeric_limits<int>::min();
    });
    return index >= 0 && static_cast<std::size_t>(index) < spots.size() ? &spots[static_cast<std::size_t>(index)]
                                                                         : nullptr;
}
