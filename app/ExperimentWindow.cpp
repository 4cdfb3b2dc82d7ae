#include "app/ExperimentWindow.h"

#include "app/CommandEnable.h"
#include "app/MainFrame.h"
#include "app/WorkflowStepBar.h"
#include "gui/CommandIds.h"
#include "core/experiment/CalibrationTemplate.h"
#include "core/experiment/CropTemplate.h"
#include "core/experiment/Experiment.h"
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
    ++runningCommands_;
    std::optional<bool> done = RunGelViewCommand(id);
    if (!done)
        done = RunSelectionCommand(id);
    if (!done)
        done = RunClipboardCommand(id);
    if (!done)
        done = RunViewCommand(id);
    if (!done)
        done = ExperimentFrame::RunCommand(id);
    else
        RefreshViews();
    --runningCommands_;
    return *done;
}

std::optional<bool> ExperimentWindow::RunSelectionCommand(int id)
{
    if (id != cmd::kSelectAllSpots && id != cmd::kDeselectAllSpots && id != cmd::kInvertSpotSelection &&
        id != cmd::kReactivateSelectedSpots && id != cmd::kDeactivateSelectedSpots)
        return std::nullopt;
    GelComparison* selection = ActiveSelection();
    if (selection == nullptr)
        return false;
    bool done = true;
    if (id == cmd::kReactivateSelectedSpots || id == cmd::kDeactivateSelectedSpots) {
        // The main window has checked the step and asked its question.
        wxBusyCursor busy;
        done = OperationManager::ActivateSpots(GetExperiment(), selection->Gels(), id == cmd::kReactivateSelectedSpots);
        selection->DeselectAllSpots();
        RefreshGelViews();
        if (id == cmd::kDeactivateSelectedSpots)
            RefreshCharts();
        return done;
    }
    selection->DeselectAllSpots();
    if (id == cmd::kDeselectAllSpots) {
        if (SpotDetectionWizardDialog* wizard = SpotDetectionWizardDialog::Current())
            wizard->OnSpotSelection(nullptr, nullptr, true);
    } else {
        // Hidden spots stay unselected while only the active ones show.
        GelViewSet* views = GetActiveViewSet();
        selection->InvertSelection(views == nullptr || views->ShowOnlyActiveSpots());
    }
    RefreshGelViews();
    RefreshCharts();
    return done;
}

std::optional<bool> ExperimentWindow::RunClipboardCommand(int id)
{
    Experiment& experiment = GetExperiment();
    const std::vector<Gel*> gels = SelectedGels();
    switch (id) {
    case cmd::kDeleteCropPolygon: {
        const OutlinePolygon none;
        return OperationManager::SetCropPolygon(experiment, gels, &none, OperationCode::DELETE_CROP_POLYGON);
    }
    case cmd::kCopyCropPolygon:
        if (gels.size() != 1 || !gels.front()->GetCropPolygon().IsValid())
            return false;
        CropTemplateOf(experiment).Assign(gels.front()->GetCropPolygon());
        return true;
    case cmd::kPasteCropPolygon:
        if (!CropTemplateOf(experiment).IsValid())
            return false;
        return OperationManager::SetCropPolygon(experiment, gels, &CropTemplateOf(experiment),
                                                OperationCode::PASTE_CROP_POLYGON);
    case cmd::kRemoveAllCalibrationPoints:
        for (Gel* gel : gels)
            gel->SetCalibration(Calibration());
        return !gels.empty();
    case cmd::kCopyCalibrationPoints:
        if (gels.size() != 1 || !gels.front()->Info().GetCalibration().IsCalibrated())
            return false;
        CalibrationTemplateOf(experiment).Assign(gels.front()->Info().GetCalibration());
        return true;
    case cmd::kPasteCalibrationPoints: {
        if (!CalibrationTemplateOf(experiment).IsCalibrated())
            return false;
        wxBusyCursor busy;
        for (Gel* gel : gels)
            gel->SetCalibration(CalibrationTemplateOf(experiment));
        return !gels.empty();
    }
    default: return std::nullopt;
    }
}

