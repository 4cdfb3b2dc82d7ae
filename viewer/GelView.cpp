/*
 * Connects one gel with its image view: SetGel gives the canvas the gel's display source, takes
 * its spot list and sets title, bar colour and toolbar, while OnCommand turns keys, menu entries
 * and tools into edits, window calls and redraws. What the views of a page share, such as the
 * highlighted spot, is held in the GelViewSet, which is why many commands end by redrawing the
 * whole set. With a comparison, deselecting and matching go through it; without one, deselecting
 * clears the gel's own spots. Windows built elsewhere are reached through one shared set of hooks,
 * tested before each call.
 */
#include "viewer/GelView.h"

#include "gui/MessageBox.h"
#include "viewer/DcDrawing.h"
#include "viewer/GelViewHost.h"
#include "viewer/GelViewLabelLayout.h"
#include "viewer/GelViewSet.h"
#include "viewer/ImageCanvas.h"
#include "viewer/SpotChangeListener.h"
#include "viewer/SpotLabelStyle.h"
#include "viewer/SpotTools.h"
#include "viewer/ZoomToolbar.h"

#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/gel/GelImageSource.h"
#include "core/helpers/ColourModels.h"
#include "core/journal/OperationCodes.h"
#include "core/multimatch/GelComparison.h"
#include "core/multimatch/MultiMatch.h"
#include "core/multimatch/SuperSpot.h"
#include "core/operation/OperationManager.h"
#include "core/spot/Spot.h"

#include <wx/artprov.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

namespace view_cmd = gel_view_commands;

namespace {

wxColour ToWx(const RgbColour& colour) { return {colour.red, colour.green, colour.blue}; }

// A gel with a picker image path allows matching whatever its experiment says. Otherwise the
// experiment must exist and allow either the pair or the multi-match operation; a null gel gives
// false.
bool AllowsManualMatching(Gel* gel)
{
    Experiment* experiment = gel != nullptr ? gel->GetExperiment() : nullptr;
    if (gel != nullptr && gel->PickerImagePath().has_value())
        return true;
    return experiment != nullptr && (experiment->IsOperationAllowed(OperationCode::MANUAL_PAIRMATCH) ||
                                     experiment->IsOperationAllowed(OperationCode::MANUAL_MULTIMATCH));
}

// Reads the gel without a null test, so callers check gel_ first.
bool IsIpsOrPlain(Gel* gel) { return gel->GetMfaIndex() == 0 || gel->IsIpsGel(); }

// The gel view's own keys after the navigation keys of every image view.
void AppendViewAccelerators(std::vector<wxAcceleratorEntry>& list)
{
    list.emplace_back(wxACCEL_NORMAL, WXK_ESCAPE, view_cmd::kEscape);
    list.emplace_back(wxACCEL_NORMAL, WXK_NUMPAD_MULTIPLY, view_cmd::kKeypadStar);
    list.emplace_back(wxACCEL_NORMAL, WXK_DELETE, view_cmd::kDeactivateSelectedSpots);
    list.emplace_back(wxACCEL_NORMAL, 'W', view_cmd::kToggle3D);
}

// The colour of the gel's group; light grey without one.
RgbColour GroupColourOf(const Gel* gel)
{
    if (gel != nullptr && gel->Group() != nullptr && gel->Group()->Colour().has_value())
        return *gel->Group()->Colour();
    return {220, 220, 220};
}

}  // namespace

// Made on first use and kept while the program runs, as the gel's own
// would be.
RasterSource& GelDisplaySource(Gel& gel)
{
    static std::map<const Gel*, std::unique_ptr<GelImageSource>> sources;
    // The lookup adds an empty entry for a gel not met before. As the entry is held by reference,
    // the assignment below stores the new source in the map itself.
    auto& source = sources[&gel];
    if (source == nullptr || &source->GetGel() != &gel)
        source = std::make_unique<GelImageSource>(gel);
    return *source;
}

