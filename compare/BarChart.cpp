/*
 * Computes the figures of one superspot's chart in the constructor and later paints them over a
 * prepared template bitmap. The constructor collects each group's spots and fills the factors,
 * averages, coefficients of variation and bars in step, one entry per group, so one group index
 * fits them all. Draw combines these with the positions in the layout's geometry and calls
 * DrawTexts last. The figures and the scale are fixed at construction, so changed intensities need
 * a new chart, while the highlight and the right-hand text may change between draws. The layout,
 * list and superspot are held by reference and must outlive the chart.
 */
#include "compare/BarChart.h"

#include "compare/BarChartLayout.h"
#include "core/helpers/ColourModels.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"
#include "model/results/AnalysisSetList.h"
#include "model/results/GroupStatistics.h"
#include "viewer/DcDrawing.h"

#include <algorithm>

#include <wx/dc.h>

namespace {

// A negative number is the marker for "no value". Zero is a real value and comes out as "0.00e0",
// since FormatBarValue writes small magnitudes with an exponent.
wxString NumberText(float value)
{
    return value < 0.0f ? wxString("N.A.") : wxString::FromUTF8(FormatBarValue(value));
}

// Dark blue on light group colours and white on dark ones, so the bar numbers stay readable
// whatever colour a group has.
wxColour TextColourOn(const RgbColour& colour)
{
    return GetColourLightness(colour) > 0.4 ? wxColour(2, 1, 126) : *wxWHITE;
}

// A raised box as DrawBevelBox draws it into pixel words: the inside filled
// (only every fourth row and column when not solid), light top and left
// edges, dark bottom and right edges.
void DrawBevelBox(wxDC& dc, const RgbColour& colour, int x, int y, int width, int height, bool solid)
{
    const wxColour fill(colour.red, colour.green, colour.blue);
    // A box needs three pixels each way to have an inside; a smaller one consists of its edges
    // only.
    if (width > 2 && height > 2) {
        if (solid) {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(wxBrush(fill));
            dc.DrawRectangle(x + 1, y + 1, width - 2, height - 2);
        } else {
            dc.SetPen(wxPen(fill));
            // The test uses the context's coordinate, not the offset in the box, so the grids of
            // neighbouring boxes line up. With y = 10 and height 12 the lines fall on rows 12, 16
            // and 20. DrawLine leaves out its end point, which keeps the lines off the right edge.
            for (int row = y + 1; row < y + height - 1; ++row) {
                if (row % 4 == 0)
                    dc.DrawLine(x + 1, row, x + width - 1, row);
            }
            for (int column = x + 1; column < x + width - 1; ++column) {
                if (column % 4 == 0)
                    dc.DrawLine(column, y + 1, column, y + height - 1);
            }
        }
    }
    const RgbColour light = LightenColour(colour, 0.7);
    const RgbColour dark = ScaleColour(colour, 0.7);
    dc.SetPen(wxPen(wxColour(light.red, light.green, light.blue)));
    dc.DrawLine(x, y, x, y + height);
    dc.DrawLine(x, y, x + width, y);
    // Drawn after the light edges, so the top right corner turns dark; starting at x + 1 leaves
    // the bottom left corner light.
    dc.SetPen(wxPen(wxColour(dark.red, dark.green, dark.blue)));
    dc.DrawLine(x + 1, y + height - 1, x + width, y + height - 1);
    dc.DrawLine(x + width - 1, y, x + width - 1, y + height);
}

// Text wider than the space is not cut but hangs over on both sides: 40 pixels of text in a width
// of 30 start at x - 5.
void CentreText(wxDC& dc, const wxString& text, int x, int width, int y)
{
    const wxSize extent = dc.GetTextExtent(text);
    dc.DrawText(text, x + (width - extent.x) / 2, y);
}

}  // namespace

