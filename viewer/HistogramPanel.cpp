/*
 * Draws a gel's grey-value histogram into an offscreen bitmap and turns mouse gestures over it
 * into changes of the display range. Painting and mouse handling both take the range from the
 * dialog and compute a new HistogramScale from it, so the lines on screen and the places that
 * react to the mouse agree. Moving the pointer stores highlights and a grey value that the next
 * paint shows. A press stores its position and the range at that moment, and later drag events are
 * measured against that start. In the bitmap, bars and strip are written as pixel words first,
 * then lines and texts are drawn over them.
 */
#include "viewer/HistogramPanel.h"

#include "viewer/DcDrawing.h"
#include "viewer/HistogramDialog.h"

#include "core/gel/Gel.h"
#include "core/gel/GelHistogram.h"
#include "core/image/ColourTables.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>

namespace {

const wxColour kTextColour(100, 100, 100);
const wxColour kMinimumColour(0, 180, 0);

// A parameter that is NaN or infinite counts as 0, that is as unset, so the next formula in line
// is tried.
double Intensity(const GelInfo& info, int grey)
{
    // The gel's intensity scaling, as detection reads it: a e^(b g) when
    // both are set, else c g^2, else g.
    const double a = std::isfinite(info.DelogScale()) ? info.DelogScale() : 0.0;
    const double b = std::isfinite(info.DelogRange()) ? info.DelogRange() : 0.0;
    const double c = std::isfinite(info.SquareScale()) ? info.SquareScale() : 0.0;
    // Grey 0 is reported as intensity 0, although a * e^0 would give a. With a = 2 and b = 0.01,
    // grey 100 gives 2 * e, about 5.44.
    if (a != 0 && b != 0)
        return grey == 0 ? 0.0 : a * std::exp(b * grey);
    if (c != 0)
        return c * grey * grey;
    return grey;
}

}  // namespace

HistogramPanel::HistogramPanel(HistogramDialog& dialog, GelHistogram& histogram)
    : wxPanel(&dialog, wxID_ANY, wxDefaultPosition, wxSize(kMinimumWidth, kMinimumHeight), wxBORDER_NONE, "panel"),
      dialog_(dialog), histogram_(histogram)
{
    SetMinSize(wxSize(kMinimumWidth, kMinimumHeight));
    SetBackgroundColour(wxColour(255, 255, 200));
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &HistogramPanel::OnPaint, this);
    Bind(wxEVT_KEY_DOWN, &HistogramPanel::OnKeyDown, this);
    for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION, wxEVT_LEAVE_WINDOW, wxEVT_ENTER_WINDOW})
        Bind(type, &HistogramPanel::OnMouse, this);
}

// Only stores the flags; the caller has to call Refresh for the lines to change on screen.
void HistogramPanel::SetHighlights(bool minimum, bool maximum)
{
    highlightMinimum_ = minimum;
    highlightMaximum_ = maximum;
}

HistogramScale HistogramPanel::CurrentScale()
{
    int minimum = 0;
    int maximum = 0;
    dialog_.GetRange(minimum, maximum);
    // Before the first paint there is no bitmap and the client size stands in. Afterwards the
    // bitmap's size counts, since the lines were drawn for it.
    const int w = bitmap_.IsEmpty() ? GetClientSize().x : bitmap_.GetWidth();
    const int h = bitmap_.IsEmpty() ? GetClientSize().y : bitmap_.GetHeight();
    return ComputeHistogramScale(w, h, histogram_.LowestUsed(), histogram_.HighestUsed(), histogram_.Peak(), minimum,
                                 maximum);
}

