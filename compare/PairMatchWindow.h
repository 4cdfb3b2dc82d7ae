#pragma once

#include "gui/CommandIds.h"
#include "gui/widgets/ToggleNotebook.h"
#include "viewer/GelViewHost.h"

#include <memory>
#include <string>

class CoreServices;
class Experiment;
class Gel;
class GelComparison;
class GelGrid;
class GelView;
class GelViewSet;
class MatchMatrixPanel;
class MatchReport;
class PairScatterPanel;
class MatchWindowMultiMatch;
class PairMatch;
class RasterSource;
class WarpedPairMatch;
class wxPanel;

// The pair-match window: the views of one pair of gels (gel A, the pair's
// first gel, and gel B) on fixed pages: 0 "Match Matrix" (the grid of the
// owning page, re-parented here), 1 "Warped" and 2 "Non warped" (the two
// gels overlaid, orange where only A has a spot, blue where only B has
// one), 3 "Difference" (white where they agree), 4 and 5 a gel view of
// each gel, 6 a gel view of gel B warped onto A, 7 "Side by side" (a gel
// grid with both gels), 8 "Scatter plot", 9 "Report". Without a matrix
// panel (the spot picker) it has only "Side by side". TAB or the "TV"
// button returns to the page shown before.
//
// The window works on its own copy of the pair's match (WarpedPairMatch,
// with the warped image of B built on first use) and its own superspots of
// the two gels (MatchWindowMultiMatch), whose comparison the gel views of A
// and B share: their manual-matching commands edit this pair. Closing the
// window leaves the stored match as it was. Every view shares one gel view
// set: zoom, centre, history, bookmarks and the highlighted spot.
//
// "Scatter plot" and "Report" are host panels (GetScatterPlotHost,
// GetReportHost) that hold the scatter page and the report; choosing either
// page brings it up to date from the comparison.
class PairMatchWindow : public ToggleNotebook, public GelViewHost {
public:
    static constexpr int kRemoveFromView = cmd::kRemoveFromView;
    // Page indexes of the full layout.
    static constexpr int kMatrixPage = 0;
    static constexpr int kWarpedPage = 1;
    static constexpr int kNonWarpedPage = 2;
    static constexpr int kDifferencePage = 3;
    static constexpr int kGelAPage = 4;
    static constexpr int kGelBPage = 5;
    static constexpr int kWarpedGelPage = 6;
    static constexpr int kSideBySidePage = 7;
    static constexpr int kScatterPlotPage = 8;
    static constexpr int kReportPage = 9;

    // `room`: the size the window gets once shown, in which it lays out its
    // pages before it shows (none: as the owner's layout gives it later).
    PairMatchWindow(wxWindow* owner, Experiment& experiment, MatchMatrixPanel* matrixPanel, PairMatch& pair,
                    const wxSize& room = wxDefaultSize);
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
    GelViewSet& GetViewSet() { return *viewSet_; }
    GelGrid& GetSideBySide() { return *sideBySide_; }
    // The hosts of the scatter plot and the report; null in the
    // side-by-side-only layout.
    wxPanel* GetScatterPlotHost() const { return scatterHost_; }
    wxPanel* GetReportHost() const { return reportHost_; }
    // The scatter page and the report; null in the side-by-side-only
    // layout.
    PairScatterPanel* GetScatterPanel() const { return scatter_; }
    MatchReport* GetReport() const { return report_; }
    // What "Print..." goes to on the page shown: its image or gel view
    // (the first one side by side), the scatter plot, the report; null on
    // the matrix page.
    wxWindow* GetShownPrintable() const;
    // The view set of the page shown: the report's important-spots views
    // while "Report" shows, else the window's own.
    GelViewSet& GetShownViewSet();
    // Shows the first page (the matrix in the full layout).
    void SelectFirstView();
    // The page shown before the last page change (-1 before any).
    int PreviousPage() const { return previousPage_; }
    bool HasScatterPlot() const { return scatterHost_ != nullptr; }
    // The scatter plot's data are ready (it is computed when its page is
    // chosen and marked stale on any other page).
    bool ScatterDataReady() const;

    // GelViewHost
    void SetStatusText(const wxString& text) override;
    void OnViewClicked(ImageView& view, wxMouseEvent& event) override;
    void UpdateExaggerationControls() override {}
    void ShowExaggeration() override {}

private:
    void AddImagePage(RasterSource& source, const wxString& title, const wxString& barTitle);
    void AddGelPage(Gel* gel, GelComparison* comparison, const wxString& title);
    void AddSideBySide();
    wxPanel* AddHostPage(const wxString& title);
    void OnPageChanged(wxBookCtrlEvent& event);
    void OnRemoveFromView(wxCommandEvent& event);

    Experiment& experiment_;
    wxWindow* owner_;
    Gel* gelA_;
    Gel* gelB_;
    // Destroyed last to first: the view set (the views are gone by then),
    // the superspots, the match with its warped gel.
    std::unique_ptr<WarpedPairMatch> match_;
    std::unique_ptr<MatchWindowMultiMatch> multiMatch_;
    std::unique_ptr<GelViewSet> viewSet_;
    CoreServices* core_ = nullptr;
    wxString title_;
    GelGrid* sideBySide_ = nullptr;
    wxPanel* scatterHost_ = nullptr;
    wxPanel* reportHost_ = nullptr;
    PairScatterPanel* scatter_ = nullptr;
    MatchReport* report_ = nullptr;
    bool building_ = false;
    int previousPage_ = -1;
};
