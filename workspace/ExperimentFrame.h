#pragma once

#include <functional>
#include <memory>

#include "core/experiment/ExperimentView.h"

#include <vector>

#include <wx/mdi.h>
#include <wx/notebook.h>

class AnalysisSetFrame;
class Core;
class Experiment;
class Gel;
class GelComparison;
class GelViewSet;
class MatchMatrixFrame;
class MultiMatch;
class OverviewPage;
class PairMatchWindow;
class QuickHelpWindow;
class SettingsPanel;
class SpotPickerPage;
class SuperSpot;
class ZoomViewPanel;

// ExperimentNotebook: the pages of an experiment window. Changing the page
// hides the dialogs that hide with the page they belong to; pages appear and
// disappear in the order of their window ids.
class ExperimentNotebook : public wxNotebook {
public:
    explicit ExperimentNotebook(wxWindow* parent);

    // With a title, inserts `page` after the last page of a smaller window id
    // (nothing when it is a page already); without one removes it (selecting
    // `fallback` first when it is the selected page). The window stays.
    void ShowOrHidePage(wxWindow* page, wxWindow* fallback, const wxString& title);
    // Selects every page that shows the window, from the last to the first.
    void SelectPageOf(const wxWindow* window);
};

// ExperimentFrame: the window of one open experiment, a tab of the main
// window, with the pages "Experiment" (the zoom view with the experiment
// panel), "Pair-Matches", "Settings" and "Quick Help". It is the experiment's
// view (ExperimentView) while it lives and the hub through which the main
// window's commands find the selected gels and views.
//
// From its construction it owns the experiment: destroying the window
// removes the experiment from the core's list and deletes it, which releases
// the experiment's lock. Closing it stores the window state (bookmarks,
// zoom-view gels, gels in the analysis) as "LAST_GUI_STATE", which opening
// the experiment again restores.
class ExperimentFindSpot;

class ExperimentFrame : public wxMDIChildFrame, public ExperimentView {
public:
    // Window ids of the pages.
    static constexpr int kExperimentPageId = 2;
    static constexpr int kPairMatchesPageId = 4;
    static constexpr int kPickerPageId = 5;
    static constexpr int kSettingsPageId = 6;
    static constexpr int kQuickHelpPageId = 7;

    // Creates and shows the window of the experiment, which must be in the
    // core's list.
    ExperimentFrame(wxMDIParentFrame* parent, Core& core, Experiment& experiment);
    ~ExperimentFrame() override;

    Experiment& GetExperiment() { return experiment_; }
    Core& GetCore() { return core_; }
    // True once the window's close has begun.
    bool IsClosing() const { return closing_; }

    ExperimentNotebook& GetNotebook() const { return *notebook_; }
    ZoomViewPanel* GetZoomView() const { return zoomView_; }
    // The "Experiment" page: the zoom view above the statistics charts.
    OverviewPage* GetOverviewPage() const { return overview_; }
    MatchMatrixFrame* GetPairMatchesPage() const { return pairMatchesPage_; }
    SettingsPanel* GetSettingsPage() const { return settingsPage_; }
    QuickHelpWindow* GetQuickHelpPage() const { return quickHelpPage_; }
    // The "Spot Picker" page, or null when none was made.
    SpotPickerPage* GetSpotPickerPage() const { return pickerPage_; }

    // The view set of what is on the screen: the zoom view on its "Grid" or
    // "Tab" tab; the pair-match window of the Pair-Matches page (the
    // report's important-spots views while its "Report" page shows); the
    // picker window of the "Spot Picker" page, by the same rule; else null.
    GelViewSet* GetActiveViewSet();
    // The match data the user looks at: the experiment's superspots on the
    // Experiment page and on the Pair-Matches page's matrix, those of the
    // pair-match window or the picker window while it is shown; null on the
    // other pages.
    MultiMatch* GetActiveMatch();
    // The spot selection the user works on: the experiment's comparison on
    // the Experiment page, else that of the active match (null without one).
    GelComparison* GetActiveSelection();
    // The selected gels of what the window shows (the thumbnails' selection
    // while the experiment panel is on the screen, else the marked views of
    // the active view set); the marked and the shown views. Each list may be
    // null.
    void CollectSelection(std::vector<Gel*>* gels, std::vector<wxWindow*>* markedViews,
                          std::vector<wxWindow*>* shownViews);
    // What the window's commands work on: nothing when nothing is selected.
    std::vector<Gel*> SelectedGels();
    std::vector<Gel*> AllGels();
    // The window a generic command (print) goes to, or null: the quick
    // help when shown, the one marked view, the pair-match window's shown
    // image view, scatter plot or report, the overview's current chart.
    wxWindow* GetCurrentComponent();
    // The single selected gel becomes the Experiment page's current gel (the
    // main window's update pass calls it with every update).
    void UpdateCurrentGel();

