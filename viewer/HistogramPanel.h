#pragma once

#include "viewer/HistogramLayout.h"
#include "viewer/OffscreenBitmap.h"

#include <wx/panel.h>

class GelHistogram;
class HistogramDialog;

// HistogramPanel: the grey-value histogram of a gel with the display range
// as a green minimum and a red maximum line. The lines are dragged with the
// left button (near a line: that line; between them: both); the panel shows
// the grey value under the pointer. It paints into an offscreen bitmap made
// at the first paint with the size of that moment (the dialog does not
// resize).
class HistogramPanel : public wxPanel {
public:
    static constexpr int kMinimumWidth = 380;
    static constexpr int kMinimumHeight = 144;

    HistogramPanel(HistogramDialog& dialog, GelHistogram& histogram);

    void SetHighlights(bool minimum, bool maximum);
    bool IsMinimumHighlighted() const { return highlightMinimum_; }
    bool IsMaximumHighlighted() const { return highlightMaximum_; }
    int GetPointerValue() const { return pointerValue_; }
    int GetDragMode() const { return dragMode_; }
    // The scale of the current range in the panel's present size.
    HistogramScale CurrentScale();
    // Draws the panel into the offscreen bitmap (as a paint does) and
    // returns it.
    OffscreenBitmap& RenderBitmap();

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);

    HistogramDialog& dialog_;
    GelHistogram& histogram_;
    int startX_ = 0;
    int startMin_ = 0;
    int startMax_ = 0;
    int pointerValue_ = -1;
    OffscreenBitmap bitmap_;
    bool highlightMinimum_ = false;
    bool highlightMaximum_ = false;
    int dragMode_ = 0;
};
