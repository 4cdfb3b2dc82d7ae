/*
 * Draws a skinned bar with the current workflow step between a back and a forward arrow, and a
 * popup that lists the steps to jump to. Mouse events reach HandleMouse, which handles arrow
 * clicks, starts the tip and history timers and cuts short a running slide; OnTimer then shows the
 * tip or popup or advances the slide. An arrow click and a choice in the popup both end in
 * SendStepCommand, which moves the viewed step and sends a button event. Bar and popup read the
 * same Workflow, which SetWorkflow passes on through Measure.
 */
#include "app/WorkflowStepBar.h"

#include "app/StepRunner.h"
#include "app/ToolIcons.h"
#include "gui/ScreenPlacement.h"
#include "gui/WindowConstants.h"
#include "core/journal/Workflow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/popupwin.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/utils.h>

namespace {

// The three timers share the bar as owner, so OnTimer tells them apart by these ids, which must
// stay distinct.
constexpr int kTipTimer = 5000;
constexpr int kAnimationTimer = 5001;
constexpr int kHistoryTimer = 5002;
// The frame count is also the slide's distance in pixels, since Paint uses the frames left as a
// vertical offset.
constexpr int kAnimationFrames = 24;
constexpr int kAnimationTickMs = 25;
constexpr int kRestMs = 300;
// Width of the clickable strip at each end. The text clip in Paint starts at 4 and is w - 22 wide,
// so it ends at w - 18, where the forward strip begins; change both together.
constexpr int kArrowZone = 18;
constexpr int kTextX = 21;
// The arrows' tips wrap their text at this width.
constexpr int kTipWrapWidth = 100;
constexpr int kTipPadding = 3;
const wxColour kArrowColour(155, 171, 134);

// Skin tiles in the order of their array slots.
constexpr const char* kSkinNames[9] = {"B_BAR_TOPLEFT",  "B_BAR_TOP",     "B_BAR_TOPRIGHT",
                                       "B_BAR_RIGHTCENTER", "B_BAR_BOTRIGHT", "B_BAR_BOTTOM",
                                       "B_BAR_BOTLEFT",  "B_BAR_LEFTCENTER", "B_BAR_CENTER"};
// These values index skin_, which the constructor fills in the order of kSkinNames, so the two
// lists must keep the same order.
enum Tile { kTopLeft, kTop, kTopRight, kRightCenter, kBotRight, kBottom, kBotLeft, kLeftCenter, kCenter };

// Every mouse event type the bar and the popup follow.
template <typename Handler>
void BindMouseEvents(wxEvtHandler& handler, Handler function)
{
    // A wxEventType is a plain integer; the cast to a typed tag lets Bind accept a handler that
    // takes a wxMouseEvent.
    for (const wxEventType type :
         {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_RIGHT_DOWN,
          wxEVT_RIGHT_UP, wxEVT_MOTION, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL})
        handler.Bind(static_cast<wxEventTypeTag<wxMouseEvent>>(type), function);
}

// Indices count from 0 and titles from 1, so index 2 gives "Step 3: ...". The workflow must have a
// current step; Paint and FinishAnimation check StepCount before they call this.
wxString StepTitle(const Workflow& workflow)
{
    return wxString::Format("Step %d: %s", workflow.CurrentIndex() + 1,
                            wxString::FromUTF8(workflow.GetCurrentStep().title));
}

// The largest font from `points` down whose "W" is at most `height` pixels.
// How far the title's shadow lies below the title.
constexpr int kTitleShadow = 2;

// If nothing fits, the last size tried is returned although it is too tall, so callers get a
// usable font even for a tiny height. The DC is left with the last tested font selected, so a
// caller has to select the font it wants.
wxFont FittedFont(wxDC& dc, int points, wxFontWeight weight, int height)
{
    wxFont font(wxFontInfo(points).Family(wxFONTFAMILY_DEFAULT).Weight(weight));
    for (; points > 1; --points) {
        font.SetPointSize(points);
        dc.SetFont(font);
        if (dc.GetTextExtent("W").y <= height)
            break;
    }
    return font;
}

// The mark spans 9 pixels right and 8 down from (a, b). Each stroke is drawn twice with its lower
// end shifted by a pixel, which thickens the corner.
void DrawCheckMark(wxDC& dc, int a, int b)
{
    dc.DrawLine(a, b + 4, a + 3, b + 8);
    dc.DrawLine(a, b + 4, a + 3, b + 7);
    dc.DrawLine(a + 3, b + 8, a + 9, b);
    dc.DrawLine(a + 3, b + 7, a + 9, b);
}

// A short arrow from `from` to `to` (rightwards) with a filled head.
void DrawSmallArrow(wxDC& dc, wxPoint from, wxPoint to)
{
    dc.DrawLine(from, to);
    const wxPoint head[3] = {{to.x, to.y - 3}, {to.x + 4, to.y}, {to.x, to.y + 3}};
    dc.DrawPolygon(3, head);
}

}  // namespace

