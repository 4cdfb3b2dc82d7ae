// The gel view's mouse and keys: spot selection by click and band, label
// dragging, reference markers, crop polygon editing, hover highlighting and
// the spot editing tools of the spot-editing step.
//
// Temporary marks (the selection band, the split line, the outline being
// drawn, a dragged label) are drawn over the canvas's kept picture by
// DrawMarks; moving one repaints only its old and new rectangles.
#include "viewer/GelView.h"

#include "gui/MessageBox.h"
#include "gui/WindowHelpers.h"
#include "viewer/GelViewDrawing.h"
#include "viewer/GelViewHost.h"
#include "viewer/GelViewLabelLayout.h"
#include "viewer/GelViewSet.h"
#include "viewer/ImageCanvas.h"
#include "viewer/SpotChangeListener.h"
#include "viewer/SpotLabelStyle.h"
#include "viewer/SpotTools.h"

#include "analysis/SpotEditing.h"
#include "core/experiment/CropTemplate.h"
#include "core/experiment/Experiment.h"
#include "core/gel/CalibrationAxes.h"
#include "core/gel/Gel.h"
#include "core/journal/OperationCodes.h"
#include "core/multimatch/GelComparison.h"
#include "core/multimatch/SuperSpot.h"
#include "core/operation/OperationManager.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotList.h"

#include <algorithm>
#include <cstdlib>

#include <wx/dc.h>
#include <wx/menu.h>
#include <wx/utils.h>

namespace view_cmd = gel_view_commands;

namespace {

// A right drag longer than this (pixels, in x or y) zooms to its band.
constexpr int kRightDragZoom = 10;

// The last tool other than Select, shared by all gel views for the
// right-click toggle; 0 before one was used.
int& LastTool()
{
    // Handed out by reference: ApplyTool writes it when a right click leaves a tool and reads it
    // when the next one returns to that tool.
    static int tool = 0;
    return tool;
}

// Plain motion and drags leave the kind at its default; the polygon can tell them apart by the
// held-button fields, which are filled for each event.
PolygonMouse ToPolygonMouse(const wxMouseEvent& event)
{
    PolygonMouse mouse;
    if (event.LeftDown())
        mouse.kind = PolygonMouse::Kind::LeftDown;
    else if (event.LeftUp())
        mouse.kind = PolygonMouse::Kind::LeftUp;
    else if (event.RightDown())
        mouse.kind = PolygonMouse::Kind::RightDown;
    else if (event.RightUp())
        mouse.kind = PolygonMouse::Kind::RightUp;
    mouse.x = event.GetX();
    mouse.y = event.GetY();
    mouse.leftHeld = event.LeftIsDown();
    mouse.rightHeld = event.RightIsDown();
    mouse.ctrl = event.ControlDown();
    mouse.shift = event.ShiftDown();
    return mouse;
}

// An empty text means that nothing was refused, so callers can pass the string on without testing
// it.
void ShowRefusal(const std::string& refusal, wxWindow* parent)
{
    if (!refusal.empty())
        ShowMessageBox(wxString::FromUTF8(refusal), kProductName, wxOK | wxICON_EXCLAMATION, parent);
}

// A drag up or to the left gives a negative size. Start (50, 40) with size (-20, 10) becomes the
// rectangle at (30, 40), 20 wide and 10 high.
wxRect NormalisedRect(const wxPoint& start, const wxSize& size)
{
    wxRect rect(start, size);
    if (rect.width < 0) {
        rect.x += rect.width;
        rect.width = -rect.width;
    }
    if (rect.height < 0) {
        rect.y += rect.height;
        rect.height = -rect.height;
    }
    return rect;
}

}  // namespace

// Returns 0 unless the gel's experiment is at the spot-editing step and the toolbar has tools.
// OnMouse asks again on each event, so leaving the step takes effect at the next mouse event.
int GelView::GetActiveTool()
{
    Experiment* experiment = gel_ != nullptr ? gel_->GetExperiment() : nullptr;
    if (experiment == nullptr || experiment->GetWorkflow().GetCurrentStep().id != spot_tools::kSpotEditingStep)
        return 0;
    SpotToolBar& tools = GetSpotToolBar();
    if (!tools.HasTools())
        return 0;
    return tools.PressedTool();
}

// The polygon's modified flag serves as the sign that a new outline is being drawn.
// StartCropPolygon sets it and also turns the crop lines on, since both are needed here.
bool GelView::IsCreatingCropPolygon()
{
    return gel_ != nullptr && gelViewSet_.ShowCropLines() && gel_->GetCropPolygon().modified;
}

void GelView::StartHover(int milliseconds)
{
    if (!IsCreatingCropPolygon())
        hoverTimer_.StartOnce(milliseconds);
}