GelViewWindowHooks& GetGelViewWindowHooks()
{
    // Built at the first call, so a window can install its hook whatever the order in which other
    // static objects are set up.
    static GelViewWindowHooks hooks;
    return hooks;
}

const std::vector<wxAcceleratorEntry>& GelView::Accelerators()
{
    // The list is put together once and then shared, so later calls and the table built in the
    // constructor see the same entries.
    static const std::vector<wxAcceleratorEntry> entries = [] {
        std::vector<wxAcceleratorEntry> list = ImageView::NavigationAccelerators();
        AppendViewAccelerators(list);
        // The accelerators that the popup menu's labels define.
        list.emplace_back(wxACCEL_NORMAL, 'N', view_cmd::kMatchWithSelected);
        list.emplace_back(wxACCEL_NORMAL, 'U', view_cmd::kUnmatchFromSelected);
        list.emplace_back(wxACCEL_CTRL, 'N', view_cmd::kConfirmMatches);
        return list;
    }();
    return entries;
}

GelView::GelView(wxWindow* parent, GelViewSet& viewSet, Gel* gel, GelViewHost* host, GelComparison* comparison)
    : ImageView(parent, wxID_ANY, &viewSet, host, nullptr, wxDefaultPosition, wxDefaultSize,
                wxSUNKEN_BORDER | wxWANTS_CHARS),
      gelViewSet_(viewSet), comparison_(comparison), hoverTimer_(this)
{
    // The layout must exist before it is registered, and the registration takes only a raw
    // pointer; labels_ stays the owner.
    labels_ = std::make_unique<GelViewLabelLayout>(*this);
    RegisterLabelLayout(labels_.get());
    // One table for all gel views, in place of the image view's own.
    static const wxAcceleratorTable table = [] {
        const auto& entries = Accelerators();
        return wxAcceleratorTable(static_cast<int>(entries.size()), entries.data());
    }();
    SetAcceleratorTable(table);
    Bind(wxEVT_TIMER, &GelView::OnHoverTimer, this, hoverTimer_.GetId());
    Bind(wxEVT_MENU, &GelView::OnCommand, this);
    Bind(wxEVT_TOOL, &GelView::OnCommand, this);
    // Done last, because SetGel already uses the toolbar and the members set up above. With a null
    // gel the view stays without one until SetGel is called.
    if (gel != nullptr)
        SetGel(gel);
}

GelView::~GelView()
{
    hoverTimer_.Stop();
    // The base part outlives this class's members during destruction, so it has to give up its
    // pointer before labels_ is freed.
    UnregisterLabelLayout(labels_.get());
}

SpotLabelLayout& GelView::GetLabelLayout() { return *labels_; }

PairMatch* GelView::GetPairMatch() const
{
    // Null if there is no comparison, if the comparison has no owner, or if its owner has no pair
    // match; callers use the result as the test for a pair-match view.
    if (comparison_ == nullptr || comparison_->Owner() == nullptr)
        return nullptr;
    return comparison_->Owner()->GetPairMatch();
}

void GelView::SetGel(Gel* gel)
{
    // A null gel is ignored, so a view that already shows a gel keeps it.
    if (gel == nullptr)
        return;
    if (GetHost() != nullptr)
        GetHost()->SetStatusText("Loading " + wxString::FromUTF8(gel->GetFileName()) + "...");
    GetCanvas().SetSource(&GelDisplaySource(*gel));
    if (GetHost() != nullptr)
        GetHost()->SetStatusText("Ready");
    // Set before SetActive and AddToolbarTools, which take the group colour from gel_. The spot
    // list belongs to the gel, so both pointers must change together.
    gel_ = gel;
    spotList_ = &gel->Spots();
    SetActive(false);
    wxString title = wxString::FromUTF8(gel->GetName());
    const std::string& fraction = gel->Info().PuzzleFractionId();
    // A gel named "A" with the fraction id "3" gets the title "A /3"; without a fraction the name
    // stands alone.
    if (!fraction.empty())
        title += " /" + wxString::FromUTF8(fraction);
    SetTitle(title);
    AddToolbarTools();
}

