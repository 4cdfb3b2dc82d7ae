/*
 * Hosts the canvas and its two scroll bars and passes size and scroll events on to the canvas,
 * which does the layout and scrolling itself. The panel keeps no scroll position.
 */
#include "compare/MatchMatrixPanel.h"

#include "compare/MatchMatrixCanvas.h"

#include <wx/scrolbar.h>

MatchMatrixPanel::MatchMatrixPanel(wxWindow* parent, wxWindowID id, Experiment& experiment, MatchMatrixFrame* frame)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN, "panel")
{
    canvas_ = new MatchMatrixCanvas(this, experiment, frame);
    auto* horizontal = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL,
                                       wxDefaultValidator, "scrollBar");
    auto* vertical = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_VERTICAL,
                                     wxDefaultValidator, "scrollBar");
    // The bars are children of the panel, which destroys them; the canvas only gets to know them
    // here, before an event handler is bound that could need them.
    canvas_->SetScrollBars(horizontal, vertical);
    Bind(wxEVT_SIZE, &MatchMatrixPanel::OnSize, this);
    // Scroll events are command events and travel up from the bar to its parent, so binding on the
    // panel covers both bars.
    for (const auto type : {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
                            wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
                            wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
        Bind(type, &MatchMatrixPanel::OnScroll, this);
}

void MatchMatrixPanel::OnSize(wxSizeEvent& event)
{
    canvas_->LayoutScrollBars();
    canvas_->Refresh(false);
    // Skipping lets the default size handling run as well.
    event.Skip();
}

void MatchMatrixPanel::OnScroll(wxScrollEvent&)
{
    canvas_->ScrollContents();
}