void GelView::SetToolCursor(int tool)
{
    // Called for each mouse event a tool handles, so the cursor is set only when the tool differs
    // from the last one.
    if (cursorTool_ == tool)
        return;
    wxStockCursor cursor = wxCURSOR_ARROW;
    switch (tool) {
    case spot_tools::kDraw: cursor = wxCURSOR_PENCIL; break;
    case spot_tools::kGrow:
    case spot_tools::kShrink:
    case spot_tools::kSplit:
    case spot_tools::kDelete: cursor = wxCURSOR_CROSS; break;
    case spot_tools::kMerge: cursor = wxCURSOR_HAND; break;
    default: break;
    }
    GetCanvas().SetCursor(tool == 0 || tool == spot_tools::kSelect ? wxNullCursor : wxCursor(cursor));
    // Select is stored as 0, the same as no tool, because OnMouse takes any other value to mean
    // that a tool cursor must be taken down.
    cursorTool_ = tool == spot_tools::kSelect ? 0 : tool;
}

// Uses gel_ without a test; OnMouse calls it only after its own null check.
void GelView::ShowPositionReadout(wxMouseEvent& event)
{
    if (!gelViewSet_.IsPointerTracking() || GetHost() == nullptr)
        return;
    const wxPoint image = ToImage(event.GetX(), event.GetY());
    Calibration& calibration = gel_->Info().GetCalibration();
    GetHost()->SetStatusText(wxString::Format(
        "%s %s: %f, %s: %f", wxString::FromUTF8(gel_->GetFileName()), GetXAxisLabel(calibration),
        static_cast<double>(GetXValue(calibration, static_cast<float>(image.x))), GetYAxisLabel(calibration),
        static_cast<double>(GetYValue(calibration, static_cast<float>(image.y)))));
}

// Returns false when the event has been dealt with here and true when the canvas may go on with
// it. The order of the tests sets the priority: label dragging, then editing tools, reference
// markers, the crop polygon, and last hovering and spot selection. Each stage may end the
// handling, so moving one changes what wins when several apply to the same click.
bool GelView::OnMouse(wxMouseEvent& event)
{
    // A press starts a new gesture and any drag marks it as moved. The right-button zoom and the
    // reference marker read this at release to tell a click from a drag, so it is kept up to date
    // even for events that leave early.
    if (event.LeftDown() || event.RightDown())
        moved_ = false;
    if (event.Dragging())
        moved_ = true;
    if (event.AltDown())
        return true;
    // Any event that gets this far cancels a pending hover; new motion further down starts it
    // again. The hover therefore fires only once the pointer has rested.
    hoverTimer_.Stop();
    if (gel_ == nullptr)
        return true;
    lastMouse_ = event.GetPosition();

    const int tool = GetActiveTool();
    if (tool == 0 && cursorTool_ != 0)
        SetToolCursor(0);

    // Once a drag has begun, every event reaching this point goes to it, wherever the pointer is.
    // A new drag needs a press on a label while labels are switched on.
    if (labelDragging_ || (event.LeftDown() && labels_->FindLabelAt(event.GetX(), event.GetY()) != nullptr &&
                           gelViewSet_.GetSpotIdMode() != 0))
        return HandleLabelDrag(event);

    ShowPositionReadout(event);

    // Average gels and a crop polygon in progress shut the tools out. With Select pressed, only
    // the right button is treated specially; left clicks fall through to the ordinary selection
    // below.
    if (tool != 0 && !gel_->IsAverageGel() && !IsCreatingCropPolygon()) {
        if (tool != spot_tools::kSelect)
            return ApplyTool(event, tool);
        if (cursorTool_ != 0)
            SetToolCursor(0);
        if (event.RightUp()) {
            // A long right drag zooms to its band (the canvas's business).
            const wxPoint delta = event.GetPosition() - dragStart_;
            if (moved_ && (std::abs(delta.x) > kRightDragZoom || std::abs(delta.y) > kRightDragZoom))
                return true;
            return ApplyTool(event, spot_tools::kSelect);
        }
        if (event.RightDown())
            dragStart_ = event.GetPosition();
    }

    if (gelViewSet_.IsChecked(gel_view_checks::kEditReferenceMarker) && event.LeftUp() && !moved_) {
        // Markers are kept in image coordinates, so the pointer is converted first. Only a click
        // toggles one; releasing the button after a drag leaves the markers alone.
        const wxPoint image = ToImage(event.GetX(), event.GetY());
        gel_->ToggleLandmark(image.x, image.y);
        Redraw();
        return true;
    }

    if (gelViewSet_.ShowCropLines() && gel_->CanModifyCropPolygon()) {
        if (!HandleCropPolygon(event))
            return false;
    }

    // Needs a position other than the last one, because motion events may repeat without the
    // pointer having moved. Over a label nothing is highlighted, as the label covers what lies
    // beneath it.
    if (event.Moving() && event.GetPosition() != lastHover_ && !labelRegion_.Contains(event.GetPosition())) {
        lastHover_ = event.GetPosition();
        if (IsCreatingCropPolygon())
            Redraw();
        else if (gelViewSet_.GetSpotIdMode() == 0)
            StartHover(kHoverMilliseconds);
    }
    if (event.LeftDClick())
        doubleClick_ = true;
    if (event.LeftDown()) {
        dragStart_ = event.GetPosition();
        band_ = wxSize(0, 0);
        // Shift decides at the press whether this is a selection band; pressing or letting go of
        // it later in the drag changes nothing.
        bandActive_ = event.ShiftDown();
        if (!event.ControlDown())
            ShowStatus(event);
    }
    if (event.Dragging() && event.LeftIsDown() && bandActive_) {
        const wxRect old = NormalisedRect(dragStart_, band_);
        band_ = wxSize(event.GetX() - dragStart_.x, event.GetY() - dragStart_.y);
        // Repaints the union of the old and new band, so that a shrinking band leaves no traces
        // behind.
        GetCanvas().RefreshMark(old.Union(NormalisedRect(dragStart_, band_)));
        return false;
    }
    if (event.LeftUp())
        HandleLeftRelease(event);
    if (event.RightUp() && IsCreatingCropPolygon()) {
        FinishCropPolygon();
        // The click that closes the polygon opens no menu; handled here, the
        // canvas leaves it alone, and the user's next right click opens the
        // menu again.
        return false;
    }
    return true;
}