void GelView::SetActive(bool active)
{
    active_ = active;
    const RgbColour colour = GroupColourOf(gel_);
    // The marked view shows the group colour as it is; an unmarked one shows the same colour with
    // its lightness set to 0.92. Without a group both start from light grey.
    SetBarColour(ToWx(active ? colour : SetColourLightness(colour, 0.92)));
}

void GelView::SetChangeListener(SpotChangeListener* listener) { changeListener_ = listener; }

void GelView::Redraw()
{
    ImageView::Redraw();
    // Calling an empty std::function throws, so the hook is tested as well as the flag. The same
    // test guards the other hooks in this file.
    if (shown3D_ && GetGelViewWindowHooks().invalidate3D)
        GetGelViewWindowHooks().invalidate3D(*this);
}

// Enlarges the shared label font by the ratio of printer to screen resolution, so labels keep
// their size on paper. At 96 dots per inch on screen and 600 on paper the scale is 6.25, and an 8
// point font becomes 50 points. The font is shared by all views, so EndPrinting must follow before
// the next call, or the enlarged font would be saved as the normal one.
void GelView::BeginPrinting(wxMemoryDC& memory, wxDC& printer)
{
    const wxSize screen = memory.GetPPI();
    const wxSize paper = printer.GetPPI();
    // A screen resolution of 0 would divide by zero; the scale then stays 1.
    labels_->printScaleX = screen.x > 0 ? static_cast<float>(paper.x) / screen.x : 1.0f;
    labels_->printScaleY = screen.y > 0 ? static_cast<float>(paper.y) / screen.y : 1.0f;
    // If the axes differ, the smaller scale sets the font size, so that the text does not outgrow
    // either direction.
    labels_->printScaleMin = std::min(labels_->printScaleX, labels_->printScaleY);
    labels_->printing = true;
    SpotLabelStyle& style = CurrentSpotLabelStyle();
    savedLabelFont_ = style.font;
    wxFont scaled = style.font;
    scaled.SetFractionalPointSize(style.font.GetFractionalPointSize() * labels_->printScaleMin);
    style.font = scaled;
}

void GelView::EndPrinting()
{
    labels_->printing = false;
    // The saved font is invalid until BeginPrinting has run once, so a lone EndPrinting leaves the
    // current label font untouched.
    if (savedLabelFont_.IsOk())
        CurrentSpotLabelStyle().font = savedLabelFont_;
}

void GelView::ShowStatus(wxMouseEvent& event)
{
    if (GetHost() == nullptr)
        return;
    ShowDescription();
    GetHost()->OnViewClicked(*this, event);
}

void GelView::ShowDescription()
{
    if (GetHost() != nullptr && gel_ != nullptr)
        GetHost()->ShowGelDescription(*gel_);
}

void GelViewHost::ShowGelDescription(Gel& gel) { SetStatusText(wxString::FromUTF8(gel.GetDescription())); }

void GelView::AddToolbarTools()
{
    ZoomToolbar* toolbar = GetToolbar();
    // A view without a toolbar has nothing to fill.
    if (toolbar == nullptr) {
        return;
    }
    wxToolBar& tools = toolbar->GetToolBar();
    // The tool's presence shows that the bar was filled before, so another SetGel does not insert
    // everything twice.
    if (tools.FindById(view_cmd::kToggle3D) == nullptr) {
        const wxSize size = tools.GetToolBitmapSize();
        tools.InsertSeparator(0);
        // Position 8 counts the separator just put at 0, so the bar needs at least seven tools
        // beforehand. The swatch at 1 and the separator at 2 then push this button on to position
        // 10.
        tools.InsertTool(8, view_cmd::kToggle3D, "", wxArtProvider::GetBitmap(wxART_HELP_BOOK, wxART_TOOLBAR, size),
                         wxNullBitmap, wxITEM_CHECK, "Show 3D view");
        const RgbColour colour = GroupColourOf(gel_);
        tools.InsertTool(1, view_cmd::kGroupColourTool, "", MakeColourSwatch(9, 9, ToWx(colour), ToWx(colour)));
        tools.InsertSeparator(2);
    }
    toolbar->ToggleTool(view_cmd::kToggle3D, shown3D_);
    ImageView::AddToolbarTools();
}