BarChart::BarChart(const BarChartLayout& layout, AnalysisSetList& list, int row, SuperSpot& superSpot, int x, int y)
    : layout_(layout), list_(list), row_(row), superSpot_(superSpot), x_(x), y_(y)
{
    title_ = wxString::FromUTF8(FormatSpotLabel(&superSpot, nullptr, false));
    const SuperSpotGridTable& table = list.Table();
    const GelComparison& comparison = list.Comparison();
    const ComparedSuperSpot compared(superSpot, comparison);
    const int groups = table.GetGroupCount();
    // All groups are collected before any figure is computed, because a group's reference group
    // may come later in the order.
    std::vector<std::vector<Spot*>> spots;
    for (int g = 0; g < groups; ++g)
        spots.push_back(table.GetGroupSpots(compared, g));
    for (int g = 0; g < groups; ++g) {
        const int reference = table.GetReferenceGroup(g);
        // Two markers share this field with real factors: -2 for a group that is its own
        // reference, shown as "N.R.", and -1 for a factor that is not available, shown as "N.A.".
        float factor = -2.0f;
        if (reference != g) {
            factor = reference >= 0 && reference < groups
                         ? results::GroupRegulationFactor(spots[static_cast<std::size_t>(reference)],
                                                          spots[static_cast<std::size_t>(g)])
                         : -1.0f;
            // Folds every negative result into -1, so that none can be mistaken for the -2 marker.
            if (factor < 0.0f)
                factor = -1.0f;
        }
        factors_.push_back(factor);
        averages_.push_back(results::GroupAverageIntensity(spots[static_cast<std::size_t>(g)]));
        cvs_.push_back(results::GroupCoefficientOfVariation(spots[static_cast<std::size_t>(g)]));

        std::vector<Bar> bars;
        if (layout.AverageView()) {
            // The single bar has no gel, so it can't be highlighted, and an average marked as
            // missing becomes 0 instead of a negative height.
            bars.push_back({-1, std::max(averages_.back(), 0.0f), true});
        } else {
            // Positions in the group's spot list stand for consecutive compared gels, with null
            // where a gel has no spot. With a first gel of 3, entry 2 is gel 5; dropping the nulls
            // would shift the later bars to wrong gels.
            const int first = table.GetGroupFirstGel(g);
            const std::vector<Spot*>& groupSpots = spots[static_cast<std::size_t>(g)];
            for (std::size_t i = 0; i < groupSpots.size(); ++i) {
                const Spot* spot = groupSpots[i];
                Bar bar;
                bar.gel = first + static_cast<int>(i);
                bar.value = spot != nullptr ? spot->GetNormalizedIntensity() : 0.0f;
                bar.valid = results::IsValidSpot(spot);
                bars.push_back(bar);
            }
        }
        bars_.push_back(std::move(bars));
    }
    scale_ = layout.LocalScaling() ? ComputeLocalScale(list, superSpot) : layout.Scale();
}

// Makes the largest value 100 pixels high: a largest value of 0.8 gives 125, and 0.8 * 125 = 100.
// Starting at 0 keeps negative averages, which mean "no value", out of the result.
double BarChart::ComputeLocalScale(AnalysisSetList& list, SuperSpot& superSpot)
{
    const SuperSpotGridTable& table = list.Table();
    const ComparedSuperSpot compared(superSpot, list.Comparison());
    double largest = 0.0;
    for (int gel = 0; gel < compared.GetGelCount(); ++gel) {
        if (const Spot* spot = compared.SpotOnGel(gel))
            largest = std::max(largest, static_cast<double>(spot->GetNormalizedIntensity()));
    }
    for (int g = 0; g < table.GetGroupCount(); ++g)
        largest = std::max(largest, static_cast<double>(results::GroupAverageIntensity(table.GetGroupSpots(compared, g))));
    return largest > 0.0 ? 100.0 / largest : 100.0;
}

int BarChart::Width() const { return layout_.Width(); }

// The right and bottom edges are excluded, so charts placed edge to edge never both claim a point.
// It tests the position given to the constructor, not the one passed to Draw.
bool BarChart::Contains(int x, int y) const
{
    return x >= x_ && x < x_ + Width() && y >= y_ && y < y_ + BarChartGeometry::kChartHeight;
}