// Sorts a release into a corner for the polygon being drawn, a band selection or a click. A band
// has to be at least 4 by 4 pixels and a click less than 3 in both directions. Anything else
// selects nothing, for example a band of 10 by 2 or a longer drag without Shift.
void GelView::HandleLeftRelease(wxMouseEvent& event)
{
    const bool wasBand = bandActive_;
    if (wasBand)
        GetCanvas().RefreshMark(NormalisedRect(dragStart_, band_));
    const wxRect rect = NormalisedRect(dragStart_, wxSize(event.GetX() - dragStart_.x, event.GetY() - dragStart_.y));
    bandActive_ = false;
    const wxPoint image = ToImage(event.GetX(), event.GetY());
    if (IsCreatingCropPolygon()) {
        gel_->GetCropPolygon().AddPoint(OutlinePoint{static_cast<int16_t>(image.x), static_cast<int16_t>(image.y)});
        Redraw();
        return;
    }
    const bool onlyActive = gelViewSet_.ShowOnlyActiveSpots();
    if (wasBand && rect.width >= 4 && rect.height > 3) {
        // Without Ctrl the band replaces the selection, with Ctrl it adds to it.
        if (!event.ControlDown())
            DeselectAll();
        const wxPoint topLeft = ToImage(rect.x, rect.y);
        const double zoom = GetCanvas().GetZoom();
        // The band is measured in screen pixels and the selection in image pixels: at zoom 0.5, a
        // band 40 wide covers 80 image pixels.
        spotList_->SelectInRect(topLeft.x, topLeft.y, static_cast<int>(rect.width / zoom),
                                static_cast<int>(rect.height / zoom), onlyActive);
        SyncSuperSpotSelection(nullptr);
        if (changeListener_ != nullptr)
            changeListener_->OnSpotEvent(nullptr, nullptr, gel_, SpotChangeListener::kSpotClicked);
        gelViewSet_.RedrawAll();
    } else if (rect.width < 3 && rect.height < 3) {
        if (!event.ControlDown() && !gelViewSet_.GetShowWizardMarkers())
            DeselectAll();
        Spot* spot = SpotUnder(image);
        SuperSpot* superSpot = nullptr;
        if (spot != nullptr) {
            // After DeselectAll the spot is unselected, so a plain click selects it. With Ctrl, or
            // while wizard markers are shown, the old selection stands and the click toggles the
            // spot.
            spot->SetSelected(!spot->selected);
            SyncSuperSpotSelection(spot);
            superSpot = spot->GetSuperSpot();
        } else {
            if (event.ControlDown())
                ShowStatus(event);
            if (comparison_ != nullptr) {
                // A click on empty ground can still mean a superspot whose position on this gel is
                // merely estimated. If none is found, superSpot stays null and the steps below
                // that need one are skipped.
                const int index = comparison_->FindNearestEstimatedSuperSpot(gel_, static_cast<float>(image.x),
                                                                             static_cast<float>(image.y));
                if (SuperSpot* found = comparison_->GetSuperSpot(index)) {
                    const ComparedSuperSpot compared(*found, *comparison_);
                    // A superspot with only part of its spots selected becomes fully selected;
                    // only a fully selected one is cleared.
                    compared.SelectSpots(!compared.AreAllSpotsSelected());
                    superSpot = found;
                }
            }
        }
        if (superSpot != nullptr && doubleClick_) {
            doubleClick_ = false;
            if (!superSpot->Url().empty())
                ShellOpen(superSpot->Url());
        }
        // The spot may sit in a spot array that the listener's work moves:
        // take what is needed of it first.
        const bool hadSpot = spot != nullptr;
        if (changeListener_ != nullptr)
            changeListener_->OnSpotEvent(superSpot, spot, gel_, SpotChangeListener::kSpotClicked);
        if (hadSpot && comparison_ != nullptr && GetPairMatch() != nullptr) {
            // Looks the spot up again by image position and derives the superspot from it,
            // replacing both pointers from before the listener ran.
            spot = SpotUnder(image);
            superSpot = comparison_->GetSuperSpot(comparison_->FindSuperSpotIndexOfSpot(gel_, spot));
        }
        // The other views are lined up only when the superspot has a real spot on this gel; an
        // estimated position is not enough.
        if (superSpot != nullptr && superSpot->GetSpotOnGel(gel_) != nullptr)
            gelViewSet_.AlignViewsOnSuperSpot(gelViewSet_.GetZoom(), gelViewSet_.GetCentreX(),
                                              gelViewSet_.GetCentreY(), gel_, superSpot, this);
        gelViewSet_.RedrawAll();
    }
    if (wasBand && rect.width < 3 && rect.height < 3 && event.ShiftDown()) {
        // The grey value under a Shift click marks the histogram.
        if (GetGelViewWindowHooks().markHistogram)
            GetGelViewWindowHooks().markHistogram(*this, image.x, image.y);
    }
    band_ = wxSize(0, 0);
}