void GelView::RefreshHistogram()
{
    if (GetGelViewWindowHooks().refreshHistogram)
        GetGelViewWindowHooks().refreshHistogram(*this);
}

void GelView::Sync3DRegion()
{
    if (shown3D_ && GetGelViewWindowHooks().sync3DRegion)
        GetGelViewWindowHooks().sync3DRegion(*this);
}

void GelView::Toggle3DView()
{
    if (gel_ == nullptr || !GetGelViewWindowHooks().toggle3DView)
        return;
    // The hook tells whether the window is shown afterwards, so the state follows what really
    // happened and not the wish to toggle.
    Set3DShown(GetGelViewWindowHooks().toggle3DView(*this));
}

void GelView::Set3DShown(bool shown)
{
    shown3D_ = shown;
    // The button is set from the state, because the window can also be closed by itself
    // (k3DClosed) without a click on the tool.
    if (GetToolbar() != nullptr)
        GetToolbar()->ToggleTool(view_cmd::kToggle3D, shown);
    if (GetHost() != nullptr)
        GetHost()->UpdateExaggerationControls();
}

void GelView::ShowHistogramDialog()
{
    if (gel_ != nullptr && GetGelViewWindowHooks().showHistogram)
        GetGelViewWindowHooks().showHistogram(*this);
}

// The two flags are independent: the redraw covers the whole set, while the notification refreshes
// the status line and, if there is a listener, its charts.
void GelView::OnSpotsChanged(bool redrawViews, bool notifyListener)
{
    if (redrawViews)
        gelViewSet_.RedrawAll();
    if (!notifyListener)
        return;
    // The press that began the edit showed the gel's spot counts as they
    // were.
    ShowDescription();
    if (changeListener_ != nullptr)
        changeListener_->RefreshCharts();
}

void GelView::DeselectAll()
{
    // With a comparison the selection spans several gels, so clearing only this gel's list would
    // leave the others selected.
    if (comparison_ != nullptr)
        comparison_->DeselectAllSpots();
    else if (spotList_ != nullptr)
        spotList_->DeselectAll();
}

void GelView::SyncSuperSpotSelection(Spot* spot)
{
    if (comparison_ == nullptr || gel_ == nullptr || gel_->GetExperiment() == nullptr)
        return;
    if (!gel_->GetExperiment()->GetWorkflow().IsAtOrPastStep(104))
        return;
    comparison_->SyncSuperSpotSelection(gel_, spot);
}

void GelView::RedrawSetAndFocus()
{
    gelViewSet_.RedrawAll();
    // A menu or toolbar command may have taken the focus; the view needs it back for its
    // accelerator keys to work.
    SetFocus();
}