OffscreenBitmap& HistogramPanel::RenderBitmap()
{
    if (bitmap_.IsEmpty()) {
        const wxSize size = GetClientSize();
        // The lower bound keeps the rows h - 26 and h - 18, on which the layout rests, inside the
        // bitmap.
        bitmap_.Create(std::max(size.x, kMinimumWidth), std::max(size.y, kMinimumHeight));
    }
    const int w = bitmap_.GetWidth();
    const int h = bitmap_.GetHeight();
    // Taken after the bitmap exists, so that the scale is computed for the same w and h as the
    // drawing below.
    const HistogramScale scale = CurrentScale();
    const bool colour = histogram_.ColourMode();
    const auto& words = WorkingColourTable().entries;
    const std::span<const uint32_t> palette(words.data(), words.size());

    // Background, bars and scale strip as pixel words.
    bitmap_.Fill(MakePixelWord(255, 255, 220));
    const auto columns = ComputeHistogramColumns(histogram_.Counts(), scale, w, h, colour, palette);
    for (int x = 0; x < w; ++x) {
        const HistogramColumn& column = columns[static_cast<std::size_t>(x)];
        // A column without a bar has top 1 and bottom 0, so the loop does not run. The other
        // bounds keep the writes inside the bitmap.
        for (int y = std::max(column.top, 0); y <= column.bottom && y < h; ++y)
            bitmap_.At(x, y) = column.colour;
    }
    for (int x = 0; x < w; ++x) {
        const uint32_t word = HistogramStripColour(x, w, colour, palette);
        for (int y = std::max(h - 18, 0); y < h; ++y)
            bitmap_.At(x, y) = word;
    }

    // Lines, frame and texts through a device context.
    wxMemoryDC dc(bitmap_.SyncToBitmap());
    // Without a transparent brush the frame rectangle below would be filled and cover the bars.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(wxColour(130, 130, 130)));
    dc.DrawRectangle(0, 0, w, h);
    dc.SetPen(*wxBLACK_PEN);
    // With h = 144 the base line is row 118 and the strip begins at row 126. wxDC leaves out a
    // line's end point, hence w and not w - 1.
    dc.DrawLine(0, h - 26, w, h - 26);
    if (histogram_.UserSelection() >= 0) {
        const int x = HistogramLineX(histogram_.UserSelection(), scale);
        dc.DrawLine(x, 0, x, h - 26);
    }
    dc.SetPen(wxPen(*wxRED, highlightMaximum_ ? 2 : 1));
    dc.DrawLine(scale.maxX, 0, scale.maxX, h - 26);
    // Joins the foot of the maximum line to the right end of the strip; the minimum line gets the
    // same at the left end. The strip thus reads as the range between the lines, stretched to the
    // panel's width.
    dc.DrawLine(scale.maxX, h - 26, w - 2, h - 18);
    // Drawn after the red line, so green shows where both fall on the same column.
    dc.SetPen(wxPen(kMinimumColour, highlightMinimum_ ? 2 : 1));
    dc.DrawLine(scale.minX, 0, scale.minX, h - 26);
    dc.DrawLine(1, h - 18, scale.minX, h - 26);
    dc.SetPen(wxPen(wxColour(100, 100, 100)));
    dc.DrawLine(0, 0, 0, h);
    dc.DrawLine(0, 0, w, 0);
    dc.SetPen(wxPen(wxColour(230, 230, 230)));
    dc.DrawLine(0, h - 1, w, h - 1);
    dc.DrawLine(w - 1, 0, w - 1, h - 1);

    GelInfo& info = dialog_.GetGel().Info();
    const GreyEncoding encoding = info.SquareScale() != 0.0  ? GreyEncoding::SquareRoot
                                  : info.DelogRange() != 0.0 ? GreyEncoding::Logarithmic
                                                             : GreyEncoding::Plain;
    // The pointer value may be -1 for unset. Its intensity is then computed for grey 0, and
    // pointerValue_ itself tells HistogramTexts that there is no pointer.
    const auto texts = HistogramTexts(encoding, histogram_.UsedLevels(), Intensity(info, histogram_.HighestUsed()),
                                      Intensity(info, histogram_.LowestUsed()), histogram_.UserSelection(),
                                      pointerValue_, Intensity(info, std::max(pointerValue_, 0)));
    dc.SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    int y = 8;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The pointer's text is taken to be the last one. It gets the colour of the line that a
        // press would take, and stays grey when both lines or neither are highlighted.
        const bool pointerText = pointerValue_ != -1 && i + 1 == texts.size();
        wxColour colour = kTextColour;
        if (pointerText && highlightMinimum_ && !highlightMaximum_)
            colour = kMinimumColour;
        else if (pointerText && highlightMaximum_ && !highlightMinimum_)
            colour = *wxRED;
        dc.SetTextForeground(colour);
        y = DrawTextRightAligned(dc, wxString::FromUTF8(texts[i]), w - 8, y) + 1;
    }
    // The bitmap has to leave the device context before its pixels are read back.
    dc.SelectObject(wxNullBitmap);
    bitmap_.SyncFromBitmap();
    return bitmap_;
}

