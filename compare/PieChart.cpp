/*
 * Draws a pie with a shadow, percentages and boxed labels joined to their slices by leader lines.
 * Painting and DrawView both go through Draw, which takes its geometry from the current client
 * size and shifts everything by an origin. Values, labels and brushes are separate lists matched
 * by index, so they must be filled in the same order. The fonts depend on the client size too and
 * are remade whenever it changes.
 */
#include "compare/PieChart.h"

#include "compare/BufferedPaint.h"
#include "compare/DrawableClipboard.h"
#include "compare/LabelRunLayout.h"
#include "compare/PieGeometry.h"
#include "core/helpers/ColourModels.h"
#include "viewer/DcDrawing.h"

#include <algorithm>
#include <cmath>

#include <wx/dc.h>

#include <wx/menu.h>

namespace {

const wxColour kShadowGrey(180, 180, 180);
const wxColour kLabelFill(209, 239, 245);
// Pixels kept free above and below the label boxes of a side.
constexpr int kLabelMargin = 2;

// Rounds halves up for coordinates from zero upward: 2.5 gives 3.
int Whole(double v)
{
    return static_cast<int>(v + 0.5);
}

enum class Side { Left, Right, Top, Bottom };

// Splits the plane along its diagonals, with y growing downward. Ties go to bottom or top: (10,
// 10) is Bottom, (10, -10) is Top, while (-10, 3) is Left.
Side SideOf(double dx, double dy)
{
    if (dy >= std::abs(dx))
        return Side::Bottom;
    if (dy <= -std::abs(dx))
        return Side::Top;
    if (dx >= std::abs(dy))
        return Side::Right;
    return Side::Left;
}

struct LabelBox {
    wxString text;
    wxSize size;      // of the text
    PiePoint rim;     // where the leader starts
};

}  // namespace

PieChart::PieChart(wxWindow* parent, const wxPoint& position, const wxSize& size)
    : wxPanel(parent, wxID_ANY, position, size, wxBORDER_SUNKEN, "panel")
{
    // The background is not erased before painting, so the paint handler has to cover the whole
    // client area.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    MakeFonts(PieGeometry(GetClientSize().x, GetClientSize().y));
    Bind(wxEVT_PAINT, &PieChart::OnPaint, this);
    Bind(wxEVT_SIZE, &PieChart::OnSize, this);
    Bind(wxEVT_RIGHT_DOWN, &PieChart::OnRightDown, this);
    Bind(wxEVT_MENU, &PieChart::OnCopy, this, kCopyToClipboard);
}

// Inserts rather than replaces: 3 at index 1 of {5, 7} gives {5, 3, 7}. An index outside the list,
// such as -1 or its size, appends. Labels and brushes do not move along.
void PieChart::SetValue(double value, int index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < values_.size())
        values_.insert(values_.begin() + index, value);
    else
        values_.push_back(value);
    total_ += value;
}

void PieChart::ClearValues()
{
    values_.clear();
    total_ = 0.0;
}

void PieChart::MakeFonts(const PieGeometry& geometry)
{
    largeFont_ = wxFont(wxFontInfo(geometry.PercentFontPoints()).Family(wxFONTFAMILY_SWISS));
    smallFont_ = wxFont(wxFontInfo(geometry.LabelFontPoints()).Family(wxFONTFAMILY_SWISS));
}

// Slices beyond the last brush share it; without brushes they are white.
const wxBrush& PieChart::BrushFor(std::size_t index) const
{
    if (brushes_.empty())
        return *wxWHITE_BRUSH;
    return brushes_[std::min(index, brushes_.size() - 1)];
}

// Leaves the caller's pen, brush and font as it found them, but not the text colour or background
// mode.
void PieChart::Draw(wxDC& dc, int x, int y)
{
    const wxSize client = GetClientSize();
    const PieGeometry geometry(client.x, client.y);
    const wxPen pen = dc.GetPen();
    const wxBrush brush = dc.GetBrush();
    const wxFont font = dc.GetFont();
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);

    if (PieGeometry::kShadowOffset != 0)
        DrawSlices(dc, geometry, x, y, PieGeometry::kShadowOffset, true);
    DrawLabels(dc, geometry, x, y, -PieGeometry::kShadowOffset);
    // Drawn after the labels so that the slices cover the leader ends at the rim. Both use the
    // same offset, or the leaders would start away from the slices; the shadow lies the opposite
    // way.
    DrawSlices(dc, geometry, x, y, -PieGeometry::kShadowOffset, false);
    if (!title_.empty()) {
        dc.SetFont(smallFont_);
        DrawMultilineText(dc, wxRect(x, y + geometry.boxY, geometry.boxX, geometry.boxSide), title_, 8);
    }
    dc.SetPen(pen);
    dc.SetBrush(brush);
    dc.SetFont(font);
}

