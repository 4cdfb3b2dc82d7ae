#include "app/ExperimentWindow.h"

#include "app/CommandEnable.h"
#include "app/CommandHandlers.h"
#include "app/ExperimentCommands.h"
#include "app/MainFrame.h"
#include "app/WorkflowStepBar.h"
#include "gui/CommandIds.h"
#include "core/experiment/CalibrationTemplate.h"
#include "core/experiment/CropTemplate.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentPages.h"
#include "core/gel/Calibration.h"
#include "core/gel/Gel.h"
#include "core/gel/GelInfo.h"
#include "core/journal/OperationCodes.h"
#include "core/journal/OperationScope.h"
#include "core/match/WarpedPairMatch.h"
#include "core/multimatch/GelComparison.h"
#include "core/multimatch/MultiMatch.h"
#include "core/operation/OperationManager.h"
#include "core/spot/EditablePolygon.h"
#include "export/SpotPickerPage.h"
#include "gui/MessageBox.h"
#include "model/results/AnalysisSetList.h"
#include "viewer/CalibrationEditorDialog.h"
#include "viewer/GelView.h"
#include "viewer/GelViewSet.h"
#include "workspace/OverviewChartBook.h"
#include "workspace/OverviewPage.h"
#include "workspace/PuzzleInfoDialog.h"
#include "workspace/RotateDialog.h"
#include "results/SpotTableCtrl.h"
#include "workspace/ExperimentPanel.h"
#include "workspace/ZoomViewPanel.h"

#include <optional>

#include <wx/mdi.h>
#include <wx/menu.h>
#include <wx/weakref.h>
#include <wx/utils.h>

ExperimentWindow::ExperimentWindow(wxMDIParentFrame* parent, Core& core, Experiment& experiment)
    : ExperimentFrame(parent, core, experiment)
{
}

ExperimentWindow::~ExperimentWindow()
{
    // The step bar paints the steps of the active experiment's workflow,
    // which goes with this window: the bar must not paint it after that,
    // before the next update pass names the next window's workflow.
    if (auto* main = dynamic_cast<MainFrame*>(GetMDIParent())) {
        WorkflowStepBar* bar = main->StepBar();
        if (bar != nullptr && bar->GetWorkflow() == &GetExperiment().GetWorkflow())
            bar->SetWorkflow(nullptr);
    }
}

int ExperimentWindow::CountSelectedSuperSpots() const
{
    // Those of the Experiment page, whatever page shows.
    return const_cast<ExperimentWindow&>(*this).GetExperiment().GetMultiMatch().Comparison().CountSelectedSuperSpots();
}

AnalysisSetList* ExperimentWindow::GetAnalysisSetList()
{
    // The list of the spot table, whose rows, sort and columns the page
    // keeps current; none while no gel is in the analysis.
    OverviewPage* page = GetOverviewPage();
    if (page == nullptr || page->GetStatistics().GelCount() == 0)
        return nullptr;
    return &page->GetChartBook().GetAnalysisSetList();
}