std::optional<bool> ExperimentWindow::RunViewCommand(int id)
{
    constexpr int kZoomTabPage = 18;
    switch (id) {
    case cmd::kTakeToZoomView:
    case cmd::kTakeToZoomViewAndTable:
    case cmd::kIncludeInAnalysis:
    case cmd::kRemoveFromAnalysis: {
        const std::vector<Gel*> gels = SelectedGels();
        if (id != cmd::kTakeToZoomView) {
            SetGelsInAnalysis(gels, id != cmd::kRemoveFromAnalysis);
            ReloadStatistics();
        }
        if (id == cmd::kTakeToZoomView || id == cmd::kTakeToZoomViewAndTable) {
            TakeToZoomView(gels, true);
            ShowPage(kZoomTabPage);
        }
        return !gels.empty();
    }
    case cmd::kRemoveAllFromView: {
        // Each view of the set removes itself, as its own close does.
        std::vector<wxWindow*> shown;
        CollectSelection(nullptr, nullptr, &shown);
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
    case cmd::kToggleColorMode: {
        // Each selected gel between grey and colour display (every view's
        // gel while the colours are synchronized).
        GelViewSet* views = GetActiveViewSet();
        const std::vector<Gel*> gels = SelectedGels();
        if (views == nullptr || gels.empty())
            return false;
        for (Gel* gel : gels)
            views->SetDisplayRange(gel->ColourDisplay() ? 0 : 1, -1, -1, gel);
        return true;
    }
    case cmd::kColorScheme: {
        // A scheme shows only on gels in colour display: every selected gel
        // still grey changes to it before the scheme dialog opens.
        GelViewSet* views = GetActiveViewSet();
        if (views == nullptr)
            return false;
        for (Gel* gel : SelectedGels()) {
            if (!gel->ColourDisplay())
                views->SetDisplayRange(1, -1, -1, gel);
        }
        return true;
    }
    case cmd::kShowSpotIds: {
        // The ids cycle through none, names and ids; the item is checked
        // while they show.
        GelViewSet* views = GetActiveViewSet();
        if (views == nullptr)
            return false;
        views->CycleSpotIdMode();
        if (wxMenuBar* bar = GetMDIParent() ? GetMDIParent()->GetMenuBar() : nullptr; bar && bar->FindItem(id))
            bar->Check(id, views->GetSpotIdMode() != 0);
        return true;
    }
    case cmd::kShowOverlays: return ToggleOverlay();
    case cmd::kSpotColorsFilledOutlined: {
        // To the first selected view, or the set's first view without one.
        std::vector<wxWindow*> marked;
        std::vector<wxWindow*> shown;
        CollectSelection(nullptr, &marked, &shown);
        wxWindow* view = !marked.empty() ? marked.front() : !shown.empty() ? shown.front() : nullptr;
        if (view == nullptr)
            return false;
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(view);
        return view->GetEventHandler()->ProcessEvent(command);
    }
    case cmd::kInvertImages: return OperationManager::InvertImages(GetExperiment(), SelectedGels());
    case cmd::kFlipHorizontally:
    case cmd::kFlipVertically:
        return OperationManager::FlipImages(GetExperiment(), SelectedGels(), id == cmd::kFlipHorizontally);
    case cmd::kClearSelectedMatch: {
        MultiMatch* match = GetActiveMatch();
        PairMatch* pair = match != nullptr ? match->GetPairMatch() : nullptr;
        if (pair == nullptr)
            return false;
        const bool done = OperationManager::ClearMatch(*pair, true);
        OnMatchesReset();
        return done;
    }
    default: return std::nullopt;
    }
}

bool ExperimentWindow::ToggleOverlay()
{
    // One gel in one view, on the current pair match: the view shows the
    // pair's other gel warped onto this gel's geometry in place of the
    // gel's own image, and the next time its own image again. The item is
    // checked exactly while a warped image shows; the click has flipped it.
    std::vector<Gel*> gels;
    std::vector<wxWindow*> marked;
    CollectSelection(&gels, &marked, nullptr);
    auto* view = marked.size() == 1 ? dynamic_cast<GelView*>(marked.front()) : nullptr;
    MultiMatch* match = GetActiveMatch();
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
    if (GelViewSet* views = GetActiveViewSet()) {
        views->SetOverlayCheck(warped);
    } else if (wxMenuBar* bar = GetMDIParent() ? GetMDIParent()->GetMenuBar() : nullptr) {
        if (bar->FindItem(cmd::kShowOverlays) != nullptr)
            bar->Check(cmd::kShowOverlays, warped);
    }
    return acted;
}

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