    // The find-spot dialog, made on first use and kept.
    void ShowFindSpotDialog();
    // The metadata of the superspot (cmd::kSuperSpotMetadata of the gel views'
    // popup).
    void ShowSuperSpotMetadata(SuperSpot& superSpot);
    // The operation of work-flow step `stepId`, run by the step bar on the
    // whole experiment; true for steps without one.
    bool RunStepOperation(int stepId);
    // The regulation factors window (cmd::kSpotExpressions), to the front:
    // one per experiment window, the open one reused as the user left it.
    bool ShowSpotExpressions();
    // The "Analysis Sets" window (cmd::kAnalysisSets), reused and refilled
    // when open, to the front.
    AnalysisSetFrame* ShowAnalysisSets();

    // Draws the panels, pages and views again from the model; a status line
    // that describes a gel describes it as it is now.
    void RefreshViews();
    // The status line lost a text that ended work put there: it shows what
    // this window describes now.
    void ShowStatusAfterWork();
    void ReloadExperiment();
    // The tab and the experiment panel's caption show the experiment's
    // name (with " (read only)" on the tab when it is).
    void UpdateTitle();
    // Stores the window state; false when nothing was stored.
    bool SaveGuiState();
    void RestoreGuiState();
    void CloseWindow();
    // After Recalculate Primary/Secondary Vectors: the open pair-match
    // window stays and shows the pair's new vectors.
    void OnVectorsRecalculated();

    // ExperimentView
    bool OpenPairMatch(PairMatch* match) override;
    void ShowName() override { UpdateTitle(); }
    void OnObjectChanged(Gel* gel, bool all) override;
    void RefreshGelViews() override;
    void OnMatchChanged(PairMatch* match) override;
    void OnMatchesReset() override;
    void ReloadStatistics() override;
    void RefreshCharts() override;
    void ShowPage(int id) override;
    void GetZoomViewGels(std::vector<Gel*>& gels) override;
    void CollectSelectedGels(std::vector<Gel*>& gels) override;
    void UpdateComparison() override;
    void AddToZoomView(Gel* gel) override;
    void SetGelsInAnalysis(const std::vector<Gel*>& gels, bool value) override;
    void TakeToZoomView(const std::vector<Gel*>& gels, bool onlyNew) override;
    void ReleaseContent() override;
    void ReloadWhenIdle() override;

private:
    // What the window showed when it let go of its experiment's content.
    struct ShownContent;

    // After a reload: the gels that ReleaseContent remembered, found again
    // by their ids, go back into the analysis and the zoom view; the table
    // state and the pages shown come back; the window is drawn again.
    void ShowContentAgain();
    void OnClose(wxCloseEvent& event);
    void OnComponentsChanged(wxCommandEvent& event);
    // Rebuilds the panels once a running operation has ended.
    void ScheduleRefresh();
    // After the experiment's matches changed: the pair-match page does what
    // `pairPage` says with its window, the picker image (made from the
    // matches) closes, the panels are rebuilt.
    void FollowMatches(const std::function<void(MatchMatrixFrame&)>& pairPage);
    // Reads the experiment again once no command runs any more, after an
    // operation that could not be stored was taken back.
    void OnIdleReload(wxIdleEvent& event);
    // The status line describes this window's current gel, or nothing.
    void ShowCurrentGelStatus();
    // Field 0 of the main window's status line, as shown.
    wxString StatusLineText() const;
    // The pair-match window of the Pair-Matches page and the picker window
    // of the "Spot Picker" page, each only while it is on the screen.
    PairMatchWindow* ShownPairMatchWindow() const;
    PairMatchWindow* ShownPickerWindow() const;

    Experiment& experiment_;
    Core& core_;
    ExperimentNotebook* notebook_ = nullptr;
    OverviewPage* overview_ = nullptr;
    ZoomViewPanel* zoomView_ = nullptr;
    MatchMatrixFrame* pairMatchesPage_ = nullptr;
    SettingsPanel* settingsPage_ = nullptr;
    QuickHelpWindow* quickHelpPage_ = nullptr;
    SpotPickerPage* pickerPage_ = nullptr;  // a child of the notebook, when made
    bool closing_ = false;
    bool refreshPending_ = false;
    bool reloadPending_ = false;
    std::unique_ptr<ExperimentFindSpot> findSpot_;
    // Set from ReleaseContent to ShowContentAgain.
    std::unique_ptr<ShownContent> released_;
};