// The first call takes hold of the label, later ones move it until the left button is released.
// Apart from a first call that finds no label it returns false, so the canvas does nothing with
// these events.
bool GelView::HandleLabelDrag(wxMouseEvent& event)
{
    if (!labelDragging_) {
        Spot* spot = labels_->FindLabelAt(event.GetX(), event.GetY());
        if (spot == nullptr)
            return true;
        const int id = LabelIdOf(*spot);
        const LabelRect rect = labels_->GetRect(id);
        labelDragging_ = true;
        labelDragId_ = id;
        // An index instead of a pointer, checked against the array's size at each use, because the
        // spot array can move or change while the drag lasts.
        labelDragIndex_ = static_cast<int>(spot - gel_->Spots().LoadedSpots().data());
        // Where in the label it was grabbed. With the label at (100, 50) and the press at (108,
        // 55) this is (8, 5); a pointer at (150, 80) then puts the label at (142, 75) instead of
        // jumping its corner to the pointer.
        labelGrab_ = event.GetPosition() - wxPoint(rect.x, rect.y);
        labelPosition_ = wxPoint(rect.x, rect.y);
        labels_->currentLabelId = id;
        labels_->hideCurrent = true;
        labels_->dragging = true;
        labels_->dragOffsetX = rect.x;
        labels_->dragOffsetY = rect.y;
        labelDragRect_ = wxRect(rect.x, rect.y, rect.width, rect.height);
        // The picture without the label; the label goes over it as a mark.
        Redraw();
        // With the mouse captured, the drag goes on and its release arrives even outside the
        // canvas. The check avoids capturing twice, which wxWidgets does not expect of one window.
        if (!GetCanvas().HasCapture())
            GetCanvas().CaptureMouse();
        return false;
    }
    if (event.Dragging() || event.Moving()) {
        labelPosition_ = event.GetPosition() - labelGrab_;
        labels_->dragOffsetX = labelPosition_.x;
        labels_->dragOffsetY = labelPosition_.y;
        const double zoom = labels_->zoom > 0 ? labels_->zoom : 1.0;
        // Less half a pixel: labels are placed at the centre of their
        // anchor's pixel, so the label stays where it was dropped.
        LabelAnchorsOf(gel_)[labelDragId_] = {
            static_cast<float>((labelPosition_.x + labels_->originX) / zoom - 0.5),
            static_cast<float>((labelPosition_.y + labels_->originY) / zoom - 0.5)};
        const wxRect old = labelDragRect_;
        labelDragRect_.SetPosition(labelPosition_);
        // The arrow reaches from the label to its spot: repaint what both cover.
        const std::span<Spot> spots = gel_->Spots().LoadedSpots();
        wxRect area = old.Union(labelDragRect_);
        if (labelDragIndex_ >= 0 && static_cast<std::size_t>(labelDragIndex_) < spots.size()) {
            // Only the centre and radius are used here, so the view size can be passed as 0; the
            // visible flag means nothing in this call.
            const SpotOnScreen s = LocateSpotOnScreen(spots[static_cast<std::size_t>(labelDragIndex_)], zoom,
                                                      labels_->originX, labels_->originY, 0, 0);
            area.Union(wxRect(s.x - s.r - 10, s.y - s.r - 10, 2 * s.r + 20, 2 * s.r + 20));
            area = area.Union(wxRect(s.x - s.r - 10, s.y - s.r - 10, 2 * s.r + 20, 2 * s.r + 20));
        }
        // The margin leaves room for the arrow head, whose farthest corner is 8 pixels along and 8
        // across, about 11.3 from the tip.
        GetCanvas().RefreshMark(area.Inflate(12));
        return false;
    }
    if (event.LeftUp()) {
        wxBusyCursor busy;
        // The drag flags are cleared before the redraw, so that the kept picture contains the
        // label again and DrawMarks no longer adds it on top.
        labelDragging_ = false;
        labels_->dragging = false;
        labels_->hideCurrent = false;
        if (GetCanvas().HasCapture())
            GetCanvas().ReleaseMouse();
        Redraw();
    }
    return false;
}