void ExperimentWindow::FillContext(CommandContext& context) const
{
    auto& self = const_cast<ExperimentWindow&>(*this);
    Experiment& experiment = self.GetExperiment();
    // The gels the window's commands work on: the selected ones.
    const std::vector<Gel*> gels = self.SelectedGels();
    context.gels = static_cast<int>(gels.size());
    if (gels.size() == 1) {
        Gel& gel = *gels.front();
        context.gelIsAverage = gel.IsAverageGel();
        // A gel of an MFA triplet is edited through the triplet's IPS gel.
        context.gelAllowsSpotEditing = gel.GetMfaIndex() == 0 || gel.IsIpsGel();
        context.gelHasCropPolygon = gel.GetCropPolygon().IsValid();
        context.gelCalibrated = gel.Info().GetCalibration().IsCalibrated();
    }
    std::vector<wxWindow*> marked;
    std::vector<wxWindow*> shown;
    self.CollectSelection(nullptr, &marked, &shown);
    context.selectedViews = static_cast<int>(marked.size());
    context.views = static_cast<int>(shown.size());
    context.experimentPageShown = IsShownWithParents(GetZoomView());
    context.hasCurrentComponent = self.GetCurrentComponent() != nullptr;
    context.selectedSuperSpots = CountSelectedSuperSpots();
    context.pickerPageShown = GetSpotPickerPage() != nullptr && IsShownWithParents(GetSpotPickerPage()->Window());
    // The gels in the analysis: the rows of the Experiment page's statistics.
    if (OverviewPage* page = GetOverviewPage())
        context.statisticsRows = page->GetStatistics().GelCount();
    MultiMatch* match = self.GetActiveMatch();
    context.hasMatch = match != nullptr;
    context.hasCurrentPairMatch = match != nullptr && match->GetPairMatch() != nullptr;
    GelComparison* selection = self.ActiveSelection();
    context.hasSelection = selection != nullptr;
    context.selectionNotEmpty = selection != nullptr && selection->HasSelection();
    context.cropClipboardFilled = CropTemplateOf(experiment).IsValid();
    context.calibrationClipboardCalibrated = CalibrationTemplateOf(experiment).IsCalibrated();
    context.calibrationEditorOpen = CalibrationEditorDialog::IsOpen();
    context.wizardOpen = SpotDetectionWizardDialog::Current() != nullptr;
    self.FillGelViewContext(context);
}

GelComparison* ExperimentWindow::ActiveSelection()
{
    MultiMatch* match = GetActiveMatch();
    return match != nullptr ? &match->Comparison() : nullptr;
}

void ExperimentWindow::SaveStepCompleted(int operationId) { ::SaveStepCompleted(GetExperiment(), operationId); }

void ExperimentWindow::IncludeAllGelsInAnalysis()
{
    SetGelsInAnalysis(AllGels(), true);
    ReloadStatistics();
}

wxWindow* ExperimentWindow::SelectedView() const
{
    std::vector<wxWindow*> marked;
    const_cast<ExperimentWindow&>(*this).CollectSelection(nullptr, &marked, nullptr);
    return marked.size() == 1 ? marked.front() : nullptr;
}

wxWindow* ExperimentWindow::CurrentComponent() const
{
    return const_cast<ExperimentWindow&>(*this).GetCurrentComponent();
}

Gel* ExperimentWindow::SelectedGel()
{
    const std::vector<Gel*> gels = SelectedGels();
    return gels.empty() ? nullptr : gels.front();
}

void ExperimentWindow::SetWizardMode(bool on)
{
    // While the wizard is open the zoom view draws its spots of interest.
    if (ZoomViewPanel* zoom = GetZoomView()) {
        zoom->GetViewSet().SetShowWizardMarkers(on);
        zoom->GetViewSet().RedrawAll();
    }
}

// ---- The window's commands --------------------------------------------------------

bool ExperimentWindow::RunCommand(int id)
{
    const CommandRow* row = FindCommand(id);
    if (row == nullptr || row->work == nullptr)
        return false;
    ++runningCommands_;
    const bool done = row->work(*this, id);
    --runningCommands_;
    return done;
}

namespace {

// Why "Detect Spots" finds nothing to do among the gels: empty when a gel
// without spots is among them, or when none has spots (average gels only).
std::string AlreadyDetectedMessage(const std::vector<Gel*>& gels)
{
    std::vector<Gel*> detected;
    for (Gel* gel : gels) {
        if (gel == nullptr || gel->IsAverageGel())
            continue;
        if (!gel->HasSpots())
            return {};
        detected.push_back(gel);
    }
    if (detected.empty())
        return {};
    if (detected.size() == 1)
        return "Gel '" + detected.front()->GetName() +
               "' has spots already.\nTo detect its spots again, clear them first (Process > Clear Spots).";
    return "The selected gels have spots already.\nTo detect their spots again, clear them first "
           "(Process > Clear Spots).";
}

}  // namespace