void PieChart::DrawSlices(wxDC& dc, const PieGeometry& geometry, int x, int y, int offset, bool shadow)
{
    dc.SetFont(largeFont_);
    const std::vector<PieSlice> slices = geometry.Slices(values_, offset);
    for (std::size_t i = 0; i < slices.size(); ++i) {
        const PieSlice& slice = slices[i];
        const wxBrush brush = shadow ? wxBrush(kShadowGrey) : BrushFor(i);
        const RgbColour edge = ScaleColour({brush.GetColour().Red(), brush.GetColour().Green(),
                                            brush.GetColour().Blue()}, 0.7);
        dc.SetBrush(brush);
        dc.SetPen(wxPen(wxColour(edge.red, edge.green, edge.blue)));
        // DrawArc runs counterclockwise from its first point to its second, whereas the slices run
        // clockwise, so the end comes first.
        if (slice.drawn)
            dc.DrawArc(Whole(slice.end.x) + x, Whole(slice.end.y) + y, Whole(slice.start.x) + x,
                       Whole(slice.start.y) + y, Whole(slice.apex.x) + x, Whole(slice.apex.y) + y);
        // Percentages belong to the second pass only, or they would appear twice, shifted.
        if (!shadow && !slice.percentText.empty()) {
            const wxSize text = dc.GetTextExtent(slice.percentText);
            dc.DrawText(slice.percentText, Whole(slice.percentAt.x) + x - text.x / 2,
                        Whole(slice.percentAt.y) + y - text.y / 2);
        }
    }
}

