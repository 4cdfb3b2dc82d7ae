/*
 * Connects wxWidgets events to the window that draws the scene. Painting goes through MakeCurrent,
 * which also has the window build its display lists once, because these need a current context;
 * then the window renders into the back buffer and the canvas swaps it to the screen.
 */
#include "viewer/View3DCanvas.h"

#include "viewer/View3DWindow.h"

#include <wx/dcclient.h>

View3DCanvas::View3DCanvas(View3DWindow& window)
    : wxGLCanvas(&window, Attributes(), wxID_ANY, wxPoint(0, 0), window.GetClientSize(), 0, "GLCanvas"),
      window_(window), context_(std::make_unique<wxGLContext>(this))
{
    Bind(wxEVT_PAINT, &View3DCanvas::OnPaint, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &View3DCanvas::OnCaptureLost, this);
    for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_RIGHT_DOWN,
                            wxEVT_RIGHT_UP, wxEVT_MOTION, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DCLICK})
        Bind(type, &View3DCanvas::OnMouse, this);
    // Keys go to the window, whose accelerator toggles the lighting.
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        // Key events don't travel to parents by default; this lets the skipped event climb one
        // level.
        event.ResumePropagation(1);
        event.Skip();
    });
    Show();
}

View3DCanvas::~View3DCanvas()
{
    if (HasCapture())
        ReleaseMouse();
}

const wxGLAttributes& View3DCanvas::Attributes()
{
    static const wxGLAttributes attributes = [] {
        wxGLAttributes a;
        a.PlatformDefaults().RGBA().DoubleBuffer().Depth(16).EndList();
        return a;
    }();
    return attributes;
}

bool View3DCanvas::MakeCurrent()
{
    if (!context_ || !context_->IsOK() || !IsShownOnScreen())
        return false;
    if (!SetCurrent(*context_))
        return false;
    if (!fixedListsBuilt_) {
        // Records the attempt, not its success: when the build returns false, later calls don't
        // repeat it.
        fixedListsBuilt_ = true;
        glyphs_ = window_.BuildFixedLists();
    }
    return true;
}

void View3DCanvas::OnPaint(wxPaintEvent& /*event*/)
{
    // wxWidgets needs a paint DC in every paint handler, so it is made even when nothing gets
    // drawn.
    wxPaintDC dc(this);
    if (!MakeCurrent())
        return;
    window_.Render();
    // Must come before the swap, which leaves the back buffer's content undefined.
    window_.ReadBackSnapshot();
    SwapBuffers();
}

void View3DCanvas::OnMouse(wxMouseEvent& event)
{
    window_.HandleMouse(event);
}

void View3DCanvas::OnCaptureLost(wxMouseCaptureLostEvent& /*event*/)
{
    window_.GetTrackball().EndDrag(0, 0);
}
