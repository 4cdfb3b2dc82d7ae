#pragma once

#include <wx/glcanvas.h>

#include <memory>

class View3DWindow;

// View3DCanvas: the OpenGL canvas inside a View3DWindow. It owns its
// rendering context; the window does all drawing and the canvas passes paint
// and mouse events to it. Double buffered RGBA with a depth buffer.
//
// The fixed lists of its context (3 background, 4 pointer cone, 1032-1158
// glyphs with list base 1000) are made the first time the context is made
// current, since GTK can only make a realised window current.
class View3DCanvas : public wxGLCanvas {
public:
    explicit View3DCanvas(View3DWindow& window);
    ~View3DCanvas() override;

    // The canvas attributes: RGBA, double buffer, depth.
    static const wxGLAttributes& Attributes();

    // Makes the context current (false when GL cannot draw here yet) and,
    // the first time, builds the fixed lists.
    bool MakeCurrent();
    bool HasGlyphs() const { return glyphs_; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void BuildFixedLists();

    View3DWindow& window_;
    std::unique_ptr<wxGLContext> context_;
    bool fixedListsBuilt_ = false;
    bool glyphs_ = false;
};