// Serves two uses: a null menu collects only the accelerators, and a null list builds only the
// menu. The point menu returns early with its four entries; otherwise the full menu is built first
// and its entries are enabled afterwards from the state of gel, selection and workflow.
void GelView::BuildPopupMenu(wxMenu* menu, std::vector<wxAcceleratorEntry>* accelerators, int kind)
{
    // The base adds its navigation accelerators; its menu items stay out of
    // the gel view's menu.
    ImageView::BuildPopupMenu(nullptr, accelerators, kind);
    if (accelerators != nullptr)
        AppendViewAccelerators(*accelerators);
    if (menu == nullptr)
        return;
    if (kind == view_cmd::kPointMenu) {
        menu->Append(view_cmd::kSelectAllPoints, "Select all");
        menu->Append(view_cmd::kDeselectAllPoints, "Deselect all");
        menu->Append(view_cmd::kDeleteSelectedPoints, "Delete selected");
        menu->Append(view_cmd::kCopyCropPolygon, "Copy Polygon");
        return;
    }
    Experiment* experiment = gel_ != nullptr ? gel_->GetExperiment() : nullptr;
    // The lambda is called on the spot with 108, so atOrPast is a plain bool; without an
    // experiment it is false.
    const bool atOrPast = [&](int step) {
        return experiment != nullptr && experiment->GetWorkflow().IsAtOrPastStep(step);
    }(108);
    menu->Append(view_cmd::kMetadata, "Metadata...", "View and edit spot metadata in current gel image");
    menu->Enable(view_cmd::kMetadata, selectedCount_ > 0 && atOrPast);

    auto* crop = new wxMenu;
    crop->Append(view_cmd::kCreateCropPolygon, "Create", "Create a crop polygon");
    crop->Append(view_cmd::kDeleteCropPolygon, "Delete", "Delete crop polygons");
    crop->Append(view_cmd::kCopyCropPolygon, "Copy", "Copy the crop polygon");
    crop->Append(view_cmd::kPasteCropPolygon, "Paste", "Paste the crop polygon");
    menu->Append(view_cmd::kCropPolygonMenu, "Crop Polygon", crop);

    auto* calibration = new wxMenu;
    calibration->Append(view_cmd::kEditCalibrationPoints, "Edit Point(s)", "Edit calibration points");
    calibration->Append(view_cmd::kAddCalibrationPoint, "Add Point", "Add calibration point");
    menu->Append(view_cmd::kCalibrationMenu, "Calibration", calibration);

    // The popup menu owns the submenu once it is appended, but the pointer stays valid and is used
    // at the end to enable single entries.
    auto* matching = new wxMenu;
    matching->Append(view_cmd::kMatchWithSelected, "Match With Selected\tN");
    matching->Append(view_cmd::kUnmatchFromSelected, "Unmatch From Selected\tU");
    matching->Append(view_cmd::kConfirmMatches, "Confirm Matches of Selected\tCtrl+N",
                     "Confirm the matches of the selected spots");
    menu->Append(view_cmd::kManualMatchingMenu, "Manual Matching", matching);
    // The intensity clip before matching: only a view of a comparison opens
    // the dialog.
    menu->AppendSeparator();
    menu->Append(view_cmd::kPreMatchingFilter, "Pre-Matching Filter...",
                 "Filter the spots by intensity before matching");
    menu->Enable(view_cmd::kPreMatchingFilter, comparison_ != nullptr && gel_ != nullptr);

    // An average gel or one without a group gets neither crop polygon, calibration nor manual
    // matching.
    const bool usable = gel_ != nullptr && gel_->Group() != nullptr && !gel_->IsAverageGel();
    // False without an experiment too, which also disables the crop polygon menu.
    const bool beforeEditing =
        experiment != nullptr && !experiment->GetWorkflow().IsAtOrPastStep(spot_tools::kSpotEditingStep);
    menu->Enable(view_cmd::kCropPolygonMenu, usable && beforeEditing);
    menu->Enable(view_cmd::kCalibrationMenu, usable);
    menu->Enable(view_cmd::kManualMatchingMenu, usable);
    // The null test must come first, since IsIpsOrPlain reads the gel. With spots selected but
    // none highlighted, Confirm is enabled while Match and Unmatch stay grey.
    const bool confirm = gel_ != nullptr && AllowsManualMatching(gel_) && selectedCount_ > 0 && IsIpsOrPlain(gel_);
    const bool highlighted = gelViewSet_.GetHighlightedSpot() != nullptr;
    matching->Enable(view_cmd::kConfirmMatches, confirm);
    matching->Enable(view_cmd::kMatchWithSelected, confirm && highlighted);
    matching->Enable(view_cmd::kUnmatchFromSelected, confirm && highlighted);
}

// Adds the closing full stop itself, so problem texts are passed without one: "Please highlight a
// spot" is shown as "Please highlight a spot."
void GelView::ShowManualMatchingProblem(const char* heading, const std::string& text)
{
    ShowMessageBox(wxString(heading) + "\n" + wxString::FromUTF8(text) + ".", kProductName,
                   wxOK | wxICON_EXCLAMATION, this);
}

