#pragma once

#include <wx/colour.h>
#include <wx/font.h>

// SpotLabelStyle: how every spot label of the program looks: font and text
// colour, the box's border and background (each with a highlighted form for
// the label being dragged) and the connector arrow of moved labels. One
// style for the whole program, in memory only: each start begins with the
// defaults. Widths are pixels in [0, 10]; a width of 0 or the "no" switches
// leave that part undrawn.
struct SpotLabelStyle {
    wxFont font;
    wxColour textColour{0, 0, 0};
    wxColour borderColour{0, 0, 208};
    wxColour highlightedBorderColour{192, 192, 192};
    wxColour backgroundColour{255, 255, 255};
    wxColour highlightedBackgroundColour{255, 255, 255};
    int borderWidth = 1;
    int arrowWidth = 1;
    bool noBorder = false;
    bool transparentBackground = false;
    bool noArrow = false;

    // The defaults, with window_constants' label font.
    static SpotLabelStyle Defaults();
};

// The program's label style (the defaults until the label properties dialog
// applies another).
SpotLabelStyle& CurrentSpotLabelStyle();

// Mode bits of label drawing.
namespace label_mode {
inline constexpr int kMeasureOnly = 1;   // measured and entered, not drawn
inline constexpr int kSkipCurrent = 2;   // the current label is left out
inline constexpr int kArrow = 4;         // a connector arrow to the spot
inline constexpr int kHighlighted = 8;   // highlighted colours
inline constexpr int kNoRegion = 64;     // the rectangle does not join the label region
}  // namespace label_mode

// What a label's pen and brush are, as plain values.
struct LabelPaint {
    bool penShown = false;
    wxColour penColour;
    int penWidth = 0;
    bool brushShown = false;
    wxColour brushColour;
};

// The pen and brush of a label box (or of its arrow with label_mode::kArrow)
// in `mode`; widths are multiplied by `scale` (printing).
LabelPaint ComputeLabelPaint(const SpotLabelStyle& style, int mode, float scale);