// Each paint renders the bitmap anew, so a change of range, highlight or pointer value needs no
// more than a Refresh.
void HistogramPanel::OnPaint(wxPaintEvent& /*event*/)
{
    wxPaintDC dc(this);
    RenderBitmap();
    dc.DrawBitmap(bitmap_.GetBitmap(), 0, 0);
}

void HistogramPanel::OnMouse(wxMouseEvent& event)
{
    const HistogramScale scale = CurrentScale();
    const int xPrime = event.GetX() - 1;
    const int dMax = xPrime - scale.maxX;
    const int dMin = xPrime - scale.minX;
    if (event.Leaving()) {
        pointerValue_ = -1;
        SetHighlights(false, false);
        Refresh();
        return;
    }
    if (event.LeftDown()) {
        startX_ = xPrime;
        // The range at the press is the base for the whole drag, so a new position is measured
        // from here and not from the step before.
        dialog_.GetRange(startMin_, startMax_);
        dragMode_ = HistogramDragMode(xPrime, scale);
        if (!HasCapture())
            CaptureMouse();
        return;
    }
    if (event.LeftUp()) {
        if (HasCapture())
            ReleaseMouse();
        dragMode_ = 0;
        dialog_.ReleaseBookmarkTools();
        Refresh();
        return;
    }
    // Moving() means motion without a button held, so highlights and pointer value stay as they
    // are during a drag.
    if (!event.Dragging() && event.Moving()) {
        SetCursor(wxNullCursor);
        SetHighlights(false, false);
        pointerValue_ = HistogramValueAt(xPrime, scale);
        // The maximum is tested first. With the lines at columns 100 and 112, x' = 106 is 6 away
        // from both and takes the maximum.
        if (std::abs(dMax) < 10) {
            SetCursor(wxCursor(wxCURSOR_SIZEWE));
            SetHighlights(false, true);
        } else if (std::abs(dMin) < 10) {
            SetCursor(wxCursor(wxCURSOR_SIZEWE));
            SetHighlights(true, false);
        } else if (dMax < 0 && dMin > 0) {
            SetCursor(wxCursor(wxCURSOR_HAND));
            SetHighlights(true, true);
        }
        Refresh();
        return;
    }
    if (event.Dragging() && event.LeftIsDown()) {
        int minimum = 0;
        int maximum = 0;
        // Read again at each step, because the steps before have already changed the range through
        // ApplyRange.
        dialog_.GetRange(minimum, maximum);
        const HistogramRange r =
            HistogramDragRange(dragMode_, xPrime, startX_, startMin_, startMax_, minimum, maximum, scale);
        const int w = bitmap_.IsEmpty() ? GetClientSize().x : bitmap_.GetWidth();
        if (dragMode_ == 1) {
            histogram_.SetMaxLine(r.maximum);
            // With the pointer beyond the panel's edge the repaint is left out, but the range
            // still goes to the dialog below.
            if (xPrime < w)
                Refresh();
        } else if (dragMode_ == 2) {
            histogram_.SetMinLine(r.minimum);
            if (xPrime > -2)
                Refresh();
        } else if (dragMode_ == 3) {
            histogram_.SetMinLine(r.minimum);
            histogram_.SetMaxLine(r.maximum);
            Refresh();
        }
        dialog_.ApplyRange(r.minimum, r.maximum);
    }
}

void HistogramPanel::OnKeyDown(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE) {
        dialog_.HideWithoutStoring();
        event.Skip();
    }
}