// The popup's window: a borderless popup holding the mouse capture while it
// shows and handing every mouse event to the popup object.
class StepHistoryPopup::Window : public wxPopupWindow {
public:
    Window(wxWindow* parent, StepHistoryPopup& popup) : wxPopupWindow(parent, wxBORDER_NONE), popup_(popup)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        // The picture is rendered anew for each paint, so a Refresh is enough to show a changed
        // hover line or step.
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            dc.DrawBitmap(popup_.Render(), 0, 0);
        });
        BindMouseEvents(*this, [this](wxMouseEvent& event) { popup_.OnMouse(event, event.GetPosition()); });
        // wxWidgets expects a window that captures the mouse to handle the loss of the capture;
        // the empty handler meets that, and the popup stays until another event closes it.
        Bind(wxEVT_MOUSE_CAPTURE_LOST, [](wxMouseCaptureLostEvent&) {});
    }

private:
    StepHistoryPopup& popup_;
};

WorkflowStepBar::WorkflowStepBar(wxWindow* parent, wxWindowID id, Workflow* workflow)
    : wxPanel(parent, id, wxDefaultPosition, wxSize(350, 35), wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      workflow_(workflow), tipTimer_(this, kTipTimer), animationTimer_(this, kAnimationTimer),
      historyTimer_(this, kHistoryTimer), popup_(std::make_unique<StepHistoryPopup>(*this))
{
    for (std::size_t i = 0; i < skin_.size(); ++i)
        skin_[i] = artwork::StepBarTile(kSkinNames[i]);
    SetMinSize(wxSize(350, 35));
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &WorkflowStepBar::OnPaint, this);
    BindMouseEvents(*this, [this](wxMouseEvent& event) { OnMouse(event); });
    Bind(wxEVT_TIMER, &WorkflowStepBar::OnTimer, this);
}

WorkflowStepBar::~WorkflowStepBar()
{
    // The popup window is a child of the bar, so it is deleted now, before the base class
    // destructor destroys the remaining children; otherwise the popup object would keep a pointer
    // to a deleted window.
    popup_->Close(true);
    CloseTip();
}

void WorkflowStepBar::SetWorkflow(Workflow* workflow)
{
    if (workflow == workflow_)
        return;
    workflow_ = workflow;
    CloseTip();
    // Measure also stores the workflow in the popup, so this call is needed for null too.
    popup_->Measure(workflow);
    Refresh(false);
}

// Slides from the texts saved at the end of the last slide to those of the current step. It is
// meant to be called after the step has moved: while shownIndex_ still equals the current index
// there is nothing to slide.
void WorkflowStepBar::StartAnimation()
{
    if (!workflow_ || shownIndex_ == workflow_->CurrentIndex())
        return;
    if (IsAnimating())
        FinishAnimation();
    framesLeft_ = kAnimationFrames;
    animationTimer_.Start(kAnimationTickMs);
}

// Ends a slide at once, or completes one that ran out, and saves the current step's texts and
// index as the starting point of the next slide. With no workflow or no steps the saved texts stay
// as they were. A framesLeft_ of -1 makes Paint draw the texts at rest.
void WorkflowStepBar::FinishAnimation()
{
    animationTimer_.Stop();
    for (; framesLeft_ > 0; --framesLeft_)
        Refresh(false);
    if (workflow_ && workflow_->StepCount() > 0) {
        previousTitle_ = StepTitle(*workflow_);
        previousDescription_ = wxString::FromUTF8(workflow_->GetCurrentStep().description);
        shownIndex_ = workflow_->CurrentIndex();
    }
    framesLeft_ = -1;
}

void WorkflowStepBar::AnimationTick()
{
    // From 24, the 24th tick reaches 0, which is still a drawn frame with the new texts in place,
    // and the 25th goes below 0 and finishes, after about 25 x 25 = 625 ms.
    --framesLeft_;
    if (framesLeft_ < 0) {
        FinishAnimation();
        if (IsShownOnScreen()) {
            // The mouse may have rested on the bar during the slide without sending events. This
            // event has no button and no type, so it cannot click, but it lets HandleMouse start
            // the tip or history timer and set the cursor.
            wxMouseEvent synthetic;
            HandleMouse(synthetic, ScreenToClient(wxGetMousePosition()));
        }
    }
    Refresh(false);
}

