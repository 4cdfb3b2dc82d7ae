#include "workspace/ExperimentFrame.h"

#include "compare/GroupScatterPlot.h"
#include "compare/MatchMatrixFrame.h"
#include "compare/MatchReport.h"
#include "compare/PairMatchWindow.h"
#include "core/experiment/Core.h"
#include "core/base/LazyObject.h"
#include "core/base/ProgressScope.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentPages.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/journal/OperationCodes.h"
#include "core/journal/WorkflowSteps.h"
#include "core/multimatch/MatchWindowMultiMatch.h"
#include "core/multimatch/SuperSpot.h"
#include "core/settings/CoreSettings.h"
#include "core/operation/OperationManager.h"
#include "export/SpotPickerPage.h"
#include "compare/RegulationFactorsFrame.h"
#include "gui/DataToolWindowRegistry.h"
#include "gui/FirstLayout.h"
#include "gui/MessageBox.h"
#include "gui/StatusDialogScope.h"
#include "gui/WindowHelpers.h"
#include "gui/settings/SettingsPanel.h"
#include "gui/settings/SpotDetectionWizardDialog.h"
#include "gui/widgets/QuickHelpWindow.h"
#include "gui/widgets/SelectableContainer.h"
#include "workspace/ExperimentFindSpot.h"
#include "workspace/ExperimentPanel.h"
#include "results/AnalysisSetFrame.h"
#include "results/SpotTableCtrl.h"
#include "workspace/GuiState.h"
#include "metadata/MetadataPanelDialog.h"
#include "workspace/OverviewChartBook.h"
#include "workspace/OverviewPage.h"
#include "workspace/WorkspaceHooks.h"
#include "workspace/ZoomViewPanel.h"
#include "viewer/GelTableBook.h"
#include "viewer/GelView.h"
#include "viewer/GelViewSet.h"

#include <algorithm>
#include <string>

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

namespace {

constexpr int kSuperSpotEntity = 5;

bool Contains(const std::vector<Gel*>& gels, const Gel* gel)
{
    return std::find(gels.begin(), gels.end(), gel) != gels.end();
}

// What restoring the stored state drives: the window itself.
class FrameStateTarget : public GuiStateTarget {
public:
    explicit FrameStateTarget(ExperimentFrame& frame) : frame_(frame) {}

    void SetBookmark(int index, int x, int y, double zoom) override
    {
        if (ZoomViewPanel* zoomView = frame_.GetZoomView())
            zoomView->GetViewSet().SetBookmark(index, ViewEntry{x, y, zoom});
    }
    void SetGelsInAnalysis(const std::vector<Gel*>& gels, bool value) override
    {
        frame_.SetGelsInAnalysis(gels, value);
    }
    void ReloadStatistics() override { frame_.ReloadStatistics(); }
    void ApplyTableState(const GuiTableState& state) override
    {
        if (OverviewPage* page = frame_.GetOverviewPage())
            page->GetChartBook().ApplyTableState(state);
    }
    void TakeToZoomView(const std::vector<Gel*>& gels, bool onlyNew) override
    {
        frame_.TakeToZoomView(gels, onlyNew);
    }

private:
    ExperimentFrame& frame_;
};

// A gel by the ids it is stored under, which find it again after the
// experiment was freed and read anew; {0, 0} for a gel never stored.
struct GelKey {
    int group = 0;
    int gel = 0;
};

GelKey KeyOf(const Gel& gel)
{
    if (gel.DatabaseId() == 0 || gel.Group() == nullptr)
        return {};
    return {gel.Group()->Id(), gel.DatabaseId()};
}

std::vector<GelKey> KeysOf(const std::vector<Gel*>& gels)
{
    std::vector<GelKey> keys;
    for (const Gel* gel : gels) {
        if (const GelKey key = KeyOf(*gel); key.gel != 0)
            keys.push_back(key);
    }
    return keys;
}

// The gels of the keys that the experiment still has, in the keys' order.
std::vector<Gel*> FindGels(Experiment& experiment, const std::vector<GelKey>& keys)
{
    std::vector<Gel*> gels;
    for (const GelKey& key : keys) {
        if (Gel* gel = experiment.FindGel(key.group, key.gel))
            gels.push_back(gel);
    }
    return gels;
}

// Every open experiment window: an unload of the model reaches all their
// experiments, so all of them let go of what they show first.
std::vector<ExperimentFrame*>& OpenFrames()
{
    static std::vector<ExperimentFrame*> frames;
    return frames;
}

}  // namespace