// Draws from the state the mouse handlers leave behind and changes none of it for good. Tool state
// 1 is a split line being pulled, 3 an outline being drawn and 0 neither.
void GelView::DrawMarks(wxDC& dc)
{
    if (bandActive_ && (band_.x != 0 || band_.y != 0)) {
        dc.SetPen(*wxRED_PEN);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.DrawRectangle(NormalisedRect(dragStart_, band_));
    }
    if (toolState_ == 1) {
        dc.SetPen(*wxRED_PEN);
        dc.DrawLine(dragStart_, splitEnd_);
    }
    // A line needs two points; just after the press the trail holds only one.
    if (toolState_ == 3 && drawTrail_.size() > 1) {
        dc.SetPen(wxPen(*wxBLACK, 5));
        dc.DrawLines(static_cast<int>(drawTrail_.size()), drawTrail_.data());
    }
    if (labelDragging_ && gel_ != nullptr) {
        const std::span<Spot> spots = gel_->Spots().LoadedSpots();
        if (labelDragIndex_ >= 0 && static_cast<std::size_t>(labelDragIndex_) < spots.size()) {
            const SpotLabelStyle& style = CurrentSpotLabelStyle();
            dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
            dc.SetTextForeground(style.textColour);
            dc.SetFont(style.font);
            const bool hidden = labels_->hideCurrent;
            // hideCurrent keeps the dragged label out of the kept picture, but here it has to be
            // drawn, so the flag is lifted for this one call and then put back. kNoRegion keeps
            // its passing positions out of the label region.
            labels_->hideCurrent = false;
            labels_->DrawLabel(dc, &spots[static_cast<std::size_t>(labelDragIndex_)],
                               label_mode::kHighlighted | label_mode::kNoRegion, &LabelAnchorsOf(gel_));
            labels_->hideCurrent = hidden;
        }
    }
}

