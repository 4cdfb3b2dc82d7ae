#pragma once

#include <wx/window.h>

class Experiment;
class MatchMatrixCanvas;
class MatchMatrixFrame;

// The grid's window: a sunken panel that owns the match matrix canvas and
// its two scroll bars and lets the canvas fill its client area. It is the
// first page of an open pair-match window and goes back to the page's
// notebook when that window closes.
class MatchMatrixPanel : public wxWindow {
public:
    MatchMatrixPanel(wxWindow* parent, wxWindowID id, Experiment& experiment, MatchMatrixFrame* frame);

    MatchMatrixCanvas& GetCanvas() { return *canvas_; }

private:
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollEvent& event);

    MatchMatrixCanvas* canvas_ = nullptr;
};