struct ExperimentFrame::ShownContent {
    std::vector<GelKey> analysisGels;
    std::vector<GelKey> zoomGels;
    GuiTableState table;
    int zoomPage = -1;  // the zoom view's inner page
    int tabPage = -1;   // the "Tab" book's page
};

// ---- ExperimentNotebook --------------------------------------------------------

ExperimentNotebook::ExperimentNotebook(wxWindow* parent)
    : wxNotebook(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "notebook")
{
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
        event.Skip();
        if (event.GetEventObject() == this)
            HideAutohideDialogs();
    });
}

void ExperimentNotebook::ShowOrHidePage(wxWindow* page, wxWindow* fallback, const wxString& title)
{
    if (!page)
        return;
    const int count = static_cast<int>(GetPageCount());
    if (!title.empty()) {
        int after = -1;
        for (int i = count - 1; i >= 0; --i) {
            if (GetPage(static_cast<size_t>(i)) == page)
                return;
            if (GetPage(static_cast<size_t>(i))->GetId() < page->GetId()) {
                after = i;
                break;
            }
        }
        // A hidden window would be a page that cannot be selected.
        page->Show();
        InsertPage(static_cast<size_t>(after + 1), page, title, false);
        // Its windows were laid out while it was no page, at whatever size
        // it had then: they get the page's room before GTK allocates them.
        LayOutNewPage(*this, *page);
        return;
    }
    for (int i = count - 1; i >= 0; --i) {
        if (GetPage(static_cast<size_t>(i)) != page)
            continue;
        if (GetSelection() == i)
            SelectPageOf(fallback);
        Hide();
        RemovePage(static_cast<size_t>(i));
        page->Hide();
        Refresh();
        Show();
        return;
    }
}

void ExperimentNotebook::SelectPageOf(const wxWindow* window)
{
    for (int i = static_cast<int>(GetPageCount()) - 1; i >= 0; --i) {
        if (GetPage(static_cast<size_t>(i)) == window)
            SetSelection(static_cast<size_t>(i));
    }
}

// ---- Construction ---------------------------------------------------------------

ExperimentFrame::ExperimentFrame(wxMDIParentFrame* parent, Core& core, Experiment& experiment)
    : wxMDIChildFrame(parent, wxID_ANY, "Experiment", wxDefaultPosition, wxDefaultSize,
                      wxDEFAULT_FRAME_STYLE | wxCLIP_CHILDREN, "frame"),
      experiment_(experiment),
      core_(core)
{
    experiment_.SetView(this);
    OpenFrames().push_back(this);
    notebook_ = new ExperimentNotebook(this);
    overview_ = new OverviewPage(notebook_, kExperimentPageId, experiment_);
    zoomView_ = &overview_->GetZoomView();
    pairMatchesPage_ = new MatchMatrixFrame(notebook_, kPairMatchesPageId, experiment_);
    settingsPage_ = new SettingsPanel(notebook_, kSettingsPageId, experiment_.Settings());
    quickHelpPage_ = new QuickHelpWindow(notebook_, kQuickHelpPageId);
    if (const auto& makePickerPage = GetWorkspaceHooks().makeSpotPickerPage)
        pickerPage_ = makePickerPage(notebook_, kPickerPageId, this);
    notebook_->AddPage(overview_, "Experiment", false);
    notebook_->AddPage(pairMatchesPage_, "Pair-Matches", false);
    notebook_->AddPage(settingsPage_, "Settings", false);
    notebook_->AddPage(quickHelpPage_, "Quick Help", false);
    notebook_->SetSelection(0);

    Bind(wxEVT_CLOSE_WINDOW, &ExperimentFrame::OnClose, this);
    Bind(wxEVT_IDLE, &ExperimentFrame::OnIdleReload, this);
    Bind(wxEVT_MENU, &ExperimentFrame::OnComponentsChanged, this, container_ids::kComponentsAdded);
    Bind(wxEVT_MENU, &ExperimentFrame::OnComponentsChanged, this, container_ids::kComponentsRemoved);
    // The spot labels of every window take their table texts from one hub:
    // the window the person turns to makes it its own.
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
        event.Skip();
        if (event.GetActive() && !closing_ && overview_) {
            overview_->GetChartBook().MakeLabelSource();
            ShowCurrentGelStatus();
        }
    });
    // Another page hides the scatter plot whose point the status line may
    // still describe.
    notebook_->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [this](wxBookCtrlEvent& event) {
        event.Skip();
        if (event.GetEventObject() == notebook_ && overview_)
            if (GroupScatterPlot* scatter = overview_->GetChartBook().GetScatterPlot())
                scatter->ClearHoverText();
    });

    // Laid out at the room it gets before GTK first allocates it: in wxGTK
    // the main window's client window is GTK's notebook, and this window
    // one of its pages, whose tab shows (and counts) only once it is shown.
    // The stored state comes after: the chart book is split off below the
    // zoom view, and the gel views are made, in the room they really get,
    // not in the default size of a new window.
    Show();
    if (wxWindow* client = GetParent())
        LayOutAtSize(*this, NotebookPageRoom(*client));
    RestoreGuiState();
    wxCommandEvent added(wxEVT_MENU, container_ids::kComponentsAdded);
    added.SetEventObject(notebook_);
    notebook_->GetEventHandler()->ProcessEvent(added);
    experiment_.EnsureLoaded();
    UpdateTitle();
}