// Checks run from the highlighted spot to its superspot to the selection, and the first that fails
// supplies the message. Only if none fails is the comparison asked to assign, and it can still
// refuse with a text of its own. The charts are refreshed only after success; the redraw is left
// to OnCommand.
void GelView::MatchWithSelected()
{
    if (comparison_ == nullptr || !AllowsManualMatching(gel_))
        return;
    Spot* spot = gelViewSet_.GetHighlightedSpot();
    std::string problem;
    SuperSpot* superSpot = nullptr;
    if (spot == nullptr) {
        problem = "Please highlight a spot";
    } else if (!spot->active) {
        problem = "Highlighted spot is not active";
    } else {
        // The superspot highlighted in the set goes first; the spot's own superspot is the
        // fallback when the set has none.
        superSpot = gelViewSet_.GetHighlightedSuperSpot(comparison_);
        if (superSpot == nullptr)
            superSpot = spot->GetSuperSpot();
        if (superSpot == nullptr)
            problem = "Highlighted spot does not have a super-spot";
        else if (!superSpot->IsActive())
            problem = "Highlighted super-spot is not active";
        else if (comparison_->CountSelectedSuperSpots() == 0)
            problem = "Please select an active super-spot";
    }
    if (problem.empty()) {
        // The result holds a value only on refusal, so an empty one means the assignment was made.
        if (auto refusal = comparison_->AssignSpotToSelectedSuperSpot(superSpot, gelViewSet_.GetHighlightedGel()))
            problem = *refusal;
    }
    if (!problem.empty()) {
        ShowManualMatchingProblem("Manual matching problem:", problem);
        return;
    }
    if (changeListener_ != nullptr)
        changeListener_->RefreshCharts();
}

// Follows the pattern of MatchWithSelected, but here the highlighted spot must itself be selected,
// and no superspot of its own is looked up.
void GelView::UnmatchFromSelected()
{
    if (comparison_ == nullptr)
        return;
    Spot* spot = gelViewSet_.GetHighlightedSpot();
    std::string problem;
    if (spot == nullptr)
        problem = "Please highlight a spot";
    else if (!spot->selected)
        problem = "The highlighted spot should be selected as well";
    else if (comparison_->CountSelectedSuperSpots() == 0)
        problem = "Please select an active super-spot";
    if (problem.empty()) {
        // The null superspot is what sets this apart from matching, which makes the same call with
        // a real one.
        if (auto refusal = comparison_->AssignSpotToSelectedSuperSpot(nullptr, gelViewSet_.GetHighlightedGel()))
            problem = *refusal;
    }
    if (!problem.empty()) {
        ShowManualMatchingProblem("Manual unmatching problem:", problem);
        return;
    }
    if (changeListener_ != nullptr)
        changeListener_->RefreshCharts();
}

// Sends the command to the parent's handler at once, with this view as its sender. Starting at the
// parent keeps it from coming back to this view's own OnCommand.
void GelView::PassToMainWindow(int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(this);
    if (GetParent() != nullptr)
        GetParent()->GetEventHandler()->ProcessEvent(event);
}