// Handles one event for the given tool. The right button switches between Select and the tool used
// last; the left button does the tool's work, mostly at its release. toolState_ carries a split or
// an outline from press to release, so a release without a matching press does not start either
// operation.
bool GelView::ApplyTool(wxMouseEvent& event, int tool)
{
    const wxPoint image = ToImage(event.GetX(), event.GetY());
    // A label hides the spot beneath it, so a click on one counts as a click on no spot.
    Spot* spot = labelRegion_.Contains(event.GetPosition()) ? nullptr : SpotUnder(image);
    if (event.RightDown())
        return false;
    if (event.RightUp()) {
        // From a tool, a right click remembers it and goes to Select; from Select it goes back to
        // the remembered tool. If no tool has been used yet, nothing changes.
        int target = 0;
        if (tool != spot_tools::kSelect) {
            LastTool() = tool;
            target = spot_tools::kSelect;
        } else {
            target = LastTool();
            if (target == 0)
                return false;
        }
        GetSpotToolBar().PressTool(target);
        if (target == spot_tools::kSelect) {
            SetToolCursor(0);
        } else {
            // An event without a button or motion passes through the call without doing any tool
            // work; its one effect is to set the new tool's cursor at once.
            wxMouseEvent empty(wxEVT_NULL);
            ApplyTool(empty, target);
        }
        return false;
    }
    // With Ctrl the read-out waits for the release and appears only if no spot was hit.
    if ((event.LeftDown() && !event.ControlDown()) || (event.LeftUp() && event.ControlDown() && spot == nullptr))
        ShowStatus(event);
    SetToolCursor(tool);
    const auto hoverMotion = [&] {
        if (event.Moving() && event.GetPosition() != lastHover_) {
            lastHover_ = event.GetPosition();
            StartHover(kToolHoverMilliseconds);
        }
    };
    switch (tool) {
    case spot_tools::kDraw:
        if (event.LeftDown() && toolState_ == 0) {
            // Two records are kept: the outline in image coordinates, from which the spot is made,
            // and the trail in screen coordinates, which DrawMarks shows.
            toolState_ = 3;
            drawOutline_.Clear();
            drawOutline_.AddPoint(OutlinePoint{static_cast<int16_t>(image.x), static_cast<int16_t>(image.y)});
            drawTrail_.assign(1, event.GetPosition());
        } else if (event.Dragging() && toolState_ == 3) {
            const wxPoint last = drawTrail_.empty() ? event.GetPosition() : drawTrail_.back();
            drawTrail_.push_back(event.GetPosition());
            drawOutline_.AddPoint(OutlinePoint{static_cast<int16_t>(image.x), static_cast<int16_t>(image.y)});
            // Only the newest piece of the trail is repainted. The margin of 4 covers the pen,
            // which is 5 wide.
            GetCanvas().RefreshMark(wxRect(last, event.GetPosition()).Inflate(4));
            return false;
        } else if (event.LeftUp() && toolState_ == 3) {
            toolState_ = 0;
            drawTrail_.clear();
            SpotOutline outline = drawOutline_.outline;
            {
                wxBusyCursor busy;
                // An outline that makes no spot adds none; the redraw shows the gel as it is.
                static_cast<void>(gel_->AddSpotFromOutline(outline));
            }
            OnSpotsChanged(true, true);
        }
        return true;
    case spot_tools::kGrow:
    case spot_tools::kShrink:
        hoverMotion();
        if (event.LeftUp()) {
            // Works on the spot highlighted by hovering, which need not be the one under the
            // pointer now. With nothing highlighted, the click just clears the selection.
            DeselectAll();
            Spot* highlighted = gelViewSet_.GetHighlightedSpot();
            if (highlighted == nullptr) {
                gelViewSet_.RedrawAll();
                return true;
            }
            highlighted->SetSelected(true);
            std::string refusal;
            bool changed = false;
            {
                wxBusyCursor busy;
                // Ctrl passes the clicked image point on to DrawSpot; without it, -1 stands in for
                // both coordinates.
                if (event.ControlDown())
                    changed = spotediting::DrawSpot(highlighted, tool == spot_tools::kGrow,
                                                    static_cast<float>(image.x), static_cast<float>(image.y),
                                                    &refusal);
                else
                    changed = spotediting::DrawSpot(highlighted, tool == spot_tools::kGrow, -1, -1, &refusal);
            }
            ShowRefusal(refusal, this);
            OnSpotsChanged(true, changed);
        }
        return true;
    case spot_tools::kSplit:
        if (event.Moving()) {
            hoverMotion();
        } else if (event.LeftDown() && toolState_ == 0) {
            toolState_ = 1;
            dragStart_ = event.GetPosition();
            splitEnd_ = dragStart_;
        } else if (event.Dragging() && toolState_ == 1) {
            const wxRect old = wxRect(dragStart_, splitEnd_);
            splitEnd_ = event.GetPosition();
            GetCanvas().RefreshMark(old.Union(wxRect(dragStart_, splitEnd_)).Inflate(2));
            return false;
        } else if (event.LeftUp()) {
            if (toolState_ == 1) {
                GetCanvas().RefreshMark(wxRect(dragStart_, splitEnd_).Inflate(2));
                const double zoom = GetCanvas().GetZoom();
                // The pull from press to release in image pixels. At zoom 2, a drag from (100,
                // 100) to (140, 160) gives w = 20 and h = 30, and SplitAlongLine subtracts them
                // from the end point to get the start.
                const int w = static_cast<int>((event.GetX() - dragStart_.x) / zoom);
                const int h = static_cast<int>((event.GetY() - dragStart_.y) / zoom);
                toolState_ = 0;
                SplitAlongLine(image.x, image.y, w, h);
            }
            toolState_ = 0;
            dragStart_ = wxPoint(0, 0);
        }
        return true;
    case spot_tools::kMerge:
        hoverMotion();
        if (event.LeftUp()) {
            if (spot == nullptr) {
                DeselectAll();
            } else {
                // Merging takes two clicks. After the first, MergeSelected finds one spot and
                // returns false, and that spot is left as the only one selected. The second click
                // adds its spot, and MergeSelected now has a pair.
                spot->SetSelected(true);
                const int selected = spotList_->CountSelected();
                if (selected > 0) {
                    // The spot is remembered by id because its pointer may not outlive the merge
                    // attempt. When the merge fails, the spot clicked last becomes the start of
                    // the next pair.
                    const int id = spot->id;
                    if (!MergeSelected()) {
                        DeselectAll();
                        if (Spot* again = spotList_->FindById(id))
                            again->SetSelected(true);
                    } else {
                        OnSpotsChanged(false, true);
                    }
                }
            }
            gelViewSet_.RedrawAll();
        }
        return true;
    case spot_tools::kDelete:
        hoverMotion();
        if (event.LeftUp() && spot != nullptr) {
            DeselectAll();
            spot->SetSelected(!spot->selected);
            SyncSuperSpotSelection(spot);
            // Sent as the menu command, so the tool takes the same path as the menu entry. The
            // command acts on the selection, which is why the clicked spot is first made the only
            // one selected.
            wxCommandEvent deactivate(wxEVT_MENU, view_cmd::kDeactivateSelectedSpots);
            deactivate.SetEventObject(this);
            GetEventHandler()->ProcessEvent(deactivate);
        }
        return true;
    default: return true;
    }
}