ExperimentFrame::~ExperimentFrame()
{
    std::erase(OpenFrames(), this);
    SaveGuiState();
    closing_ = true;
    if (pickerPage_)
        pickerPage_->ClosePickerImage(nullptr);
    if (SpotDetectionWizardDialog* wizard = SpotDetectionWizardDialog::Current())
        wizard->Cancel();
    // The plain window's Show: GTK's MDI child is a notebook page, and the
    // top-level Show would move it as a window.
    wxWindow::Show(false);
    // A pair-match window's views and superspots hold the experiment's
    // gels, which are detached next.
    if (pairMatchesPage_)
        pairMatchesPage_->CloseMatchWindow();
    experiment_.SetView(nullptr);
    experiment_.GetMultiMatch().ClearSuperSpots();
    const std::vector<Gel*> gels = AllGels();
    SetGelsInAnalysis(gels, false);
    for (Gel* gel : gels)
        experiment_.DetachGel(*gel, false);
    // The pages point into the experiment: they go before it does; the gel
    // views first, while the window is still realized.
    if (zoomView_)
        zoomView_->DestroyViewPages();
    notebook_->DeleteAllPages();
    DestroyChildren();
    // The experiment goes with its window; its destructor releases the lock.
    core_.Experiments().Remove(&experiment_, true);
}

void ExperimentFrame::OnClose(wxCloseEvent& event)
{
    CloseMetadataPanel();
    // The analysis-sets window stores its edits when it closes; destroyed
    // with this window it would not.
    AnalysisSetFrame* sets =
        overview_ ? AnalysisSetFrame::FindFor(overview_->GetChartBook().GetAnalysisSetList()) : nullptr;
    if (sets)
        sets->Close(true);
    closing_ = true;
    core_.SetStatusText("");  // it may describe a gel of this experiment
    event.Skip();  // the framework destroys the window
}

void ExperimentFrame::CloseWindow() { Close(false); }

void ExperimentFrame::ShowCurrentGelStatus()
{
    // The status line is the main window's, shared by every experiment
    // window: it described the gel last pointed at in the window left. A
    // running operation's progress text stays.
    if (ProgressScope::Current() != nullptr)
        return;
    Gel* gel = overview_ != nullptr ? overview_->GetCurrentGel() : nullptr;
    if (zoomView_)
        zoomView_->DescribeGel(gel);
    else
        core_.SetStatusText(gel != nullptr ? gel->GetDescription() : std::string());
}

void ExperimentFrame::ShowStatusAfterWork()
{
    if (closing_ || ProgressScope::Current() != nullptr)
        return;
    // The selected gel, which the work acted on, else the gel described
    // before the work; each as the work left it.
    const Gel* current = overview_ != nullptr ? overview_->GetCurrentGel() : nullptr;
    if (current != nullptr || !zoomView_ || !zoomView_->DescribeGelAgain())
        ShowCurrentGelStatus();
}

wxString ExperimentFrame::StatusLineText() const
{
    const wxMDIParentFrame* main = GetMDIParent();
    const wxStatusBar* status = main != nullptr ? main->GetStatusBar() : nullptr;
    return status != nullptr ? status->GetStatusText(0) : wxString();
}

void ExperimentFrame::OnComponentsChanged(wxCommandEvent&) { UpdateComparison(); }

// ---- Selection ------------------------------------------------------------------

