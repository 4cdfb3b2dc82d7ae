#pragma once

#include "gui/widgets/DrawableView.h"

#include <wx/panel.h>

class Experiment;
class Gel;
class wxStaticText;

// The heading of the gel match report: the experiment's name, the two gels
// (each with its group's colour and its size description) and the number
// of matches, as texts on screen and drawn for printing and the clipboard.
class MatchReportHeading : public wxPanel, public DrawableView {
public:
    MatchReportHeading(wxWindow* parent, const wxSize& size, Experiment* experiment, Gel* gelA, Gel* gelB);

    // "Number of matches: %d".
    void UpdateCounts(int matches);
    const wxString& CountText() const { return countText_; }
    // Draws the heading for paper at (x, y).
    void Draw(wxDC& dc, int x, int y);

    // DrawableView
    void MoveView(const wxPoint& position) override { Move(position); }
    wxPoint ViewPosition() const override { return GetPosition(); }
    wxString ViewTitle() const override { return "Heading"; }
    wxSize ViewSize() const override { return GetSize(); }
    void HideView(bool hide) override;
    bool DrawView(wxDC& dc, const wxPoint& origin) override;

private:
    Experiment* experiment_;
    Gel* gelA_;
    Gel* gelB_;
    wxStaticText* count_ = nullptr;
    wxString countText_;
};