// (x0, y0) is the end of the line and (w, h) the way back to its start: end (50, 60) with w = 20
// and h = 30 starts at (30, 30).
void GelView::SplitAlongLine(int x0, int y0, int w, int h)
{
    splitIds_.clear();
    std::vector<Spot*> crossing;
    gel_->CollectSpotsCrossingLine(crossing, x0 - w, y0 - h, x0, y0, gelViewSet_.ShowOnlyActiveSpots());
    // Splitting appends to the spot array, which may move it: keep ids, and
    // look each spot up again before its split.
    for (const Spot* spot : crossing)
        splitIds_.push_back(spot->id);
    std::string refusal;
    {
        wxBusyCursor busy;
        for (int id : splitIds_) {
            // A spot that no longer exists under its id is passed over.
            if (Spot* spot = spotList_->FindById(id))
                // A refusal comes back in refusal, shown below.
                static_cast<void>(spotediting::SplitSpot(spot, static_cast<float>(x0), static_cast<float>(y0),
                                       static_cast<float>(x0 - w), static_cast<float>(y0 - h), &refusal));
        }
    }
    ShowRefusal(refusal, this);
    OnSpotsChanged(true, !splitIds_.empty());
}

// Takes the first two selected spots in array order, whatever order they were clicked in, and
// ignores further ones. Returns false when fewer than two are selected or the merge itself fails.
bool GelView::MergeSelected()
{
    Spot* first = nullptr;
    for (Spot& spot : spotList_->Spots()) {
        if (!spot.selected)
            continue;
        if (first == nullptr) {
            first = &spot;
            continue;
        }
        wxBusyCursor busy;
        return spotediting::MergeSpots(first, &spot, spotediting::kViewerMergeDistance);
    }
    return false;
}

bool GelView::CommitCrop(int code)
{
    wxBusyCursor busy;
    return gel_->RemoveCropPolygon(code);
}

// Begins drawing a new polygon. From here on each left release adds a corner through
// HandleLeftRelease, and a right release ends the drawing in FinishCropPolygon.
void GelView::StartCropPolygon()
{
    if (gel_ == nullptr)
        return;
    gelViewSet_.SetShowCropLines(true);
    GetCanvas().SetCursor(wxCursor(wxCURSOR_CROSS));
    OutlinePolygon& polygon = gel_->GetCropPolygon();
    // A second Create while drawing keeps the polygon the gel had before.
    if (!polygon.modified)
        cropBeforeCreate_.Assign(polygon);
    polygon.ClearAndMarkModified();
    Redraw();
}

// Closes the outline and either commits it or puts back the polygon saved by StartCropPolygon. The
// saved copy is cleared only after both paths that may need it.
void GelView::FinishCropPolygon()
{
    OutlinePolygon& polygon = gel_->GetCropPolygon();
    polygon.Close();
    if (!polygon.IsValid()) {
        // Fewer than three corners enclose nothing: stored, such a polygon
        // would take every spot of the gel out of the analysis.
        polygon.Assign(cropBeforeCreate_);
        TellCrop(cropBeforeCreate_.IsValid()
                     ? "The crop polygon was not stored: it needs at least three corners. The gel keeps its "
                       "previous polygon."
                     : "The crop polygon was not stored: it needs at least three corners. The gel has no crop "
                       "polygon.");
    } else if (!CommitCrop(OperationCode::CREATE_CROP_POLYGON)) {
        // Refused (the step, read-only): the stored polygon is still the
        // one the gel had, and it is the one shown and applied.
        polygon.Assign(cropBeforeCreate_);
    }
    cropBeforeCreate_.Clear();
    GetCanvas().SetCursor(wxNullCursor);
    Redraw();
}

// Tries the deletion on a copy first. If the remainder may not be stored, the real polygon keeps
// its points and its selection, and the user is told why.
void GelView::DeleteSelectedCropPoints(OutlinePolygon& polygon)
{
    OutlinePolygon left;
    left.Assign(polygon);
    left.locked = polygon.locked;
    left.DeleteSelectedPoints();
    if (!left.MayBeStored()) {
        TellCrop("The points were not deleted: a crop polygon needs at least three corners. Crop Polygon > Delete "
                 "removes the whole polygon.");
        return;
    }
    polygon.DeleteSelectedPoints();
    static_cast<void>(CommitCrop(OperationCode::MODIFY_CROP_POLYGON));  // a refusal was told where it happened
}

void GelView::TellCrop(const wxString& text)
{
    if (GetHost() != nullptr)
        GetHost()->SetStatusText(text);
}