PairMatchWindow* ExperimentFrame::ShownPairMatchWindow() const
{
    PairMatchWindow* window = pairMatchesPage_ ? pairMatchesPage_->GetPairMatchWindow() : nullptr;
    return window != nullptr && IsShownWithParents(window) ? window : nullptr;
}

PairMatchWindow* ExperimentFrame::ShownPickerWindow() const
{
    PairMatchWindow* window = pickerPage_ ? pickerPage_->PickerWindow() : nullptr;
    return window != nullptr && IsShownWithParents(window) ? window : nullptr;
}

GelViewSet* ExperimentFrame::GetActiveViewSet()
{
    if (zoomView_ && IsShownWithParents(zoomView_) && !IsShownWithParents(&zoomView_->GetExperimentPanel()))
        return &zoomView_->GetViewSet();
    // A pair-match window shows its own views, or on its "Report" page the
    // report's important-spots views.
    if (pairMatchesPage_ && IsShownWithParents(pairMatchesPage_)) {
        PairMatchWindow* window = pairMatchesPage_->GetPairMatchWindow();
        return window != nullptr ? &window->GetShownViewSet() : nullptr;
    }
    if (PairMatchWindow* picker = ShownPickerWindow())
        return &picker->GetShownViewSet();
    return nullptr;
}

MultiMatch* ExperimentFrame::GetActiveMatch()
{
    if (zoomView_ && IsShownWithParents(zoomView_))
        return &experiment_.GetMultiMatch();
    if (PairMatchWindow* window = ShownPairMatchWindow())
        return &window->GetMultiMatch();
    if (pairMatchesPage_ && IsShownWithParents(pairMatchesPage_))
        return &experiment_.GetMultiMatch();
    if (PairMatchWindow* picker = ShownPickerWindow())
        return &picker->GetMultiMatch();
    return nullptr;
}

GelComparison* ExperimentFrame::GetActiveSelection()
{
    if (zoomView_ && IsShownWithParents(zoomView_))
        return &experiment_.GetMultiMatch().Comparison();
    MultiMatch* match = GetActiveMatch();
    return match != nullptr ? &match->Comparison() : nullptr;
}

void ExperimentFrame::CollectSelection(std::vector<Gel*>* gels, std::vector<wxWindow*>* markedViews,
                                       std::vector<wxWindow*>* shownViews)
{
    if (!overview_ || !zoomView_)
        return;
    // What is on the screen decides, not which tab the zoom view keeps
    // selected behind another page.
    if (IsShownWithParents(&zoomView_->GetExperimentPanel())) {
        if (gels)
            zoomView_->GetExperimentPanel().CollectSelectedGels(*gels);
        return;
    }
    GelViewSet* viewSet = GetActiveViewSet();
    if (!viewSet)
        return;
    std::vector<GelView*> marked;
    std::vector<GelView*> shown;
    viewSet->CollectShownGels(gels, &experiment_, &marked, &shown);
    if (markedViews)
        markedViews->insert(markedViews->end(), marked.begin(), marked.end());
    if (shownViews)
        shownViews->insert(shownViews->end(), shown.begin(), shown.end());
}

std::vector<Gel*> ExperimentFrame::SelectedGels()
{
    std::vector<Gel*> gels;
    CollectSelection(&gels, nullptr, nullptr);
    return gels;
}

std::vector<Gel*> ExperimentFrame::AllGels()
{
    std::vector<Gel*> gels;
    for (int g = 0; g < experiment_.GetCount(); ++g) {
        GelGroup* group = experiment_.Item(g);
        for (int i = 0; i < group->GetCount(); ++i)
            gels.push_back(group->Item(i));
    }
    return gels;
}

void ExperimentFrame::CollectSelectedGels(std::vector<Gel*>& gels) { CollectSelection(&gels, nullptr, nullptr); }

wxWindow* ExperimentFrame::GetCurrentComponent()
{
    if (IsShownWithParents(quickHelpPage_))
        return quickHelpPage_;
    // The report prints as a whole, not the gel view it shows among its
    // sections.
    if (PairMatchWindow* window = ShownPairMatchWindow())
        if (window->GetReport() != nullptr && window->GetShownPrintable() == window->GetReport())
            return window->GetReport();
    std::vector<wxWindow*> marked;
    CollectSelection(nullptr, &marked, nullptr);
    if (marked.size() == 1)
        return marked.front();
    if (pairMatchesPage_ && IsShownWithParents(pairMatchesPage_))
        return pairMatchesPage_->GetShownImageView();
    if (overview_ && IsShownWithParents(overview_))
        return overview_->GetCurrentComponent();
    return nullptr;
}

