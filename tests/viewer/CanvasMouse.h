#pragma once

#include <wx/event.h>
#include <wx/window.h>

// Sends a mouse event at client point (x, y) straight to a canvas's handler.
inline void SendCanvasMouse(wxWindow& canvas, wxEventType type, int x, int y, bool control, bool leftDown)
{
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, y));
    event.SetControlDown(control);
    event.SetLeftDown(leftDown);
    event.SetEventObject(&canvas);
    canvas.GetEventHandler()->ProcessEvent(event);
}
