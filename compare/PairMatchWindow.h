#pragma once

#include "viewer/GelViewHost.h"

#include <memory>
#include <string>

#include <wx/notebook.h>

class Core;
class Experiment;
class Gel;
class GelComparison;
class MatchMatrixPanel;
class MatchWindowMultiMatch;
class PairMatch;
class ViewSet;
class WarpedPairMatch;

// The pair-match window: the views of one pair of gels (gel A, the pair's
// first gel, and gel B) on fixed pages: 0 "Match Matrix" (the grid of the
// owning page, re-parented here), 1 "Warped" and 2 "Non warped" (the two
// gels overlaid, orange where only A has a spot, blue where only B has
// one), 3 "Difference" (white where they agree), 4 and 5 each gel, 6 gel B
// warped onto A, 7 "Side by side", 8 "Scatter plot", 9 "Report". Without a
// matrix panel (the spot picker) it has only "Side by side".
//
// The window works on its own copy of the pair's match (WarpedPairMatch,
// with the warped image of B built on first use) and its own superspots of
// the two gels (MatchWindowMultiMatch); closing it leaves the stored match
// as it was. Every view shares one view set: zoom, centre and history.
//
// The gel pages show the gels in image views until the gel view with its
// spot editing can take their place; "Scatter plot" and "Report" hold
// placeholders so that the page indexes stay fixed.
class PairMatchWindow : public wxNotebook, public GelViewHost {
public:
    static constexpr int kRemoveFromView = 1947;

    PairMatchWindow(wxWindow* owner, Experiment& experiment, MatchMatrixPanel* matrixPanel, PairMatch& pair);
    ~PairMatchWindow() override;

    // "Match '%s' / '%s' contains %d primary, %d secondary and %d hand
    // vectors." with the stored match's counts (the window's own match
    // when the matrix has none).
    wxString GetDescription();

    Gel* GelA() const { return gelA_; }
    Gel* GelB() const { return gelB_; }
    const wxString& GetTitleText() const { return title_; }
    WarpedPairMatch& GetMatch() { return *match_; }
    MatchWindowMultiMatch& GetMultiMatch() { return *multiMatch_; }
    GelComparison& GetComparison();
    ViewSet& GetViewSet() { return *viewSet_; }
    // The page shown before the last page change (-1 before any).
    int PreviousPage() const { return previousPage_; }
    bool HasScatterPlot() const { return hasScatterPlot_; }
    // The scatter plot's data are ready (it is computed when its page is
    // chosen and marked stale on any other page).
    bool ScatterDataReady() const { return scatterReady_; }

    // GelViewHost
    void SetStatusText(const wxString& text) override;
    void OnViewClicked(ImageView& view, wxMouseEvent& event) override;
    void UpdateExaggerationControls() override {}
    void ShowExaggeration() override {}

private:
    void AddImagePage(wxWindow* parent, class RasterSource& source, const wxString& title, const wxString& barTitle);
    wxWindow* MakeSideBySide();
    void OnPageChanged(wxBookCtrlEvent& event);
    void OnRemoveFromView(wxCommandEvent& event);

    Experiment& experiment_;
    wxWindow* owner_;
    Gel* gelA_;
    Gel* gelB_;
    std::unique_ptr<WarpedPairMatch> match_;
    std::unique_ptr<MatchWindowMultiMatch> multiMatch_;
    std::unique_ptr<ViewSet> viewSet_;
    std::unique_ptr<class GelImageSource> sourceA_;
    std::unique_ptr<class GelImageSource> sourceB_;
    std::unique_ptr<class GelImageSource> sourceWarped_;
    Core* core_ = nullptr;
    wxString title_;
    bool building_ = false;
    bool hasScatterPlot_ = false;
    bool scatterReady_ = false;
    int previousPage_ = -1;
};
