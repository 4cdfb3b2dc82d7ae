/*
 * Prepares the data that every chart in the window draws from: the column geometry, an intensity
 * scale and a picture of an empty chart. The constructor runs the steps in a fixed order, because
 * the flags decide the geometry and DrawTemplate reads the finished geometry. The template gets
 * its boxes and lines as pixels first and its text through a device context afterwards, and is
 * then kept in both forms.
 */
#include "compare/BarChartLayout.h"

#include "core/helpers/ColourModels.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/Spot.h"
#include "model/results/AnalysisSetList.h"
#include "model/results/GroupStatistics.h"
#include "viewer/BitmapDrawing.h"
#include "viewer/DcDrawing.h"

#include <algorithm>

#include <wx/dcmemory.h>

namespace {

uint32_t Word(int red, int green, int blue) { return MakePixelWord(red, green, blue); }

// Text of the group boxes: dark blue on light colours, white on dark ones.
wxColour TextColourOn(const RgbColour& colour)
{
    return GetColourLightness(colour) > 0.4 ? wxColour(2, 1, 126) : *wxWHITE;
}

}  // namespace

BarChartLayout::BarChartLayout(AnalysisSetList& list, int& barWidthSetting, int flags, const wxFont& font)
    : flags_(flags)
{
    const SuperSpotGridTable& table = list.Table();
    std::vector<int> gels;
    for (int g = 0; g < table.GetGroupCount(); ++g)
        gels.push_back(table.GetGroupGelCount(g));
    // AverageView() reads flags_, which the initializer list has already set. A raised geometry
    // enlarges the caller's setting after this layout has been computed, so the extra 5 takes
    // effect with the next layout.
    geometry_ = ComputeBarChartGeometry(gels, barWidthSetting, AverageView());
    if (geometry_.raised)
        barWidthSetting += 5;
    scale_ = LocalScaling() ? 0.0 : ComputeGlobalScale(list);
    DrawTemplate(list, font);
}

// Single gels and group averages both count, whatever the view mode, so one scale suits both
// views. With a largest value of 5000 the scale is 0.02, and that value gives a bar of 100 pixels,
// reaching from row 205 up to row 105, just below the number boxes that end at row 100.
double BarChartLayout::ComputeGlobalScale(AnalysisSetList& list)
{
    const SuperSpotGridTable& table = list.Table();
    const GelComparison& comparison = list.Comparison();
    double largest = 0.0;
    for (int row = 0; row < table.GetRowCount(); ++row) {
        const std::optional<ComparedSuperSpot> superSpot = table.GetRowSuperSpot(row);
        if (!superSpot)
            continue;
        for (int gel = 0; gel < comparison.GelCount(); ++gel) {
            if (const Spot* spot = superSpot->SpotOnGel(gel))
                largest = std::max(largest, static_cast<double>(spot->GetNormalizedIntensity()));
        }
        for (int g = 0; g < table.GetGroupCount(); ++g) {
            const std::vector<Spot*> spots = table.GetGroupSpots(*superSpot, g);
            largest = std::max(largest, static_cast<double>(results::GroupAverageIntensity(spots)));
        }
    }
    return 100.0 / (largest > 0.0 ? largest : 1.0);
}

void BarChartLayout::DrawTemplate(AnalysisSetList& list, const wxFont& font)
{
    const int w = geometry_.width;
    const int h = BarChartGeometry::kChartHeight;
    template_.Create(w, h);
    template_.Fill(Word(200, 200, 200));
    DrawRectOutline(template_, Word(120, 120, 120), 0, 0, w, h);
    // The boxes end 5 pixels before the right edge, which is also where the last group column
    // ends, since the chart width includes a gap after each column.
    DrawBevelBox(template_, RgbColour{120, 120, 120}, 5, 5, w - 10, 20, true);
    DrawBevelBox(template_, RgbColour{130, 130, 130}, 40, 30, w - 45, 20, true);
    DrawBevelBox(template_, RgbColour{140, 140, 140}, 40, 55, w - 45, 20, true);
    DrawBevelBox(template_, RgbColour{150, 150, 150}, 40, 80, w - 45, 20, true);
    for (int y = 120; y <= 195; y += 15)
        DrawHorizontalLine(template_, Word(150, 150, 150), 40, y, w - 45);
    for (std::size_t g = 0; g < geometry_.groups.size(); ++g) {
        const BarGroupGeometry& group = geometry_.groups[g];
        DrawBevelBox(template_, list.GetGroupColour(static_cast<int>(g)), group.x, 235, group.groupWidth, 20, true);
    }

    wxMemoryDC dc(template_.SyncToBitmap());
    dc.SetFont(font);
    dc.SetTextForeground(*wxBLACK);
    // Centres a text line in a 20-pixel box. With a character height of 16, o is 2, so "Fac"
    // starts at row 33 in the box that begins at row 30.
    const int o = (20 - dc.GetCharHeight()) / 2;
    dc.DrawText("Fac", 10, o + 31);
    dc.DrawText("Avg", 10, o + 56);
    dc.DrawText("CV", 10, o + 81);
    dc.DrawText("Pos", 10, o + 211);
    dc.DrawText("Grp", 10, o + 236);
    for (std::size_t g = 0; g < geometry_.groups.size(); ++g) {
        const BarGroupGeometry& group = geometry_.groups[g];
        const RgbColour colour = list.GetGroupColour(static_cast<int>(g));
        const wxString name =
            FitTextToWidth(dc, wxString::FromUTF8(list.GetGroupName(static_cast<int>(g))), group.groupWidth - 10);
        dc.SetTextForeground(TextColourOn(colour));
        const wxSize extent = dc.GetTextExtent(name);
        dc.DrawText(name, group.x + (group.groupWidth - extent.x) / 2, o + 236);
    }
    // The bitmap must be released from the dc before its pixels are read back, otherwise the text
    // could be missing from the pixel copy.
    dc.SelectObject(wxNullBitmap);
    template_.SyncFromBitmap();
    templateBitmap_ = template_.GetBitmap();
}