// Runs a command through two switches. The first does the work that needs a gel and then falls
// through to the second, which redraws or handles the commands that can do without one. Match With
// Selected, for example, assigns in the first and reaches RedrawSetAndFocus in the second; without
// a gel only the redraw happens. Ids unknown to both are skipped, so that the parents can handle
// them.
void GelView::OnCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (gel_ != nullptr) {
        switch (id) {
        case view_cmd::kMatchWithSelected: {
            wxBusyCursor busy;
            MatchWithSelected();
            break;
        }
        case view_cmd::kUnmatchFromSelected: {
            wxBusyCursor busy;
            UnmatchFromSelected();
            break;
        }
        case view_cmd::kConfirmMatches:
            // Ctrl+N gets here without passing the popup menu, so a greyed entry does not stop it
            // and the conditions are tested again.
            if (comparison_ != nullptr && selectedCount_ > 0 && IsIpsOrPlain(gel_)) {
                wxBusyCursor busy;
                // A failed operation has told the user; the view shows what is stored.
                static_cast<void>(comparison_->ConfirmSelectedSuperSpots());
            }
            break;
        case view_cmd::kUseFilteredImage:
        case view_cmd::kUseFilteredImageMenu:
            // Only flips the gel's flag; the new image appears through the redraw in the second
            // switch.
            gel_->SetShowProcessedImage(!gel_->ShowsProcessedImage());
            break;
        default: break;
        }
    }
    switch (id) {
    case view_cmd::kFilledSetColours:
        gelViewSet_.SetFilledSetColours(!gelViewSet_.GetFilledSetColours());
        // The check state mirrors the flag just flipped, so both must be set together.
        gelViewSet_.SetChecked(gel_view_checks::kFilledSetColours, gelViewSet_.GetFilledSetColours());
        RedrawSetAndFocus();
        return;
    case view_cmd::kSynchronizeColours:
        RefreshHistogram();
        RedrawSetAndFocus();
        return;
    case view_cmd::kSelectAllPoints:
    case view_cmd::kDeselectAllPoints:
    case view_cmd::kDeleteSelectedPoints: CropPointCommand(id); return;
    case view_cmd::kEscape:
    case view_cmd::kDeactivateSelectedSpots:
        // If the crop polygon has no use for the key, the command goes on to the parents; the
        // redraw follows in either case.
        if (!CropEscapeOrDelete(id))
            event.Skip();
        RedrawSetAndFocus();
        return;
    case view_cmd::kCreateCropPolygon: StartCropPolygon(); return;
    case view_cmd::kPreMatchingFilter:
        // The filter dialog belongs to the results windows, which install
        // the hook; only a view with a comparison opens it.
        if (comparison_ != nullptr && GetGelViewWindowHooks().preMatchingFilter)
            GetGelViewWindowHooks().preMatchingFilter(*this);
        return;
    case view_cmd::kHistogram: ShowHistogramDialog(); return;
    case view_cmd::kToggle3D:
        gelViewSet_.SetLast3DClickPlain(event.GetEventType() != wxEVT_TOOL_RCLICKED);
        // With synchronising on, the whole set is toggled and not just this view.
        if (gelViewSet_.IsChecked(gel_view_checks::kSynchronize3D))
            gelViewSet_.Toggle3DViews();
        else
            Toggle3DView();
        if (GetHost() != nullptr)
            GetHost()->UpdateExaggerationControls();
        return;
    case view_cmd::k3DClosed: {
        // A flattened 3-D window gives the canvas its place back and goes;
        // one that was replaced meanwhile only goes.
        wxWindow* alternative = GetAlternativeWindow();
        // The event comes from a window that is no longer the one shown in the canvas's place, so
        // the present 3-D window and its state stay as they are.
        if (alternative != nullptr && event.GetEventObject() != alternative)
            return;
        if (alternative != nullptr) {
            // The canvas comes back before the 3-D window is destroyed, so that the view is not
            // left with a dying window as its content.
            ShowCanvas();
            alternative->Destroy();
        }
        // Cleared before Redraw, which would otherwise call the 3-D hook for a window that has
        // just closed.
        Set3DShown(false);
        Redraw();
        return;
    }
    case view_cmd::kEditCalibrationPoints:
    case view_cmd::kAddCalibrationPoint: {
        // While the view holds the mouse, the editor that opens would get no clicks.
        if (HasCapture())
            ReleaseMouse();
        if (gel_ == nullptr || !GetGelViewWindowHooks().editCalibration)
            return;
        float x = 0, y = 0, intensity = 0;
        // A highlighted spot supplies position and intensity. Otherwise the last mouse position
        // counts, with intensity 0 and negative coordinates raised to 0: the image point (-3, 40)
        // becomes (0, 40).
        if (Spot* spot = gelViewSet_.GetHighlightedSpot()) {
            x = spot->x;
            y = spot->y;
            intensity = spot->GetNormalizedIntensity();
        } else {
            const wxPoint image = ToImage(lastMouse_.x, lastMouse_.y);
            x = static_cast<float>(std::max(image.x, 0));
            y = static_cast<float>(std::max(image.y, 0));
        }
        GetGelViewWindowHooks().editCalibration(*this, id == view_cmd::kAddCalibrationPoint, x, y, intensity);
        return;
    }
    case view_cmd::kMatchWithSelected:
    case view_cmd::kUnmatchFromSelected:
    case view_cmd::kConfirmMatches:
    case view_cmd::kUseFilteredImage:
    case view_cmd::kToggleColourMode:
    case view_cmd::kUseFilteredImageMenu:
    case view_cmd::kColourScheme: RedrawSetAndFocus(); return;
    default: event.Skip(); return;
    }
}

