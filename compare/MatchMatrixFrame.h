#pragma once

#include "gui/CommandIds.h"

#include <wx/panel.h>

class Experiment;
class Gel;
class ImageView;
class wxWindow;
class MatchMatrixPanel;
class PairMatch;
class PairMatchWindow;
class wxBoxSizer;
class wxNotebook;

// The "Pair-Matches" page of an experiment window: a notebook whose one
// page "Match Matrix" is the grid, or, while a pair is open, the pair-match
// window of that pair in its place, with the grid as that window's first
// page. At most one pair-match window exists; the grid panel is handed
// back to the notebook before a window goes and is never deleted with it.
class MatchMatrixFrame : public wxPanel {
public:
    static constexpr int kRemoveFromView = cmd::kRemoveFromView;

    MatchMatrixFrame(wxWindow* parent, wxWindowID id, Experiment& experiment);
    ~MatchMatrixFrame() override;

    // Shows the pair's window in place of the grid. A pair already shown in
    // the same order keeps its window (and page); another pair replaces it,
    // opening on the page the user last looked at (never the grid). False
    // for a null pair.
    bool ShowPairMatch(PairMatch* pair);
    // Puts the grid back and destroys the pair window; nothing without one.
    void CloseMatchWindow();
    // Builds the window again from the pair's stored match (whose vectors
    // were just recalculated), on the page it showed; closes it when the
    // pair has no stored match any more. Nothing without a window.
    void ReloadMatchWindow();
    // Closes the window when the pair (null: any) is the one it shows, in
    // the same order.
    void CloseMatchForPair(PairMatch* pair);
    // Closes the window when it shows the gel as either of its gels.
    void CloseMatchForGel(Gel* gel);
    // True when the window shows the two gels, in either order.
    bool IsShownPair(Gel* a, Gel* b) const;

    PairMatchWindow* GetPairMatchWindow() const { return window_; }
    // What "Print..." goes to while the pair-match window is on the screen
    // (its shown view, scatter plot or report), else null.
    wxWindow* GetShownImageView() const;
    MatchMatrixPanel* GetMatrixPanel() const { return panel_; }
    wxNotebook* GetNotebook() const { return notebook_; }
    // The page the next window opens on.
    int NextPage() const { return nextPage_; }

private:
    void OnRemoveFromView(wxCommandEvent& event);
    // Removes the grid page from the window and destroys the window.
    void DestroyWindow(PairMatchWindow* window);

    Experiment& experiment_;
    wxNotebook* notebook_ = nullptr;
    MatchMatrixPanel* panel_ = nullptr;
    wxBoxSizer* sizer_ = nullptr;
    PairMatchWindow* window_ = nullptr;
    int nextPage_ = 1;
};