namespace commands {

// ---- Spot selection --------------------------------------------------------------

namespace {

// After a change of the selection: the views draw it, the charts show it.
void ShowSelectionChange(ExperimentWindow& window)
{
    window.RefreshGelViews();
    window.RefreshCharts();
}

// Hidden spots stay unselected while only the active ones show.
bool OnlyActiveSpots(ExperimentWindow& window)
{
    GelViewSet* views = window.GetActiveViewSet();
    return views == nullptr || views->ShowOnlyActiveSpots();
}

}  // namespace

bool SelectAllSpots(ExperimentWindow& window, int)
{
    GelComparison* selection = window.GetActiveSelection();
    if (selection == nullptr)
        return false;
    // Only here the selection is emptied first: inverted, nothing selected
    // becomes everything.
    selection->DeselectAllSpots();
    selection->InvertSelection(OnlyActiveSpots(window));
    ShowSelectionChange(window);
    return true;
}

bool InvertSpotSelection(ExperimentWindow& window, int)
{
    GelComparison* selection = window.GetActiveSelection();
    if (selection == nullptr)
        return false;
    selection->InvertSelection(OnlyActiveSpots(window));
    ShowSelectionChange(window);
    return true;
}

bool DeselectAllSpots(ExperimentWindow& window, int)
{
    GelComparison* selection = window.GetActiveSelection();
    if (selection == nullptr)
        return false;
    selection->DeselectAllSpots();
    if (SpotDetectionWizardDialog* wizard = SpotDetectionWizardDialog::Current())
        wizard->OnSpotSelection(nullptr, nullptr, true);
    ShowSelectionChange(window);
    return true;
}

bool SetSelectedSpotsActive(ExperimentWindow& window, int id)
{
    // The main window has checked the step and asked its question.
    GelComparison* selection = window.GetActiveSelection();
    if (selection == nullptr || !selection->HasSelection())
        return false;
    const bool done =
        OperationManager::ActivateSpots(window.GetExperiment(), selection->Gels(), id == cmd::kReactivateSelectedSpots);
    selection->DeselectAllSpots();
    // Both change which spots the charts count.
    ShowSelectionChange(window);
    return done;
}

// ---- Clipboards and calibration ----------------------------------------------------

bool DeleteCropPolygon(ExperimentWindow& window, int)
{
    const OutlinePolygon none;
    return OperationManager::SetCropPolygon(window.GetExperiment(), window.SelectedGels(), &none,
                                            OperationCode::DELETE_CROP_POLYGON);
}

bool CopyCropPolygon(ExperimentWindow& window, int)
{
    const std::vector<Gel*> gels = window.SelectedGels();
    if (gels.size() != 1 || !gels.front()->GetCropPolygon().IsValid())
        return false;
    CropTemplateOf(window.GetExperiment()).Assign(gels.front()->GetCropPolygon());
    return true;
}

bool PasteCropPolygon(ExperimentWindow& window, int)
{
    Experiment& experiment = window.GetExperiment();
    if (!CropTemplateOf(experiment).IsValid())
        return false;
    return OperationManager::SetCropPolygon(experiment, window.SelectedGels(), &CropTemplateOf(experiment),
                                            OperationCode::PASTE_CROP_POLYGON);
}

bool RemoveAllCalibrationPoints(ExperimentWindow& window, int)
{
    const std::vector<Gel*> gels = window.SelectedGels();
    for (Gel* gel : gels)
        gel->SetCalibration(Calibration());
    return !gels.empty();
}

bool CopyCalibrationPoints(ExperimentWindow& window, int)
{
    const std::vector<Gel*> gels = window.SelectedGels();
    if (gels.size() != 1 || !gels.front()->Info().GetCalibration().IsCalibrated())
        return false;
    CalibrationTemplateOf(window.GetExperiment()).Assign(gels.front()->Info().GetCalibration());
    return true;
}

bool PasteCalibrationPoints(ExperimentWindow& window, int)
{
    Experiment& experiment = window.GetExperiment();
    if (!CalibrationTemplateOf(experiment).IsCalibrated())
        return false;
    const std::vector<Gel*> gels = window.SelectedGels();
    for (Gel* gel : gels)
        gel->SetCalibration(CalibrationTemplateOf(experiment));
    return !gels.empty();
}

// ---- Views, pages and the analysis -------------------------------------------------

bool TakeToZoomView(ExperimentWindow& window, int id)
{
    const std::vector<Gel*> gels = window.SelectedGels();
    if (id == cmd::kTakeToZoomViewAndTable) {
        window.SetGelsInAnalysis(gels, true);
        window.ReloadStatistics();
    }
    window.TakeToZoomView(gels, true);
    window.ShowPage(experiment_pages::kZoomTab);
    return !gels.empty();
}

bool SetGelsInAnalysis(ExperimentWindow& window, int id)
{
    const std::vector<Gel*> gels = window.SelectedGels();
    window.SetGelsInAnalysis(gels, id == cmd::kIncludeInAnalysis);
    window.ReloadStatistics();
    return !gels.empty();
}

bool RemoveAllFromView(ExperimentWindow& window, int)
{
    // Each view of the set removes itself, as its own close does.
    std::vector<wxWindow*> shown;
    window.CollectSelection(nullptr, nullptr, &shown);
    std::vector<wxWeakRef<wxWindow>> views(shown.begin(), shown.end());
    for (wxWeakRef<wxWindow>& view : views) {
        if (!view)
            continue;
        wxCommandEvent remove(wxEVT_MENU, cmd::kRemoveFromView);
        remove.SetEventObject(view.get());
        view->GetEventHandler()->ProcessEvent(remove);
    }
    return !views.empty();
}

bool ToggleBars(ExperimentWindow& window, int id)
{
    GelViewSet* views = window.GetActiveViewSet();
    if (views == nullptr)
        return false;
    views->ToggleBars(id == cmd::kToggleToolbars, id == cmd::kToggleScrollbars);
    return true;
}

bool ShowCrossHair(ExperimentWindow& window, int)
{
    GelViewSet* views = window.GetActiveViewSet();
    if (views == nullptr)
        return false;
    // The menu has toggled the item already; the views read it. Read as
    // before, the cross hairs drawn while it was on go away.
    wxMenuBar* bar = window.GetMDIParent() ? window.GetMDIParent()->GetMenuBar() : nullptr;
    if (bar == nullptr || bar->FindItem(cmd::kShowCrossHair) == nullptr) {
        views->ShowCrossHairAt(-100, -100);
        return true;
    }
    const bool now = bar->IsChecked(cmd::kShowCrossHair);
    bar->Check(cmd::kShowCrossHair, !now);
    views->ShowCrossHairAt(-100, -100);
    bar->Check(cmd::kShowCrossHair, now);
    return true;
}

bool ToggleColourMode(ExperimentWindow& window, int)
{
    // Each selected gel between grey and colour display (every view's gel
    // while the colours are synchronized).
    GelViewSet* views = window.GetActiveViewSet();
    const std::vector<Gel*> gels = window.SelectedGels();
    if (views == nullptr || gels.empty())
        return false;
    for (Gel* gel : gels)
        views->SetDisplayRange(gel->ColourDisplay() ? 0 : 1, -1, -1, gel);
    return true;
}

bool ShowGelsInColour(ExperimentWindow& window, int)
{
    // A scheme shows only on gels in colour display: every selected gel
    // still grey changes to it before the scheme dialog opens.
    GelViewSet* views = window.GetActiveViewSet();
    if (views == nullptr)
        return false;
    for (Gel* gel : window.SelectedGels()) {
        if (!gel->ColourDisplay())
            views->SetDisplayRange(1, -1, -1, gel);
    }
    return true;
}

bool CycleSpotIds(ExperimentWindow& window, int id)
{
    // The ids cycle through none, names and ids; the item is checked while
    // they show.
    GelViewSet* views = window.GetActiveViewSet();
    if (views == nullptr)
        return false;
    views->CycleSpotIdMode();
    if (wxMenuBar* bar = window.GetMDIParent() ? window.GetMDIParent()->GetMenuBar() : nullptr;
        bar && bar->FindItem(id))
        bar->Check(id, views->GetSpotIdMode() != 0);
    return true;
}

bool ToggleSpotColours(ExperimentWindow& window, int id)
{
    // To the first selected view, or the set's first view without one.
    std::vector<wxWindow*> marked;
    std::vector<wxWindow*> shown;
    window.CollectSelection(nullptr, &marked, &shown);
    wxWindow* view = !marked.empty() ? marked.front() : !shown.empty() ? shown.front() : nullptr;
    if (view == nullptr)
        return false;
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(view);
    return view->GetEventHandler()->ProcessEvent(command);
}

bool ToggleOverlay(ExperimentWindow& window, int)
{
    // One gel in one view, on the current pair match: the view shows the
    // pair's other gel warped onto this gel's geometry in place of the
    // gel's own image, and the next time its own image again. The item is
    // checked exactly while a warped image shows; the click has flipped it.
    std::vector<Gel*> gels;
    std::vector<wxWindow*> marked;
    window.CollectSelection(&gels, &marked, nullptr);
    auto* view = marked.size() == 1 ? dynamic_cast<GelView*>(marked.front()) : nullptr;
    MultiMatch* match = window.GetActiveMatch();
    auto* pair = match != nullptr ? dynamic_cast<WarpedPairMatch*>(match->GetPairMatch()) : nullptr;
    bool acted = false;
    bool warped = false;
    if (view != nullptr && pair != nullptr && gels.size() == 1 && view->GetGel() == gels.front()) {
        RasterSource& own = GelDisplaySource(*gels.front());
        WarpedGel* onto = pair->GetWarpedGelOnto(gels.front());
        if (view->GetDisplayedImage() == &own && onto != nullptr)
            view->SetDisplayedImage(&GelDisplaySource(*onto));
        else
            view->SetDisplayedImage(&own);
        warped = view->GetDisplayedImage() != &own;
        acted = true;
    }
    if (GelViewSet* views = window.GetActiveViewSet()) {
        views->SetOverlayCheck(warped);
    } else if (wxMenuBar* bar = window.GetMDIParent() ? window.GetMDIParent()->GetMenuBar() : nullptr) {
        if (bar->FindItem(cmd::kShowOverlays) != nullptr)
            bar->Check(cmd::kShowOverlays, warped);
    }
    return acted;
}

bool ShowFindSpotDialog(ExperimentWindow& window, int)
{
    window.ShowFindSpotDialog();
    return true;
}

bool ShowSpotExpressions(ExperimentWindow& window, int) { return window.ShowSpotExpressions(); }

bool ShowAnalysisSets(ExperimentWindow& window, int) { return window.ShowAnalysisSets() != nullptr; }

bool ExportSpotTable(ExperimentWindow& window, int)
{
    OverviewPage* page = window.GetOverviewPage();
    if (page == nullptr)
        return false;
    page->GetChartBook().GetSpotTable().SaveResults();
    return true;
}

bool RunPickerCommand(ExperimentWindow& window, int id)
{
    SpotPickerPage* page = window.GetSpotPickerPage();
    if (page == nullptr)
        return false;
    const std::vector<Gel*> gels = window.SelectedGels();
    const bool done = page->RunPickerCommand(id, gels.size() == 1 ? gels.front() : nullptr);
    if (id == cmd::kLoadPickerImage || id == cmd::kAcquireBrukerPickerImage)
        window.ShowPage(experiment_pages::kPicker);
    return done;
}

// ---- Gels and images ---------------------------------------------------------------

bool InvertImages(ExperimentWindow& window, int)
{
    return OperationManager::InvertImages(window.GetExperiment(), window.SelectedGels());
}

bool FlipImages(ExperimentWindow& window, int id)
{
    return OperationManager::FlipImages(window.GetExperiment(), window.SelectedGels(), id == cmd::kFlipHorizontally);
}

bool RotateImages(ExperimentWindow& window, int)
{
    RotateImagesCommand(window, window.SelectedGels());
    return true;
}

bool EditPuzzleInfo(ExperimentWindow& window, int)
{
    EditPuzzleInfoCommand(window, window.SelectedGels());
    return true;
}

bool AddGelsWithWizard(ExperimentWindow& window, int)
{
    ZoomViewPanel* zoom = window.GetZoomView();
    if (zoom == nullptr)
        return false;
    zoom->GetExperimentPanel().AddGels();
    return true;
}

bool DeleteGels(ExperimentWindow& window, int)
{
    // Deleting asks about the selected gels: never all of them unasked.
    Experiment& experiment = window.GetExperiment();
    const std::vector<Gel*> gels = window.SelectedGels();
    if (!gels.empty() && experiment.IsOperationAllowed(OperationCode::REMOVE_GELS)) {
        for (Gel* gel : gels)
            experiment.DetachGel(*gel, false);
    }
    return OperationManager::DeleteGels(experiment, gels);
}

bool NewMfaGroupSet(ExperimentWindow& window, int)
{
    return OperationManager::CreateMfaGroups(window.GetExperiment(), kMfaGroupSetSize);
}

bool LinkMfaGels(ExperimentWindow& window, int)
{
    return OperationManager::SetMfaTriplet(window.GetExperiment(), window.SelectedGels());
}

bool UnlinkImages(ExperimentWindow& window, int)
{
    return OperationManager::ResetMfaInfo(window.GetExperiment(), window.SelectedGels());
}

bool MarkAsPooledStandard(ExperimentWindow& window, int)
{
    return OperationManager::SetMfaIpsImages(window.GetExperiment(), window.SelectedGels());
}

// ---- Spots and matches -------------------------------------------------------------

std::string SpotsAlreadyDetected(ExperimentWindow& window)
{
    // The operation leaves gels with spots alone; a command that finds
    // nothing else to do says why rather than doing nothing. Where the
    // operation is not allowed, it says that itself.
    if (!window.GetExperiment().IsOperationAllowed(OperationCode::DETECT_SPOTS))
        return {};
    return AlreadyDetectedMessage(window.SelectedGels());
}

bool DetectSpots(ExperimentWindow& window, int)
{
    return OperationManager::DetectSpots(window.GetExperiment(), window.SelectedGels());
}

bool ClearSpots(ExperimentWindow& window, int)
{
    return OperationManager::DeleteSpots(window.GetExperiment(), window.SelectedGels());
}

bool RecalculatePreMatchNormalization(ExperimentWindow& window, int)
{
    return OperationManager::RenormalizeGels(window.GetExperiment(), window.SelectedGels()) >= 0;
}

bool ClearMatchMatrix(ExperimentWindow& window, int)
{
    // The matches inside MFA sets stay: they are how a set's gels relate,
    // not results of the experiment's pair matching.
    return OperationManager::ClearMatrix(window.GetExperiment(), true);
}

bool ClearSelectedMatch(ExperimentWindow& window, int)
{
    // The pair of the pair-match window shown: its vectors go, and the
    // window with them.
    MultiMatch* match = window.GetActiveMatch();
    PairMatch* pair = match != nullptr ? match->GetPairMatch() : nullptr;
    if (pair == nullptr)
        return false;
    const bool done = OperationManager::ClearMatch(*pair, true);
    window.OnMatchesReset();
    return done;
}

}  // namespace commands

bool ExperimentWindow::TryAfter(wxEvent& event)
{
    const int id = event.GetId();
    wxMDIParentFrame* main = GetMDIParent();
    if (event.GetEventType() == wxEVT_MENU && id >= cmd::kFirstCommand && id <= cmd::kLastCommand &&
        runningCommands_ == 0 && main != nullptr && !IsClosing()) {
        if (main->GetEventHandler()->ProcessEvent(event))
            return true;
    }
    return ExperimentFrame::TryAfter(event);
}