void BarChart::Draw(wxDC& dc, int x, int y) const
{
    dc.DrawBitmap(layout_.TemplateBitmap(), x, y);
    const BarChartGeometry& geometry = layout_.Geometry();
    const int base = y + BarChartGeometry::kBarBase;
    // The geometry comes from the layout and the bars from the table, so the loop stops at the
    // shorter of the two.
    for (std::size_t g = 0; g < bars_.size() && g < geometry.groups.size(); ++g) {
        const BarGroupGeometry& group = geometry.groups[g];
        const RgbColour colour = list_.GetGroupColour(static_cast<int>(g));
        const std::vector<Bar>& bars = bars_[g];
        for (std::size_t b = 0; b < bars.size(); ++b) {
            const Bar& bar = bars[b];
            // The same step as in BarChartGeometry::BarX and HitGel; if the spacing differed,
            // clicks would find the wrong bar.
            const int bx = x + group.x + static_cast<int>(b) * (group.barWidth + 3);
            const int height = BarHeight(bar.value, scale_);
            if (!layout_.AverageView()) {
                // Each bar draws its own piece of the group's average line, including the 3-pixel
                // gap to the next bar, so the pieces join up. It comes before the bar, which
                // therefore lies on top where they meet.
                const int averageHeight = BarHeight(std::max(averages_[g], 0.0f), scale_);
                const bool last = b + 1 == bars.size();
                dc.SetPen(*wxWHITE_PEN);
                dc.DrawLine(bx, base - averageHeight, bx + group.barWidth + (last ? 0 : 3), base - averageHeight);
            }
            // A value that rounds to no pixels gets no bar, but the numbered box below is drawn
            // for every bar.
            if (height > 0)
                DrawBevelBox(dc, colour, bx, base - height, group.barWidth, height, bar.valid);
            DrawBevelBox(dc, colour, bx, y + 210, group.barWidth, 20, bar.valid);
            if (!layout_.AverageView() && bar.gel >= 0 && bar.gel == highlightedGel_) {
                dc.SetPen(*wxBLACK_PEN);
                dc.SetBrush(*wxTRANSPARENT_BRUSH);
                dc.DrawRectangle(bx - 1, base - height - 1, group.barWidth + 2, height + 2);
                dc.DrawRectangle(bx - 1, y + 209, group.barWidth + 2, 22);
            }
        }
    }
    // Comes last because the bar numbers lie on the boxes just drawn.
    DrawTexts(dc, x, y);
}

void BarChart::DrawTexts(wxDC& dc, int x, int y) const
{
    const int w = Width();
    // Centres a line of text in a row 20 pixels high: a character height of 14 gives an offset of
    // 3.
    const int o = (20 - dc.GetCharHeight()) / 2;
    dc.SetTextForeground(*wxWHITE);
    const wxString title = FitTextToWidth(dc, title_, w - 20);
    const wxString right = FitTextToWidth(dc, rightText, w - 20);
    const int both = dc.GetTextExtent(title).x + dc.GetTextExtent(right).x;
    // The right-hand text takes precedence: when the two don't fit side by side, the title is left
    // out.
    if (both < w - 10 || right.empty())
        dc.DrawText(title, x + 10, y + o + 6);
    if (!right.empty())
        dc.DrawText(right, x + w - 5 - dc.GetTextExtent(right).x - 5, y + o + 6);

    const BarChartGeometry& geometry = layout_.Geometry();
    for (std::size_t g = 0; g < geometry.groups.size() && g < factors_.size(); ++g) {
        const BarGroupGeometry& group = geometry.groups[g];
        dc.SetTextForeground(*wxWHITE);
        const float factor = factors_[g];
        // The exact comparison works because the constructor stores this very constant and never
        // computes it.
        const wxString factorText = factor == -2.0f ? wxString("N.R.") : NumberText(factor);
        CentreText(dc, factorText, x + group.x, group.groupWidth, y + o + 31);
        CentreText(dc, NumberText(averages_[g]), x + group.x, group.groupWidth, y + o + 56);
        CentreText(dc, cvs_[g] < 0.0f ? wxString("N.A.") : wxString::FromUTF8(FormatBarValue(cvs_[g] * 100.0)),
                   x + group.x, group.groupWidth, y + o + 81);
        dc.SetTextForeground(TextColourOn(list_.GetGroupColour(static_cast<int>(g))));
        const std::vector<Bar>& bars = bars_[g];
        for (std::size_t b = 0; b < bars.size(); ++b) {
            const int bx = x + group.x + static_cast<int>(b) * (group.barWidth + 3);
            // Counts from 1 within the group, so it is not the index of the compared gel.
            const wxString text = layout_.AverageView() ? wxString("avg") : wxString::Format("%d", int(b) + 1);
            CentreText(dc, text, bx, group.barWidth, y + o + 211);
        }
    }
}
