#include "gui/widgets/ForwardEvents.h"

#include <wx/app.h>
#include <wx/event.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace {

// Pushed in front of the window's own handler. After the window (and, for
// command events, its parents) had the event, the target gets it.
class ForwardingHandler : public wxEvtHandler {
public:
    ForwardingHandler(wxWindow& window, wxWindow& target) : window_(&window), target_(&target) {}

    bool ProcessEvent(wxEvent& event) override
    {
        const bool handled = wxEvtHandler::ProcessEvent(event);
        if (event.GetEventType() == wxEVT_DESTROY && event.GetEventObject() == window_) {
            // A window must lose its pushed handlers before it dies.
            window_->RemoveEventHandler(this);
            if (wxTheApp)
                wxTheApp->ScheduleForDestruction(this);
            else
                delete this;
        }
        return handled;
    }

protected:
    bool TryAfter(wxEvent& event) override
    {
        if (wxEvtHandler::TryAfter(event))
            return true;
        // Only the mouse: command events already went up the parent chain,
        // and window events (size, paint) belong to the window alone, since
        // the target laying itself out would size the window again.
        if (!dynamic_cast<wxMouseEvent*>(&event) || !target_ || target_->IsBeingDeleted())
            return false;
        return target_->GetEventHandler()->ProcessEvent(event);
    }

private:
    wxWindow* window_;
    wxWeakRef<wxWindow> target_;
};

}  // namespace

void ForwardEventsTo(wxWindow& window, wxWindow& target)
{
    window.PushEventHandler(new ForwardingHandler(window, target));
}