void GelView::OnHoverTimer(wxTimerEvent&) { HighlightSpotUnderMouse(); }

wxPoint GelView::ToImage(int x, int y) const
{
    return const_cast<GelView*>(this)->GetCanvas().ClientToImage(x, y);
}

Spot* GelView::SpotUnder(const wxPoint& image)
{
    if (spotList_ == nullptr)
        return nullptr;
    // When the set shows only active spots, the search is limited to them, so a hidden spot cannot
    // be hit.
    return spotList_->FindSpotAt(image.x, image.y, gelViewSet_.ShowOnlyActiveSpots());
}

// Finds the spot at the last hover position, stores it in the set together with a superspot index,
// repaints, and brings the tooltip in line. It also runs with no spot under the mouse, which
// clears the old highlight.
void GelView::HighlightSpotUnderMouse()
{
    if (gel_ == nullptr)
        return;
    // Under the magnifier the tooltip is taken away and the highlight stays as it was.
    if (GetCanvas().IsMagnifierOn()) {
        GetCanvas().UnsetToolTip();
        return;
    }
    const wxPoint image = ToImage(lastHover_.x, lastHover_.y);
    Spot* spot = SpotUnder(image);
    // -1 stands for no superspot. Over a spot the index is looked up only in a pair match; beside
    // the spots the nearest estimated superspot is taken, so a position without a spot can still
    // be highlighted.
    int superSpotIndex = -1;
    if (comparison_ != nullptr) {
        if (spot != nullptr) {
            if (GetPairMatch() != nullptr)
                superSpotIndex = comparison_->FindSuperSpotIndexOfSpot(gel_, spot);
        } else {
            superSpotIndex = comparison_->FindNearestEstimatedSuperSpot(gel_, static_cast<float>(image.x),
                                                                        static_cast<float>(image.y));
        }
    }
    // Read before SetHighlighted replaces it, since the tooltip below depends on whether the spot
    // changed.
    Spot* before = gelViewSet_.GetHighlightedSpot();
    gelViewSet_.SetHighlighted(gel_, spot, superSpotIndex);
    // The views of a comparison show the highlight together, so they all redraw; a single gel
    // needs only its own view.
    if (comparison_ != nullptr)
        gelViewSet_.RedrawAll();
    else
        Redraw();
    GetCanvas().PaintNow();
    if (spot != nullptr) {
        // The tip is set again only for a new spot or when none is there, so it does not restart
        // while the mouse rests on the same spot. A label "12" with intensity 0.5 reads "12
        // i:0.500000".
        if (spot != before || GetCanvas().GetToolTipText().empty()) {
            const std::string label = FormatSpotLabel(spot->GetSuperSpot(), spot, false);
            GetCanvas().SetToolTip(wxString::Format("%s i:%f", wxString::FromUTF8(label),
                                                    static_cast<double>(spot->GetNormalizedIntensity())));
        }
    } else {
        GetCanvas().UnsetToolTip();
    }
}