void ExperimentFrame::UpdateCurrentGel()
{
    if (overview_ && !closing_)
        overview_->SetCurrentGel(SelectedGels());
}

// ---- Pages and views -------------------------------------------------------------

void ExperimentFrame::ShowPage(int id)
{
    namespace page = experiment_pages;
    switch (id) {
    case page::kExperiment: notebook_->SelectPageOf(overview_); break;
    // The zoom view's own "Tab" page; the window stays on the page it shows.
    case page::kZoomTab:
        if (zoomView_)
            zoomView_->SelectNotebookPage(2);
        break;
    case page::kPairMatches: notebook_->SelectPageOf(pairMatchesPage_); break;
    // A page only while it holds a picker image (UpdateComparison).
    case page::kPicker:
        if (pickerPage_)
            notebook_->SelectPageOf(pickerPage_->Window());
        break;
    default:
        if (settingsPage_ && settingsPage_->SelectPage(id))
            notebook_->SelectPageOf(settingsPage_);
        break;
    }
}

void ExperimentFrame::GetZoomViewGels(std::vector<Gel*>& gels)
{
    if (zoomView_)
        zoomView_->CollectGels(gels);
}

void ExperimentFrame::AddToZoomView(Gel* gel)
{
    if (!gel || !zoomView_)
        return;
    zoomView_->AddGel(gel, &experiment_.GetMultiMatch().Comparison());
    // The new views tell the page of their spot clicks, as the others do.
    zoomView_->SetChangeListener(overview_);
}

void ExperimentFrame::TakeToZoomView(const std::vector<Gel*>& gels, bool onlyNew)
{
    std::vector<Gel*> shown;
    GetZoomViewGels(shown);
    for (Gel* gel : gels) {
        if (onlyNew && Contains(shown, gel))
            continue;
        AddToZoomView(gel);
    }
}

void ExperimentFrame::SetGelsInAnalysis(const std::vector<Gel*>& gels, bool value)
{
    for (Gel* gel : gels) {
        if (gel)
            gel->SetInAnalysis(value);
    }
    if (zoomView_ && !closing_)
        zoomView_->GetExperimentPanel().RefreshGelPanels();
}

void ExperimentFrame::ReloadStatistics()
{
    UpdateComparison();
    if (overview_ && !closing_)
        overview_->ReloadStatistics();
}

void ExperimentFrame::RefreshCharts()
{
    if (overview_ && !closing_)
        overview_->RefreshCharts();
}

bool ExperimentFrame::ShowSpotExpressions()
{
    // A read-only experiment (a history view, one another user holds) shows
    // its factor classes too; its edits are refused as every operation is.
    if (!overview_)
        return false;
    // The open one comes to the front as it is: built anew, it would turn
    // every class's set visible and coloured again.
    RegulationFactorsFrame* window = RegulationFactorsFrame::FindIn(*this);
    if (!window) {
        window = new RegulationFactorsFrame(this, RegulationFactorsFrame::kWindowId,
                                            overview_->GetChartBook().GetAnalysisSetList(), overview_,
                                            &zoomView_->GetViewSet());
    }
    // Its set edits refresh the analysis-sets window when that is open.
    if (AnalysisSetFrame* sets = AnalysisSetFrame::FindFor(overview_->GetChartBook().GetAnalysisSetList()))
        window->SetSetGridRefresher(sets);
    window->Show();
    window->Raise();
    window->ApplyToViews();
    return true;
}

AnalysisSetFrame* ExperimentFrame::ShowAnalysisSets()
{
    // Read-only experiments show their sets; the window then edits nothing.
    if (!overview_)
        return nullptr;
    AnalysisSetList& list = overview_->GetChartBook().GetAnalysisSetList();
    AnalysisSetFrame* window = AnalysisSetFrame::FindFor(list);
    if (window) {
        window->RefreshSets(false, true);
    } else {
        window = new AnalysisSetFrame(this, list, overview_, &zoomView_->GetViewSet());
    }
    if (RegulationFactorsFrame* regulation = RegulationFactorsFrame::Current())
        regulation->SetSetGridRefresher(window);
    window->Show();
    window->Raise();
    return window;
}