// The result is in screen coordinates, which is why IsOverArrow converts its client point before
// the test.
wxRect WorkflowStepBar::GetArrowRect(bool forward) const
{
    const wxSize size = GetClientSize();
    const wxPoint origin = ClientToScreen(wxPoint(forward ? size.x - kArrowZone : 0, 0));
    return wxRect(origin, wxSize(kArrowZone, size.y));
}

bool WorkflowStepBar::IsOverArrow(bool forward, const wxPoint& clientPoint) const
{
    if (!workflow_ || workflow_->StepCount() == 0)
        return false;
    // An arrow that leads nowhere does not count as hit. With 5 steps the back arrow is off at
    // index 0 and the forward arrow at index 4, the same conditions under which Paint leaves them
    // out.
    if (!forward && workflow_->CurrentIndex() == 0)
        return false;
    if (forward && workflow_->CurrentIndex() + 1 >= workflow_->StepCount())
        return false;
    return GetArrowRect(forward).Contains(ClientToScreen(clientPoint));
}

wxBitmap WorkflowStepBar::Render()
{
    const wxSize size = GetClientSize();
    // A bitmap needs at least one pixel each way, so an empty client area still gives a valid one.
    wxBitmap bitmap(std::max(1, size.x), std::max(1, size.y), 24);
    wxMemoryDC dc(bitmap);
    Paint(dc, size);
    // The bitmap is released from the DC before it is returned, since a bitmap still selected in a
    // DC should not be used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

void WorkflowStepBar::OnPaint(wxPaintEvent&)
{
    // The paint DC is created before the early return because wxWidgets requires one in each paint
    // handler, even when nothing is drawn.
    wxPaintDC window(this);
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return;
    // The buffer is kept between paints and made again only after a size change, which matters
    // during a slide with a paint every 25 ms.
    if (!backBuffer_.IsOk() || backBuffer_.GetSize() != size)
        backBuffer_ = wxBitmap(size.x, size.y, 24);
    wxMemoryDC dc(backBuffer_);
    Paint(dc, size);
    window.Blit(0, 0, size.x, size.y, &dc, 0, 0);
}

void WorkflowStepBar::Paint(wxDC& dc, const wxSize& size)
{
    const int w = size.x;
    const int h = size.y;
    // Tiles are laid 8 pixels apart, and the right and bottom edges are placed from the far side
    // to cover the remainder. At 350 x 35 there are 43 columns and 4 rows: the centre runs to x =
    // 344 and y = 32, and the right tiles start at 342 and the bottom ones at 27. The edges
    // overlap the centre, so they must be drawn after it.
    const int cols = w / 8;
    const int rows = h / 8;
    dc.DrawBitmap(skin_[kTopLeft], 0, 0, false);
    for (int i = 1; i < cols; ++i)
        dc.DrawBitmap(skin_[kTop], 8 * i, 0, false);
    dc.DrawBitmap(skin_[kTopRight], w - 8, 0, false);
    for (int r = 1; r < rows; ++r) {
        dc.DrawBitmap(skin_[kLeftCenter], 0, 8 * r, false);
        for (int i = 1; i < cols; ++i)
            dc.DrawBitmap(skin_[kCenter], 8 * i, 8 * r, false);
        dc.DrawBitmap(skin_[kRightCenter], w - 8, 8 * r, false);
    }
    dc.DrawBitmap(skin_[kBotLeft], 0, h - 8, false);
    for (int i = 1; i < cols; ++i)
        dc.DrawBitmap(skin_[kBottom], 8 * i, h - 8, false);
    dc.DrawBitmap(skin_[kBotRight], w - 8, h - 8, false);

    if (!workflow_ || workflow_->StepCount() == 0)
        return;

    // The texts never run under the forward arrow.
    dc.SetClippingRegion(4, 1, w - 22, h - 2);
    const wxString title = StepTitle(*workflow_);
    const wxString description = wxString::FromUTF8(workflow_->GetCurrentStep().description);
    // The old texts move down from 0 to 24 while the new ones come up from 24 to 0. With 18 frames
    // left, the old ones lie at 6 and the new ones at 18.
    if (framesLeft_ >= 0) {
        DrawStepTexts(dc, previousTitle_, previousDescription_, kTextX, kAnimationFrames - framesLeft_);
        DrawStepTexts(dc, title, description, kTextX, framesLeft_);
    } else if (busy_) {
        // While busy_ is set the bar keeps the saved texts, even if the workflow's index has
        // already moved.
        DrawStepTexts(dc, previousTitle_, previousDescription_, kTextX, 0);
    } else {
        DrawStepTexts(dc, title, description, kTextX, 0);
    }
    dc.DestroyClippingRegion();

    dc.SetBrush(wxBrush(kArrowColour));
    dc.SetPen(*wxBLACK_PEN);
    if (workflow_->CurrentIndex() > 0) {
        // Placed at x = 4 the triangle spans 4 to 16, inside the 18-pixel back zone; the forward
        // one spans w - 17 to w - 5, inside the other.
        const wxPoint back[3] = {{12, 0}, {12, 24}, {0, 12}};
        dc.DrawPolygon(3, back, 4, 4, wxODDEVEN_RULE);
    }
    if (workflow_->CurrentIndex() + 1 < workflow_->StepCount()) {
        const wxPoint forward[3] = {{0, 0}, {0, 24}, {12, 12}};
        dc.DrawPolygon(3, forward, w - 17, 4, wxODDEVEN_RULE);
    }
}

void WorkflowStepBar::DrawStepTexts(wxDC& dc, const wxString& title, const wxString& description, int x, int offset)
{
    // The two lines are laid out from the fonts' real line heights, which
    // include the descenders: a fixed 18-pixel step put the description on
    // the title's "p" and "g". The title shrinks until both lines, and the
    // title's 2-pixel shadow, fit in the painted rows 1 .. height - 2.
    const int y = offset;
    const wxFont descriptionFont = FittedFont(dc, 8, wxFONTWEIGHT_NORMAL, 14);
    dc.SetFont(descriptionFont);
    const int descriptionHeight = dc.GetTextExtent("Wg").y;
    // In a bar 35 pixels high with a description 14 high, the title gets 35 - 1 - 2 - 14 = 18
    // pixels. The clamp below keeps the limit at 22 in a tall bar and at 1 or more in one too low
    // for both lines.
    const int titleRoom = GetClientSize().y - 1 - kTitleShadow - descriptionHeight;
    dc.SetFont(FittedFont(dc, 13, wxFONTWEIGHT_BOLD, std::clamp(titleRoom, 1, 22)));
    const int titleHeight = dc.GetTextExtent("Wg").y;
    // Three copies make the raised look: a light one at the top, a darker one to the lower right,
    // and the real text last, so that it covers both where they overlap.
    dc.SetTextForeground(wxColour(201, 220, 175));
    dc.DrawText(title, x, y);
    dc.SetTextForeground(wxColour(155, 171, 134));
    dc.DrawText(title, x + 1, y + kTitleShadow);
    dc.SetTextForeground(wxColour(30, 60, 110));
    dc.DrawText(title, x, y + 1);
    dc.SetFont(descriptionFont);
    dc.SetTextForeground(wxColour(80, 80, 80));
    dc.DrawText(description, x + 1, y + kTitleShadow + titleHeight);
}

// The event carries no step index, so the step is moved first and a handler finds the new one in
// the workflow.
void WorkflowStepBar::SendStepCommand(int viewedIndex)
{
    if (!workflow_)
        return;
    MoveViewedStep(*workflow_, viewedIndex);
    wxCommandEvent event(wxEVT_BUTTON, GetId());
    event.SetEventObject(this);
    // Synchronously: the step operations run before this handler returns.
    ProcessWindowEvent(event);
}

void WorkflowStepBar::OnMouse(wxMouseEvent& event)
{
    event.Skip();
    HandleMouse(event, event.GetPosition());
}

void WorkflowStepBar::HandleMouse(const wxMouseEvent& event, const wxPoint& point)
{
    // Either flag implies a workflow with a step in that direction, so the branch below can use
    // workflow_ and the neighbouring index without checking again.
    const bool overBack = IsOverArrow(false, point);
    const bool overForward = IsOverArrow(true, point);
    // A tip lives while the mouse stays in its arrow's zone.
    if (tip_ && !(tipForward_ ? overForward : overBack))
        CloseTip();
    if (overBack || overForward) {
        if (popup_->IsShown())
            popup_->Hide();
        SetCursor(wxCursor(wxCURSOR_HAND));
        // A running timer is not restarted, so the tip comes 300 ms after the first event over the
        // arrow, even if the mouse keeps moving within it.
        if (!tip_ && !event.LeftDown() && !IsAnimating() && !tipTimer_.IsRunning())
            tipTimer_.StartOnce(kRestMs);
        if (event.LeftUp()) {
            tipTimer_.Stop();
            // Its text names the step the arrow led to before this move.
            CloseTip();
            // The slide has to end before the step moves, because FinishAnimation saves the
            // current step's texts as the old ones; after the move it would save the new step's,
            // and the next slide would have nothing to show.
            if (IsAnimating())
                FinishAnimation();
            Refresh(false);
            SendStepCommand(workflow_->CurrentIndex() + (overForward ? 1 : -1));
        }
        return;
    }
    SetCursor(wxNullCursor);
    const bool press = event.ButtonDown();
    const bool release = event.ButtonUp();
    const bool wheel = event.GetEventType() == wxEVT_MOUSEWHEEL;
    // A press, release or wheel turn ends the slide and is then handled as usual, with Update
    // painting the final state first. Plain movement leaves the slide running and goes no further.
    if (IsAnimating()) {
        if (press || release || wheel) {
            FinishAnimation();
            Refresh(false);
            Update();
        }
        if (IsAnimating())
            return;
    }
    if (!popup_->IsShown() && historyEnabled_ && press) {
        historyTimer_.Stop();
        ShowHistory();
        return;
    }
    // Each movement restarts the wait, so the history opens only after 300 ms of rest. Leaving the
    // bar also gets here, so the timer can fire with the mouse elsewhere; ShowHistory checks for
    // that.
    if (!press && !release && !wheel)
        historyTimer_.StartOnce(kRestMs);
    // Only the mouse on the bar gives it the focus. The event an animation's
    // end makes comes wherever the mouse is, and the focus taken then brought
    // the main window up over a dialog in front of it.
    if (!popup_->IsShown() && IsShownOnScreen() && event.GetEventObject() == this)
        SetFocus();
    const wxPoint delta = point - lastMouse_;
    // The distance is taken from the previous movement event, so a quick jerk closes the popup and
    // a slow drift does not. A step of (6, 8) is exactly 10 and keeps it; (8, 8) is about 11.3 and
    // closes it.
    const bool moved = event.Dragging() || event.Moving() ? std::hypot(delta.x, delta.y) > 10.0 : false;
    if (event.Dragging() || event.Moving())
        lastMouse_ = point;
    if (popup_->IsShown() && (moved || press || wheel)) {
        popup_->Hide();
        Refresh(false);
    }
}

void WorkflowStepBar::OnTimer(wxTimerEvent& event)
{
    // A timer event has no mouse position, and the mouse may have moved since the start, so each
    // case tests the present position again.
    const wxPoint point = ScreenToClient(wxGetMousePosition());
    switch (event.GetId()) {
    case kTipTimer:
        if (!tip_ && workflow_) {
            const bool back = IsOverArrow(false, point);
            const bool forward = !back && IsOverArrow(true, point);
            if (back || forward) {
                // The back tip names the step it returns to; the forward tip shows the current
                // step's own action label.
                const wxString text =
                    back ? wxString::Format("Goto %s",
                                            wxString::FromUTF8(workflow_->Step(workflow_->CurrentIndex() - 1).title))
                         : wxString::FromUTF8(workflow_->GetCurrentStep().actionLabel);
                ShowTip(forward, text);
            }
        }
        break;
    case kAnimationTimer:
        AnimationTick();
        break;
    case kHistoryTimer:
        // HandleMouse does not stop this timer when the mouse moves onto an arrow, so the arrows
        // are ruled out here.
        if (!IsAnimating() && !IsOverArrow(false, point) && !IsOverArrow(true, point))
            ShowHistory();
        break;
    default:
        break;
    }
}

wxWindow* WorkflowStepBar::TipWindow() const { return tip_; }

void WorkflowStepBar::ShowTip(bool forward, const wxString& text)
{
    CloseTip();
    // A plain popup below the bar, in place of the toolkit's tip window: that
    // one holds the mouse while it shows, so a button released after it had
    // come up went to it and the step did not move, and laid out under the
    // mouse it covered the arrow's lower part and took the clicks there.
    // This one takes no input and never lies over the arrows.
    auto* tip = new wxPopupWindow(this, wxBORDER_SIMPLE);
    tip->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
    auto* label = new wxStaticText(tip, wxID_ANY, text, wxPoint(kTipPadding, kTipPadding));
    label->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
    label->Wrap(kTipWrapWidth);
    // Measured after Wrap, because the best size depends on the wrapped lines. A 60 x 30 label
    // gives a client area of 66 x 36.
    tip->SetClientSize(label->GetBestSize() + wxSize(2 * kTipPadding, 2 * kTipPadding));
    const wxPoint wanted(wxGetMousePosition().x, GetScreenRect().GetBottom() + 3);
    tip->Move(KeepInside(DisplayAreaAt(wanted), tip->GetSize(), wanted));
    tip->Show();
    tip_ = tip;
    tipForward_ = forward;
}

// tip_ is cleared because HandleMouse and OnTimer take a non-null pointer to mean that a tip is
// showing; a second call does nothing.
void WorkflowStepBar::CloseTip()
{
    if (!tip_)
        return;
    tip_->Destroy();
    tip_ = nullptr;
}

void WorkflowStepBar::ShowHistory()
{
    // The timer and a press both lead here. The window under the mouse must be the bar itself, so
    // nothing opens when the mouse has left or another window covers the bar.
    if (wxFindWindowAtPoint(wxGetMousePosition()) != this || popup_->IsShown() || !historyEnabled_ || !workflow_)
        return;
    const wxPoint screen = wxGetMousePosition();
    const wxPoint at =
        HistoryPopupPosition(screen, ScreenToClient(screen), popup_->Size().x, GetClientSize().x);
    popup_->Show(at.x, at.y);
}

// Centres the popup on the mouse but lets it reach at most 5 pixels past either end of the bar.
// For a popup of 200 and a bar of 350, client x 175 gives no shift; x 50 gives -45, putting the
// left edge at -5; x 330 gives 75, putting the right edge at 355. If the popup is too wide for
// both limits, the left one wins. The top lies 5 pixels above the mouse, so the popup opens under
// it.
wxPoint HistoryPopupPosition(const wxPoint& screen, const wxPoint& client, int popupWidth, int barWidth)
{
    const int half = popupWidth / 2;
    const int shift = std::min(client.x - half + 5, std::max(0, client.x - half + popupWidth - 5 - barWidth));
    return {screen.x - half - shift, screen.y - 5};
}

StepHistoryPopup::StepHistoryPopup(WorkflowStepBar& owner) : owner_(owner) {}

StepHistoryPopup::~StepHistoryPopup() { Close(true); }

// Sizes the popup from its texts, using a one-pixel bitmap only to have a DC to measure with. The
// width leaves 30 pixels for the marks on the left and 16 on the right; five lines of 15 pixels
// give a height of 75 + 25 = 100.
void StepHistoryPopup::Measure(Workflow* workflow)
{
    workflow_ = workflow;
    wxBitmap probe(1, 1, 24);
    wxMemoryDC dc(probe);
    dc.SetFont(window_constants::StepBarBoldFont());
    widest_ = 0;
    int total = 0;
    const int count = workflow ? workflow->StepCount() : 0;
    for (int i = 0; i < count; ++i) {
        const wxSize extent = dc.GetTextExtent(
            wxString::Format("%2d. %s", i + 1, wxString::FromUTF8(workflow->Step(i).title)));
        widest_ = std::max(widest_, extent.x);
        // At least 1, because OnMouse divides by the line height.
        lineHeight_ = std::max(1, extent.y);
        total += extent.y;
    }
    size_ = wxSize(widest_ + 46, total + 25);
}

void StepHistoryPopup::Show(int screenX, int screenY)
{
    if (!workflow_)
        return;
    // A height that no longer matches shows that the number of steps has changed since the last
    // measuring, so the size is taken again before the window is made.
    if (size_.y != workflow_->StepCount() * lineHeight_ + 25)
        Measure(workflow_);
    position_ = wxPoint(screenX, screenY);
    // Closes an earlier window before window_ is overwritten. It also clears shown_, so that flag
    // is set only at the end.
    Hide();
    window_ = new Window(&owner_, *this);
    // All of it on the screen, also under a main window near an edge.
    const wxPoint at = KeepInside(DisplayAreaAt(position_), size_, position_);
    window_->SetSize(at.x, at.y, size_.x, size_.y);
    window_->Show();
    // With the capture, movements outside the popup are reported too, and OnMouse uses them to
    // close it.
    window_->CaptureMouse();
    shown_ = true;
}

void StepHistoryPopup::Hide() { Close(false); }

// Can be called repeatedly: window_ is null after the first call and only the flags are reset. The
// bar's destructor and then the popup's own both rely on this.
void StepHistoryPopup::Close(bool now)
{
    if (window_) {
        // The capture is given back before the window goes, since wxWidgets must not be left with
        // a destroyed window as capture holder.
        if (window_->HasCapture())
            window_->ReleaseMouse();
        window_->Hide();
        // A popup is no top-level window, so Destroy would delete it at
        // once, and Hide may run inside the window's own mouse handler:
        // delete it later, unless its parent is going away now.
        if (now || !wxTheApp)
            delete window_;
        else
            wxTheApp->ScheduleForDestruction(window_);
        window_ = nullptr;
    }
    shown_ = false;
    hovered_ = -1;
}

void StepHistoryPopup::OnMouse(const wxMouseEvent& event, const wxPoint& p)
{
    // A margin of 10 pixels tolerates small slips: at a width of 200, x = 210 keeps the popup and
    // x = 211 closes it, whatever the event type.
    if (p.x < -10 || p.y < -10 || p.x > size_.x + 10 || p.y > size_.y + 10) {
        Hide();
        return;
    }
    if (!workflow_)
        return;
    if (event.Moving()) {
        const wxRect lines(30, 10, widest_, workflow_->StepCount() * lineHeight_);
        // With 15-pixel lines, y = 41 gives (41 - 10) / 15 = 2, the third step. The Contains test
        // comes first, so the index stays below the step count.
        SetHover(lines.Contains(p) ? (p.y - 10) / lineHeight_ : -1);
    } else if (event.LeftUp()) {
        if (hovered_ < 0)
            return;
        // Copied because Close resets hovered_ to -1, and the command runs its handlers before it
        // returns. Choosing the current step only closes the popup.
        const int chosen = hovered_;
        if (chosen != workflow_->CurrentIndex())
            owner_.SendStepCommand(chosen);
        Hide();
    }
}

void StepHistoryPopup::SetHover(int line)
{
    // Repaints only when the line changes, because each repaint renders the whole picture with the
    // glass effect.
    if (line == hovered_)
        return;
    hovered_ = line;
    if (window_)
        window_->Refresh(false);
}

wxBitmap StepHistoryPopup::Render() const
{
    // GTK 3 keeps no screen pixels to read back, so the glass lies over the
    // step bar's own plate colour.
    wxImage plate(size_.x, size_.y);
    plate.SetRGB(wxRect(0, 0, size_.x, size_.y), 224, 232, 218);
    ApplyGlassEffect(plate);
    wxBitmap bitmap(plate, 24);
    if (!workflow_)
        return bitmap;
    wxMemoryDC dc(bitmap);
    dc.SetFont(window_constants::StepBarBoldFont());
    for (int i = 0; i < workflow_->StepCount(); ++i) {
        const int y = 12 + i * lineHeight_;
        // The current step gets an arrow and the other steps up to ReachedIndex a check mark;
        // later steps get none. Each mark is drawn in black first and then in colour one pixel up
        // and left, so the black remains as a shadow.
        if (i == workflow_->CurrentIndex()) {
            dc.SetPen(*wxBLACK_PEN);
            dc.SetBrush(*wxBLACK_BRUSH);
            DrawSmallArrow(dc, {16, y + 9}, {23, y + 9});
            dc.SetPen(*wxRED_PEN);
            dc.SetBrush(*wxRED_BRUSH);
            DrawSmallArrow(dc, {15, y + 8}, {22, y + 8});
        } else if (i <= workflow_->ReachedIndex()) {
            dc.SetPen(*wxBLACK_PEN);
            DrawCheckMark(dc, 14, y + 5);
            dc.SetPen(wxPen(*wxBLUE, 2));
            DrawCheckMark(dc, 13, y + 4);
        }
        const wxString text = wxString::Format("%2d. %s", i + 1, wxString::FromUTF8(workflow_->Step(i).title));
        dc.SetTextForeground(wxColour(117, 54, 99));
        dc.DrawText(text, 31, y + 1);
        dc.SetTextForeground(i == hovered_ ? *wxWHITE : wxColour(230, 255, 184));
        dc.DrawText(text, 30, y);
    }
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// Changes the image in place. The body fills columns 0 to w - 4 and rows 0 to h - 4, and the last
// three columns and rows hold only the shadow. The passes build on each other's pixels, so their
// order matters. Images under 12 pixels either way are left alone, as the fixed corner offsets
// need that room.
void ApplyGlassEffect(wxImage& image)
{
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    if (w < 12 || h < 12)
        return;
    unsigned char* data = image.GetData();
    const auto at = [&](int x, int y) {
        return data + 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x));
    };
    const auto set = [&](int x, int y, unsigned char r, unsigned char g, unsigned char b) {
        unsigned char* p = at(x, y);
        p[0] = r;
        p[1] = g;
        p[2] = b;
    };
    // Clamps before narrowing, so 250 x 1.1 = 275 becomes 255 instead of wrapping round.
    const auto scale = [](unsigned char c, double f) {
        return static_cast<unsigned char>(std::clamp(static_cast<int>(c * f), 0, 255));
    };

    // 1. Shadow, with rounded corners left out.
    for (int y = 4; y < h; ++y) {
        for (int x = 4; x < w; ++x) {
            if ((y == 4 || y == h - 1) && (x < 7 || x > w - 4))
                continue;
            if ((x == 4 || x == w - 1) && (y < 7 || y > h - 4))
                continue;
            // These seven extra pixels all lie outside the body at the lower right, where the
            // shadow stays visible, and make its corner rounder.
            const std::pair<int, int> skipped[] = {{w - 1, h - 4}, {w - 4, h - 1}, {w - 2, h - 2}, {w - 1, h - 5},
                                                   {w - 5, h - 1}, {w - 3, h - 2}, {w - 2, h - 3}};
            if (std::find(std::begin(skipped), std::end(skipped), std::pair{x, y}) != std::end(skipped))
                continue;
            // Under the body the factor is a flat 0.8. Towards the outer edge the shadow fades:
            // four pixels from it the factor is 1 - 0.12 x 2 = 0.76, at the last pixel 0.88.
            const double f = (x < w - 4 && y < h - 4) ? 0.8 : 1.0 - 0.12 * std::sqrt(std::min(w - x, h - y));
            unsigned char* p = at(x, y);
            p[0] = scale(p[0], f);
            p[1] = scale(p[1], 1.05 * f);
            p[2] = scale(p[2], f);
        }
    }
    // 2. Tint of the body.
    for (int y = 0; y <= h - 4; ++y) {
        for (int x = 0; x <= w - 4; ++x) {
            if ((y == 0 || y == h - 4) && (x < 3 || x > w - 7))
                continue;
            if ((x == 0 || x == w - 4) && (y < 3 || y > h - 7))
                continue;
            unsigned char* p = at(x, y);
            // Pulls each channel towards 70, keeping 0.4 of the distance: 179 becomes 70 + 43.6,
            // cut to 113. Green is then raised by a tenth, which gives the tint.
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<unsigned char>(std::clamp(static_cast<int>(70 + 0.4 * (p[c] - 70)), 0, 255));
            p[1] = scale(p[1], 1.1);
        }
    }
    // 3 and 4. Two blur passes over the body.
    std::vector<int> first(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3, 0);
    const auto cell = [&](int x, int y, int c) -> int& {
        return first[3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) +
                     static_cast<std::size_t>(c)];
    };
    // The means go to a separate buffer, so each one reads unblurred pixels. The range stays one
    // pixel inside the body, so the shadow is not mixed in.
    for (int y = 1; y <= h - 5; ++y) {
        for (int x = 1; x <= w - 5; ++x) {
            for (int c = 0; c < 3; ++c)
                cell(x, y, c) =
                    (at(x, y)[c] + at(x - 1, y)[c] + at(x + 1, y)[c] + at(x, y - 1)[c] + at(x, y + 1)[c]) / 5;
        }
    }
    // Starts one pixel further in, because cells outside the first pass are still 0 and would
    // darken the edge.
    for (int y = 2; y <= h - 6; ++y) {
        for (int x = 2; x <= w - 6; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int sum = cell(x, y, c) + cell(x - 1, y, c) + cell(x + 1, y, c) + cell(x, y - 1, c) +
                                cell(x, y + 1, c);
                // Five cells times 2/9 is 10/9 of their mean, so this pass also brightens: five
                // cells of 113 give 565 x 2 / 9 = 125.
                at(x, y)[c] = static_cast<unsigned char>(std::clamp(sum * 2 / 9, 0, 255));
            }
        }
    }
    // 5. Frame.
    for (int x = 3; x <= w - 7; ++x) {
        set(x, 0, 0, 40, 0);
        set(x, h - 4, 0, 40, 0);
        set(x, 1, 100, 100, 100);
        set(x, h - 5, 200, 200, 200);
    }
    // The sides stop three pixels short of the corners, like the top and bottom edges, and the
    // corner pixels below close the gaps.
    for (int y = 3; y <= h - 7; ++y) {
        set(0, y, 0, 40, 0);
        set(w - 4, y, 0, 40, 0);
        set(1, y, 100, 100, 100);
        set(w - 5, y, 200, 200, 200);
    }
    // 6. Corners.
    for (const auto& [x, y] : {std::pair{2, h - 6}, {w - 6, h - 6}, {w - 6, 2}})
        set(x, y, 200, 200, 200);
    set(2, 2, 100, 100, 100);
    // Two dark pixels per corner carry the outer frame round diagonally.
    for (const auto& [x, y] : {std::pair{1, 2}, {2, 1}, {w - 5, 2}, {w - 6, 1}, {w - 5, h - 6}, {w - 6, h - 5},
                               {1, h - 6}, {2, h - 5}})
        set(x, y, 0, 40, 0);
    // Grey pixels where the straight edges end and just outside each diagonal soften the steps.
    // They come after the frame and do not overlap it.
    for (const auto& [x, y] : {std::pair{0, 2}, {2, 0}, {w - 4, 2}, {w - 6, 0}, {w - 4, h - 6}, {w - 6, h - 4},
                               {0, h - 6}, {2, h - 4}, {1, 1}, {w - 5, 1}, {w - 5, h - 5}, {1, h - 5}})
        set(x, y, 100, 100, 100);
}