// Returns true when OnMouse should go on with the event and false when the polygon has used it up,
// so that a click on a corner does not also select a spot.
bool GelView::HandleCropPolygon(wxMouseEvent& event)
{
    OutlinePolygon& polygon = gel_->GetCropPolygon();
    if (polygon.modified) {
        GetCanvas().SetCursor(wxCursor(wxCURSOR_CROSS));
        const wxPoint image = ToImage(event.GetX(), event.GetY());
        // While drawing, only the loose end of the outline follows the pointer. The event goes on,
        // because the corners are added later, in HandleLeftRelease.
        rubberEnd_ = image;
        return true;
    }
    if (!polygon.IsValid())
        return true;
    const double zoom = GetCanvas().GetZoom();
    // The canvas's last origin and zoom let the polygon compare its image points with the
    // pointer's screen position.
    const PolygonAction action = polygon.HandleMouse(ToPolygonMouse(event), GetCanvas().GetLastOriginX(),
                                                     GetCanvas().GetLastOriginY(), zoom);
    switch (action) {
    case PolygonAction::None: GetCanvas().SetCursor(wxNullCursor); return true;
    case PolygonAction::SelectionChanged:
    case PolygonAction::Dragging: Redraw(); return false;
    case PolygonAction::PointInserted:
    case PolygonAction::DragEnded:
        // A drag is committed once, when it ends, and not for each step; until then the steps only
        // redraw the view.
        CommitCrop(OperationCode::MODIFY_CROP_POLYGON);
        Redraw();
        if (GetParent() != nullptr)
            GetParent()->Refresh();
        return false;
    case PolygonAction::HoverPoint: GetCanvas().SetCursor(wxCursor(wxCURSOR_SIZING)); return false;
    case PolygonAction::HoverSegment: GetCanvas().SetCursor(wxCursor(wxCURSOR_CROSS)); return false;
    case PolygonAction::RightHeld: GetCanvas().SetCursor(wxNullCursor); return false;
    case PolygonAction::RightReleased: OpenPointMenu(event.GetPosition()); return false;
    }
    return false;
}

void GelView::OpenPointMenu(const wxPoint& at)
{
    wxMenu menu;
    BuildPopupMenu(&menu, nullptr, view_cmd::kPointMenu);
    menu.Enable(view_cmd::kCopyCropPolygon, true);
    PresentMenu(menu, at);
}

void GelView::CropPointCommand(int id)
{
    if (gel_ == nullptr)
        return;
    OutlinePolygon& polygon = gel_->GetCropPolygon();
    // Selecting and deselecting points works even where the polygon may not be modified. Any other
    // id is taken as the delete command and needs that permission.
    if (id == view_cmd::kSelectAllPoints) {
        polygon.SelectAllPoints();
    } else if (id == view_cmd::kDeselectAllPoints) {
        polygon.DeselectAllPoints();
    } else if (gel_->CanModifyCropPolygon()) {
        DeleteSelectedCropPoints(polygon);
    }
    Redraw();
}

// Returns true if the key was used for the polygon. Without crop lines, a valid polygon and at
// least one selected point it returns false, which leaves the key to the caller.
bool GelView::CropEscapeOrDelete(int id)
{
    if (gel_ == nullptr || !gelViewSet_.ShowCropLines())
        return false;
    OutlinePolygon& polygon = gel_->GetCropPolygon();
    const bool selected = polygon.IsValid() && std::any_of(polygon.flags.begin(), polygon.flags.end(),
                                                           [](uint8_t flag) { return flag != 0; });
    if (!selected)
        return false;
    if (id == view_cmd::kEscape) {
        polygon.DeselectAllPoints();
        return true;
    }
    if (!gel_->CanModifyCropPolygon())
        return false;
    DeleteSelectedCropPoints(polygon);
    // Also true when DeleteSelectedCropPoints declined: the key was meant for the points, so it
    // must not go on to act on something else.
    return true;
}

// Returns false for a key it has used. Selecting all points and copying to the experiment's
// template need a valid polygon on the gel; pasting is reached only when the gel has none, so it
// does not overwrite one.
bool GelView::OnKey(wxKeyEvent& event)
{
    if (gel_ == nullptr || !event.ControlDown() || !gelViewSet_.ShowCropLines() || !gel_->CanModifyCropPolygon())
        return true;
    OutlinePolygon& polygon = gel_->GetCropPolygon();
    const int key = event.GetKeyCode();
    if (polygon.IsValid()) {
        if (key == 65 || key == 97) {
            polygon.SelectAllPoints();
            Redraw();
            return false;
        }
        if (key == 67 || key == 99) {
            if (Experiment* experiment = gel_->GetExperiment())
                CropTemplateOf(*experiment).Assign(polygon);
            return false;
        }
    } else if (key == 86 || key == 118) {
        // An empty template would only wipe the gel's polygon.
        Experiment* experiment = gel_->GetExperiment();
        if (experiment != nullptr && CropTemplateOf(*experiment).IsValid()) {
            wxBusyCursor busy;
            // A failed operation has told the user; the view shows what is stored.
            static_cast<void>(OperationManager::SetCropPolygon(*experiment, {gel_}, &CropTemplateOf(*experiment),
                                             OperationCode::PASTE_CROP_POLYGON));
        }
        Redraw();
        return false;
    }
    return true;
}
