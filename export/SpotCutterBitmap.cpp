/*
 * Paints the wizard's side picture in code instead of loading an image: a stained gel, a cutting
 * head above one ringed spot, and a well plate below. The three drawing helpers share one device
 * context, and the gel and the cutter get the same origin and the same spot index, so the head
 * stays over its spot when the gel is moved. Later drawing covers earlier drawing, which makes the
 * order background, gel, cutter, plate matter.
 */
#include "export/SpotCutterBitmap.h"

#include <array>
#include <memory>

#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>

namespace {

constexpr int kWidth = 120;
constexpr int kHeight = 280;

// Spots of the gel: centre and radii in pixels of the gel's frame, the
// darkness of their stain (0 light, 255 dark).
struct GelSpot {
    int x;
    int y;
    int rx;
    int ry;
    int stain;
};
// The order counts: kCutSpot is an index into this list, at present the spot at (66, 48).
// Inserting a spot before it would move the ring and the cutting head to another one.
constexpr std::array<GelSpot, 14> kSpots{{{14, 18, 5, 4, 150},
                                          {33, 14, 7, 5, 210},
                                          {58, 22, 4, 4, 120},
                                          {76, 15, 6, 4, 180},
                                          {20, 44, 6, 6, 230},
                                          {44, 40, 4, 3, 140},
                                          {66, 48, 8, 6, 200},
                                          {86, 38, 4, 5, 110},
                                          {12, 72, 4, 3, 130},
                                          {35, 68, 7, 5, 170},
                                          {55, 80, 5, 4, 220},
                                          {80, 74, 6, 5, 160},
                                          {26, 96, 5, 3, 120},
                                          {68, 100, 4, 4, 190}}};
// The spot under the cutting head.
constexpr int kCutSpot = 6;

void DrawGel(wxDC& dc, const wxPoint& origin)
{
    const wxSize size(96, 112);
    dc.SetPen(wxPen(wxColour(70, 90, 120), 2));
    dc.GradientFillLinear(wxRect(origin, size), wxColour(214, 226, 240), wxColour(184, 200, 222), wxSOUTH);
    // With a transparent brush the rectangle adds only the frame and leaves the gradient visible.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(wxRect(origin, size));
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (const GelSpot& spot : kSpots) {
        // Darker stain gives a lower level: 230 gives 200 - 172 = 28 and the colour (14, 14, 74).
        // Even 255 leaves 9, so the value does not drop below 0 in the cast.
        const unsigned char level = static_cast<unsigned char>(200 - spot.stain * 3 / 4);
        dc.SetBrush(wxBrush(wxColour(level / 2, level / 2, static_cast<unsigned char>(level / 2 + 60))));
        dc.DrawEllipse(origin.x + spot.x - spot.rx, origin.y + spot.y - spot.ry, 2 * spot.rx, 2 * spot.ry);
    }
    // The spot to cut, ringed.
    const GelSpot& cut = kSpots[kCutSpot];
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(wxColour(230, 40, 30), 2));
    dc.DrawCircle(origin.x + cut.x, origin.y + cut.y, cut.rx + 4);
}

// The cutting head: a carriage on a rail above the gel and its tube down to
// the ringed spot.
void DrawCutter(wxDC& dc, const wxPoint& gelOrigin)
{
    const GelSpot& cut = kSpots[kCutSpot];
    const int x = gelOrigin.x + cut.x;
    // Ends 2 pixels above the spot's upper edge: 60 + 48 - 6 - 2 = 100 for the gel at y 60.
    const int tip = gelOrigin.y + cut.y - cut.ry - 2;
    dc.SetPen(wxPen(wxColour(90, 90, 90), 1));
    dc.SetBrush(wxBrush(wxColour(150, 150, 150)));
    dc.DrawRectangle(6, 12, kWidth - 12, 6);
    dc.SetBrush(wxBrush(wxColour(60, 100, 160)));
    dc.DrawRoundedRectangle(x - 14, 6, 28, 26, 4);
    dc.SetBrush(wxBrush(wxColour(200, 200, 205)));
    // The tube starts at the carriage's lower edge, 6 + 26 = 32, and its height of tip - 36 ends
    // it at tip - 4, where the pointed end begins.
    dc.DrawRectangle(x - 3, 32, 6, tip - 36);
    dc.SetBrush(wxBrush(wxColour(120, 120, 125)));
    const std::array<wxPoint, 3> point{wxPoint(x - 3, tip - 4), wxPoint(x + 3, tip - 4), wxPoint(x, tip)};
    dc.DrawPolygon(static_cast<int>(point.size()), point.data());
}

// A 96-well plate seen from above, its first wells filled with cut spots.
void DrawPlate(wxDC& dc, const wxPoint& origin)
{
    constexpr int kColumns = 12;
    constexpr int kRows = 8;
    constexpr int kPitch = 8;
    dc.SetPen(wxPen(wxColour(80, 80, 80), 1));
    dc.SetBrush(wxBrush(wxColour(236, 236, 228)));
    dc.DrawRoundedRectangle(origin.x, origin.y, kColumns * kPitch + 8, kRows * kPitch + 8, 3);
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            // Counts the wells row by row: 19 fills the first row of 12 and seven wells of the
            // second.
            const bool filled = row * kColumns + column < 19;
            dc.SetBrush(filled ? wxBrush(wxColour(70, 70, 130)) : *wxWHITE_BRUSH);
            // The 4 is the plate's margin, half of the 8 added to its size. A radius of 3 in a
            // pitch of 8 leaves a gap between neighbouring wells.
            dc.DrawCircle(origin.x + 4 + column * kPitch + kPitch / 2, origin.y + 4 + row * kPitch + kPitch / 2,
                          kPitch / 2 - 1);
        }
    }
}

}  // namespace

wxBitmap SpotCutterWizardBitmap()
{
    wxBitmap bitmap(kWidth, kHeight, 24);
    wxMemoryDC memory(bitmap);
    memory.GradientFillLinear(wxRect(0, 0, kWidth, kHeight), wxColour(250, 250, 252), wxColour(206, 218, 234),
                              wxSOUTH);
    // Anti-aliased where the platform can; the plain device context else.
    std::unique_ptr<wxGCDC> smooth;
    if (wxGraphicsRenderer::GetDefaultRenderer() != nullptr)
        smooth = std::make_unique<wxGCDC>(memory);
    wxDC& dc = smooth != nullptr ? static_cast<wxDC&>(*smooth) : static_cast<wxDC&>(memory);
    const wxPoint gel(12, 60);
    DrawGel(dc, gel);
    DrawCutter(dc, gel);
    DrawPlate(dc, wxPoint(6, 190));
    // The smoothing context draws through the memory context, so it must finish and go first. Only
    // then is the bitmap deselected, which has to happen before it is handed out.
    smooth.reset();
    memory.SelectObject(wxNullBitmap);
    return bitmap;
}