void ExperimentFrame::UpdateComparison()
{
    if (closing_)
        return;
    GelComparison& comparison = experiment_.GetMultiMatch().Comparison();
    comparison.ClearGels();
    std::vector<Gel*> gels;
    GetZoomViewGels(gels);
    for (Gel* gel : AllGels()) {
        if (gel->InAnalysis() && !Contains(gels, gel))
            gels.push_back(gel);
    }
    for (Gel* gel : gels) {
        if (!Contains(comparison.Gels(), gel))
            comparison.AddGel(gel);
    }
    // The "Spot Picker" page is a page while it holds a picker image.
    if (pickerPage_)
        notebook_->ShowOrHidePage(pickerPage_->Window(), overview_,
                                  pickerPage_->HasPickerImage() ? "Spot Picker" : "");
}

void ExperimentFrame::RefreshViews()
{
    if (closing_ || !zoomView_)
        return;
    ExperimentPanel& panel = zoomView_->GetExperimentPanel();
    panel.RebuildGroupPanels();
    // Gels that went leave their panels; new ones get theirs.
    panel.RebuildGelPanels();
    panel.Refresh(false);
    pairMatchesPage_->Refresh(false);
    if (overview_)
        overview_->GetChartBook().Refresh(false);
    if (GelViewSet* viewSet = GetActiveViewSet())
        viewSet->RedrawAll();
    // A command that activated, drew or deleted spots changed the counts
    // the line may show.
    if (ProgressScope::Current() == nullptr && zoomView_->ShowsGelDescription(StatusLineText()))
        (void)zoomView_->DescribeGelAgain();  // a gel that went leaves the line empty
}

void ExperimentFrame::UpdateTitle()
{
    std::string title = experiment_.Name();
    if (experiment_.IsReadOnly())
        title += " (read only)";
    if (!title.empty())
        SetTitle(wxString::FromUTF8(title));
    if (zoomView_ && !closing_)
        zoomView_->GetExperimentPanel().UpdateTitle();
}

void ExperimentFrame::ReloadExperiment()
{
    StatusDialogScope scope(this, false);
    SetProgressText("Unload current experiment...");
    // Every loaded object reads itself again on its next use, the groups'
    // gel lists too, which an unload of the experiment alone would keep.
    // That frees gels, spot lists, matches and superspots of every open
    // experiment: each window lets go of what it shows before, and shows
    // the same gels again after.
    const std::vector<ExperimentFrame*> frames = OpenFrames();
    for (ExperimentFrame* frame : frames)
        frame->ReleaseContent();
    UnloadAllObjects();
    SetProgressText("Reload statistics...");
    for (ExperimentFrame* frame : frames)
        frame->ShowContentAgain();
    SetProgressText("Reload match matrix...");
    PairMatchWindow* window = pairMatchesPage_ ? pairMatchesPage_->GetPairMatchWindow() : nullptr;
    if (IsShownWithParents(pairMatchesPage_) || (pickerPage_ && pickerPage_->HasPickerImage()))
        experiment_.GetMatchMatrix().EnsureLoaded();
    else if (window != nullptr)
        window->SelectFirstView();
}

void ExperimentFrame::ReleaseContent()
{
    if (released_ || closing_)
        return;
    auto shown = std::make_unique<ShownContent>();
    std::vector<Gel*> included;
    for (Gel* gel : AllGels()) {
        if (gel->InAnalysis())
            included.push_back(gel);
    }
    shown->analysisGels = KeysOf(included);
    std::vector<Gel*> zoomGels;
    GetZoomViewGels(zoomGels);
    shown->zoomGels = KeysOf(zoomGels);
    if (overview_)
        overview_->GetChartBook().GetTableState(shown->table);
    if (zoomView_) {
        shown->zoomPage = zoomView_->GetInnerNotebook().GetSelection();
        if (const GelTableBook* book = zoomView_->GetTableBook())
            shown->tabPage = book->GetSelection();
    }
    // The picker image's match is in no stored state at all: the image
    // closes, as when the matches change, and removes its match from the
    // matrix while that still holds it. The pair-match window stays: a
    // stored match and its gels come back as the same objects, and the
    // matrix and the experiment close the window before a match or gel of
    // it goes (OnMatchChanged, OnObjectChanged).
    if (pickerPage_)
        pickerPage_->ClosePickerImage(nullptr);
    // The gel views with their 3-D views and histograms, the spot table and
    // the charts.
    if (overview_)
        overview_->RemoveAllGels();
    else if (zoomView_)
        zoomView_->RemoveAll();
    // The group and gel panels; RefreshViews makes new ones.
    if (zoomView_)
        zoomView_->GetExperimentPanel().ForgetAllGroups();
    experiment_.GetMultiMatch().Comparison().ClearGels();
    released_ = std::move(shown);
}