// Collects neighbouring slices whose labels fall on the same side into a run and lays each run out
// as a whole. A side met again later starts a new run, placed without regard to the earlier one.
void PieChart::DrawLabels(wxDC& dc, const PieGeometry& geometry, int x, int y, int offset)
{
    labelBoxes_.clear();
    dc.SetFont(smallFont_);
    const std::vector<PieSlice> slices = geometry.Slices(values_, offset);
    const int side = geometry.boxSide;
    const int bx = geometry.boxX;
    const int by = geometry.boxY;

    std::vector<LabelBox> run;
    Side runSide = Side::Left;

    // Lays out and draws one run of boxes on one side of the pie box.
    const auto flush = [&]() {
        if (run.empty())
            return;
        const bool vertical = runSide == Side::Left || runSide == Side::Right;
        // Left and bottom runs come clockwise in decreasing coordinate
        // order; each new item goes to the front so the run ascends.
        const bool reversed = runSide == Side::Left || runSide == Side::Bottom;
        std::vector<LabelBox> ordered = run;
        if (reversed)
            std::reverse(ordered.begin(), ordered.end());
        std::vector<LabelRunItem> items;
        for (const LabelBox& box : ordered) {
            // Positions count from the pie box's corner, so the chart's own top edge lies at -by.
            // With by 40, a rim at y 100 becomes 60. The extra 4 pixels leave 2 on either side of
            // the text.
            if (vertical)
                items.push_back({Whole(box.rim.y) - by, box.size.y + 4});
            else
                items.push_back({Whole(box.rim.x) - bx, box.size.x + 4});
        }
        // Side runs may use the chart's whole height: the pie's square
        // alone holds only a few boxes at the pane's usual height, and the
        // last ones ran off its lower edge.
        const std::vector<LabelRunPlacement> placed =
            vertical ? LabelRunLayout(items, kLabelMargin - by, geometry.height - kLabelMargin - by)
                     : LabelRunLayout(items, -side / 2, 5 * side / 2);
        int previousPoint = 0;
        for (std::size_t k = 0; k < ordered.size(); ++k) {
            const LabelBox& box = ordered[k];
            const LabelRunPlacement& at = placed[k];
            // A label whose leader point equals that of the last one drawn is left out. The test
            // on k is needed because previousPoint starts at 0, which can be a real leader point.
            if (k > 0 && at.leaderPoint == previousPoint)
                continue;
            previousPoint = at.leaderPoint;
            const int boxWidth = box.size.x + 4;
            const int boxHeight = box.size.y + 4;
            wxPoint edge, out, topLeft;
            switch (runSide) {
            case Side::Left:
                // The leader meets the pie box at edge and runs 5 pixels outward to out, where the
                // label box begins; the other sides mirror this.
                edge = {bx, by + at.leaderPoint};
                out = {bx - 5, edge.y};
                topLeft = {bx - 5 - boxWidth, by + at.position};
                break;
            case Side::Right:
                edge = {bx + side - 1, by + at.leaderPoint};
                out = {bx + side - 1 + 5, edge.y};
                topLeft = {out.x, by + at.position};
                break;
            case Side::Top:
                edge = {bx + at.leaderPoint, by};
                out = {edge.x, by - 5};
                topLeft = {bx + at.position, by - 5 - boxHeight};
                break;
            case Side::Bottom:
                edge = {bx + at.leaderPoint, by + side - 1};
                out = {edge.x, by + side - 1 + 5};
                topLeft = {bx + at.position, out.y};
                break;
            }
            // Whatever the run's layout, a box stays inside the chart, its
            // leader reaching it where it was moved.
            const wxPoint wanted = topLeft;
            // The outer max wins when a box is larger than the chart: a 120-pixel box in a width
            // of 100 starts at 0, not -20, and so keeps the beginning of its text visible.
            topLeft.x = std::max(0, std::min(topLeft.x, geometry.width - boxWidth));
            topLeft.y = std::max(0, std::min(topLeft.y, geometry.height - boxHeight));
            dc.SetPen(*wxBLACK_PEN);
            dc.DrawLine(Whole(box.rim.x) + x, Whole(box.rim.y) + y, edge.x + x, edge.y + y);
            dc.DrawLine(edge.x + x, edge.y + y, out.x + x, out.y + y);
            // A moved box gets a third line, from the leader's end to the nearest pixel of the
            // box. Boxes are at least 4 pixels each way, so the clamp bounds stay in order.
            if (topLeft != wanted)
                dc.DrawLine(out.x + x, out.y + y, std::clamp(out.x, topLeft.x, topLeft.x + boxWidth - 1) + x,
                            std::clamp(out.y, topLeft.y, topLeft.y + boxHeight - 1) + y);
            dc.SetBrush(wxBrush(kLabelFill));
            dc.DrawRectangle(topLeft.x + x, topLeft.y + y, boxWidth, boxHeight);
            dc.DrawText(box.text, topLeft.x + x + 2, topLeft.y + y + 2);
            // Stored relative to the chart, without the drawing origin.
            labelBoxes_.emplace_back(topLeft, wxSize(boxWidth, boxHeight));
        }
        run.clear();
    };

    // Slices without a label get no box, and labels beyond the slices are ignored.
    for (std::size_t i = 0; i < slices.size() && i < labels_.size(); ++i) {
        const PieSlice& slice = slices[i];
        LabelBox box;
        // The fraction is cut off, not rounded: 2.9 shows as 2.
        box.text = labels_[i] + " : " + wxString::Format("%d", static_cast<int>(values_[i]));
        box.size = dc.GetTextExtent(box.text);
        box.rim = slice.middle;
        const Side boxSide = SideOf(slice.middle.x - slice.apex.x, slice.middle.y - slice.apex.y);
        // The finished run must be drawn before runSide changes, since flush reads it.
        if (!run.empty() && boxSide != runSide)
            flush();
        runSide = boxSide;
        run.push_back(box);
    }
    // No change of side follows the last run, so it is drawn here.
    flush();
}

void PieChart::HideView(bool hide)
{
    Show(!hide);
    // The parent repaints the area that the chart uncovers.
    if (GetParent() != nullptr)
        GetParent()->Refresh();
}

bool PieChart::DrawView(wxDC& dc, const wxPoint& origin)
{
    Draw(dc, origin.x, origin.y);
    return true;
}

void PieChart::OnPaint(wxPaintEvent&)
{
    PaintBuffered(*this, offscreen_, [this](wxDC& dc) { Draw(dc, 0, 0); });
}

void PieChart::OnSize(wxSizeEvent& event)
{
    const wxSize client = GetClientSize();
    // Draw only uses the stored fonts, so they must fit the new size before the repaint.
    MakeFonts(PieGeometry(client.x, client.y));
    Refresh(false);
    event.Skip();
}

void PieChart::OnRightDown(wxMouseEvent& event)
{
    wxMenu menu;
    menu.Append(kCopyToClipboard, "Copy to clipboard", "Copy this window to clipboard");
    // PopupMenu returns only once the menu has closed, so a menu on the stack lives long enough;
    // the choice arrives in OnCopy.
    PopupMenu(&menu, event.GetPosition());
}

void PieChart::OnCopy(wxCommandEvent&) { CopyDrawableToClipboard(*this, *this); }
