#pragma once

#include <array>
#include <memory>

#include <wx/bitmap.h>
#include <wx/panel.h>
#include <wx/timer.h>

class StepHistoryPopup;
class Workflow;
class wxDC;

// WorkflowStepBar: shows where the active experiment stands in its work flow,
// "Step %d: %s" over the step's description on a skinned plate, with a back
// and a forward arrow. The arrows and the history popup write the viewed
// step into the Workflow and send a button command with the bar's id to the
// main frame, which moves or runs the work flow; the bar never changes the
// reached or current step itself. When the current step changes the texts
// slide from the old step to the new one in 25 ticks of 25 ms.
class WorkflowStepBar : public wxPanel {
public:
    WorkflowStepBar(wxWindow* parent, wxWindowID id, Workflow* workflow = nullptr);
    ~WorkflowStepBar() override;

    void SetWorkflow(Workflow* workflow);
    Workflow* GetWorkflow() const { return workflow_; }

    void StartAnimation();
    void FinishAnimation();
    bool IsAnimating() const { return framesLeft_ >= 0; }
    int FramesLeft() const { return framesLeft_; }

    void SetHistoryEnabled(bool enabled) { historyEnabled_ = enabled; }
    bool HistoryEnabled() const { return historyEnabled_; }
    void SetBusy(bool busy) { busy_ = busy; }
    bool IsBusy() const { return busy_; }

    // The arrow zones: client x 0..18 (back) and W - 18..W (forward) over the
    // full height, in screen coordinates.
    wxRect GetArrowRect(bool forward) const;
    // Whether the client point lies on an active arrow.
    bool IsOverArrow(bool forward, const wxPoint& clientPoint) const;

    // The tip window of an arrow while it shows, else null.
    wxWindow* TipWindow() const;

    void ShowHistory();
    StepHistoryPopup& History() { return *popup_; }

    // Paints the bar as it would show now into a bitmap of its client size.
    wxBitmap Render();

    // One tick of the animation timer, as the timer would deliver it.
    void AnimationTick();

private:
    void Paint(wxDC& dc, const wxSize& size);
    void DrawStepTexts(wxDC& dc, const wxString& title, const wxString& description, int x, int offset);
    void SendStepCommand(int viewedIndex);
    void ShowTip(bool forward, const wxString& text);
    void CloseTip();

    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnTimer(wxTimerEvent& event);
    void HandleMouse(const wxMouseEvent& event, const wxPoint& point);

    friend class StepHistoryPopup;

    Workflow* workflow_ = nullptr;
    wxBitmap backBuffer_;
    std::array<wxBitmap, 9> skin_;
    int framesLeft_ = -1;
    int shownIndex_ = -1;
    wxString previousTitle_;
    wxString previousDescription_;
    bool historyEnabled_ = true;
    bool busy_ = false;
    // The tip of one arrow (tipForward_ says which) while it shows.
    wxWindow* tip_ = nullptr;
    bool tipForward_ = false;
    wxTimer tipTimer_;
    wxTimer animationTimer_;
    wxTimer historyTimer_;
    wxPoint lastMouse_{0, 0};
    std::unique_ptr<StepHistoryPopup> popup_;
};

// The step bar's history: one line "%2d. %s" per step, a check mark at the
// reached steps and an arrow at the current one, on a glass plate. Choosing
// a line other than the current one sends the bar's command. GTK 3 cannot
// paint onto the screen, so the plate is a borderless popup window.
class StepHistoryPopup {
public:
    explicit StepHistoryPopup(WorkflowStepBar& owner);
    ~StepHistoryPopup();

    // Measures the lines of `workflow` and sizes the plate.
    void Measure(Workflow* workflow);
    void Show(int screenX, int screenY);
    void Hide();
    bool IsShown() const { return shown_; }
    wxSize Size() const { return size_; }
    int LineHeight() const { return lineHeight_; }
    int HoveredLine() const { return hovered_; }
    wxPoint Position() const { return position_; }

    // A mouse event at `point`, relative to the plate's top-left corner.
    void OnMouse(const wxMouseEvent& event, const wxPoint& point);

    // The plate as it shows (glass, items, hovered line).
    wxBitmap Render() const;

private:
    friend class WorkflowStepBar;
    void SetHover(int line);
    // Hides; `now` deletes the window at once instead of after the event.
    void Close(bool now);

    WorkflowStepBar& owner_;
    Workflow* workflow_ = nullptr;
    wxSize size_{46, 25};
    int lineHeight_ = 1;
    int widest_ = 0;
    int hovered_ = -1;
    bool shown_ = false;
    wxPoint position_;
    class Window;
    Window* window_ = nullptr;
};

// The glass plate of the history popup, in place: a tinted, blurred body over
// (0, 0)..(W - 4, H - 4) with a bevelled frame and a 4-pixel shadow to its
// right and below. Images smaller than 12 x 12 are left alone.
void ApplyGlassEffect(wxImage& image);

// Where the popup's top-left corner goes for the mouse at screen point
// `screen` (client point `client`) over a bar `barWidth` wide: centred on the
// mouse, 5 pixels above it, never more than 5 pixels beyond either end of
// the bar.
wxPoint HistoryPopupPosition(const wxPoint& screen, const wxPoint& client, int popupWidth, int barWidth);