void ExperimentFrame::ShowContentAgain()
{
    const std::unique_ptr<ShownContent> shown = std::move(released_);
    if (closing_)
        return;
    // The experiment, its groups and gels and its match matrix are read at
    // once: a gel or an unsaved match that the state shown lacks goes now,
    // and the pair-match window of it closes here, not later from inside a
    // lazy load of the window's own superspots.
    // A load that fails leaves what could be read, which the pages show.
    (void)experiment_.EnsureLoaded();
    (void)AllGels();  // loads every group's gel list; the list itself is not needed
    (void)experiment_.GetMatchMatrix().EnsureLoaded();  // as above
    if (shown)
        SetGelsInAnalysis(FindGels(experiment_, shown->analysisGels), true);
    ReloadStatistics();
    if (shown) {
        if (overview_)
            overview_->GetChartBook().ApplyTableState(shown->table);
        TakeToZoomView(FindGels(experiment_, shown->zoomGels), false);
        if (zoomView_ && shown->zoomPage >= 0)
            zoomView_->SelectNotebookPage(shown->zoomPage);
        GelTableBook* book = zoomView_ ? zoomView_->GetTableBook() : nullptr;
        if (book && shown->tabPage >= 0 && shown->tabPage < static_cast<int>(book->GetPageCount()))
            book->SetSelection(static_cast<size_t>(shown->tabPage));
    }
    RefreshViews();
    UpdateTitle();
    if (settingsPage_)
        settingsPage_->RefreshValues();
    // The gel panels follow the groups' gels once the reload's progress
    // scope has ended (they are not rebuilt under one).
    ScheduleRefresh();
}

void ExperimentFrame::ReloadWhenIdle()
{
    if (closing_)
        return;
    reloadPending_ = true;
    wxWakeUpIdle();
}

void ExperimentFrame::OnIdleReload(wxIdleEvent& event)
{
    event.Skip();
    // The command that took the operation back may still hold the objects
    // it worked on, in a message box's loop too.
    if (!reloadPending_ || closing_ || !IsBetweenCommands())
        return;
    // While the database still refuses to take the operation back, its rows
    // hold part of the work: the commit timer tries again, and the reload
    // waits for it.
    if (DatabaseManager* db = experiment_.GetOpenDatabase(); db != nullptr && db->HasPendingDiscards())
        return;
    reloadPending_ = false;
    if (!experiment_.NeedsReload())
        return;
    // Tool windows hold model objects of their own.
    CloseDataToolWindows();
    experiment_.ReloadStoredState();
    ReloadExperiment();
}

void ExperimentFrame::ScheduleRefresh()
{
    // Told while an operation changes the gels: the panels are built again
    // once it has ended, not under it.
    if (refreshPending_ || closing_)
        return;
    refreshPending_ = true;
    CallAfter([this] {
        refreshPending_ = false;
        RefreshViews();
    });
}

void ExperimentFrame::OnObjectChanged(Gel* gel, bool all)
{
    wxBusyCursor busy;
    if (all) {
        // The gels stay; their spots or superspots changed under the charts.
        if (overview_ && !closing_)
            overview_->RefreshCharts();
    } else if (gel) {
        // A gel that goes leaves every page at once: nothing may draw or
        // count it again, and the charts drop the superspots that went with
        // it.
        if (overview_)
            overview_->RemoveGel(gel);
        else if (zoomView_)
            zoomView_->RemoveGel(gel);
        experiment_.GetMultiMatch().Comparison().RemoveGel(gel);
        if (zoomView_)
            zoomView_->GetExperimentPanel().ForgetGel(gel);
        // The wizard's gel goes: the wizard ends without restoring it (which
        // would reload the superspots under the charts just rebuilt).
        if (SpotDetectionWizardDialog* wizard = SpotDetectionWizardDialog::Current();
            wizard != nullptr && &wizard->GetGel() == gel)
            wizard->Abandon();
    }
    // The pair-match window of a gel that changed works on a stale copy of
    // it: it closes at once, before the gel goes.
    if (gel && pairMatchesPage_)
        pairMatchesPage_->CloseMatchForGel(gel);
    // The picker image of a gel that changed goes (none given: any).
    if (pickerPage_ && !closing_)
        pickerPage_->ClosePickerImage(gel);
    ScheduleRefresh();
}
void ExperimentFrame::RefreshGelViews() { ScheduleRefresh(); }

bool ExperimentFrame::OpenPairMatch(PairMatch* match)
{
    if (!match || !pairMatchesPage_)
        return false;
    notebook_->SelectPageOf(pairMatchesPage_);
    return pairMatchesPage_->ShowPairMatch(match);
}

void ExperimentFrame::OnMatchChanged(PairMatch* match)
{
    // Told before the stored match goes: the window showing it closes first.
    FollowMatches([match](MatchMatrixFrame& page) { page.CloseMatchForPair(match); });
}

void ExperimentFrame::OnMatchesReset()
{
    FollowMatches([](MatchMatrixFrame& page) { page.CloseMatchWindow(); });
}

void ExperimentFrame::OnVectorsRecalculated()
{
    FollowMatches([](MatchMatrixFrame& page) { page.ReloadMatchWindow(); });
}

void ExperimentFrame::FollowMatches(const std::function<void(MatchMatrixFrame&)>& pairPage)
{
    if (pairMatchesPage_) {
        wxBusyCursor busy;
        pairPage(*pairMatchesPage_);
    }
    // The picker image's match is made from the experiment's matches.
    if (pickerPage_ && !closing_)
        pickerPage_->ClosePickerImage(nullptr);
    ScheduleRefresh();
}

// ---- Window state ----------------------------------------------------------------

bool ExperimentFrame::SaveGuiState()
{
    if (experiment_.IsReadOnly())
        return false;
    wxBusyCursor busy;
    GuiStateContent content;
    for (Gel* gel : AllGels()) {
        if (gel->InAnalysis())
            content.tableGels.push_back(gel);
    }
    GetZoomViewGels(content.zoomGels);
    if (overview_)
        overview_->GetChartBook().GetTableState(content.table);
    if (zoomView_) {
        for (int i = 0; i < ViewSet::kBookmarkCount; ++i) {
            const ViewEntry& mark = zoomView_->GetViewSet().GetBookmark(i);
            content.bookmarks[static_cast<std::size_t>(i)] = {mark.x, mark.y, mark.zoom};
        }
    }
    return ::SaveGuiState(experiment_, content);
}

void ExperimentFrame::RestoreGuiState()
{
    FrameStateTarget target(*this);
    ::RestoreGuiState(experiment_, target);
}

// ---- Commands --------------------------------------------------------------------

void ExperimentFrame::ShowFindSpotDialog()
{
    if (!findSpot_)
        findSpot_ = std::make_unique<ExperimentFindSpot>(*this);
    findSpot_->Show();
}

void ExperimentFrame::ShowSuperSpotMetadata(SuperSpot& superSpot)
{
    ShowMetadataPanel(superSpot.GetDisplayId(), 0, kSuperSpotEntity, experiment_.DatabaseId(), true, this, &core_);
}

bool ExperimentFrame::RunStepOperation(int stepId)
{
    namespace step = workflow_steps;
    bool done = true;
    switch (stepId) {
    // The step works on the whole experiment, whatever is selected.
    case step::kSpotDetection: done = OperationManager::DetectSpots(experiment_, AllGels()); break;
    case step::kPairMatching: done = OperationManager::PairmatchGels(experiment_); break;
    case step::kMfaQuantification: done = OperationManager::MfaQuantify(experiment_); break;
    case step::kMultiMatching: done = OperationManager::MultimatchSpots(experiment_); break;
    case step::kNormalization: {
        // The normalization within the MFA sets first, when the settings ask
        // for it; then the pair-match normalization that gives every gel its
        // factor (as a batch's PROCESS does), unless the settings skip it.
        CoreSettings& settings = experiment_.Settings();
        settings.EnsureLoaded();
        if (experiment_.IsMfaMode() && settings.Live().RunMfaNormalization)
            done = OperationManager::NormalizeMfaGels(experiment_);
        if (!settings.Live().SkipPairMatchNormalization)
            done = OperationManager::NormalizeSpots(experiment_, true) && done;
        break;
    }
    case step::kAverageGels: done = OperationManager::CreateAverageGels(experiment_); break;
    default: return true;
    }
    RefreshViews();
    return done;
}
