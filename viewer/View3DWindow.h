#pragma once

#include "viewer/ReliefGeometry.h"
#include "viewer/Trackball.h"

#include <wx/window.h>

#include <vector>

class Gel;
class GlyphOutlines;
class View3DCanvas;
class View3DHost;

// View3DWindow: the 3-D relief of the part of a gel that its gel view shows.
// Every sampled grey value becomes a height; the surface carries the colours
// of the 2-D display and the spots stand on it as outlines, markers, labels
// or cones. It takes the place of the gel view's image canvas while open, so
// its client coordinates are those of the hidden canvas. Opening raises the
// flat picture into relief and closing flattens it again (the animation
// factor runs 0..1 in idle time); flattened, it posts command 95 to its
// parent.
//
// The window holds all state and draws; its View3DCanvas (OpenGL) only takes
// paint and mouse events. The canvas exists only while the window is shown:
// a window that creates its canvas takes the canvases of the 3-D windows
// that are hidden, so only visible views hold rendering contexts. Relief,
// spots and the gel's name are display lists, built on first use and
// replayed every frame until Invalidate (relief and spots) or SetRegion
// (name) deletes them.
class View3DWindow : public wxWindow {
public:
    static constexpr int kToggleLighting = 112;
    static constexpr int kSpotList = 1;
    static constexpr int kLabelList = 2;
    static constexpr int kBackgroundList = 3;
    static constexpr int kConeList = 4;
    static constexpr int kReliefListBase = 10;  // + traversal order 1..8
    static constexpr int kGlyphListBase = 1000;

    View3DWindow(wxWindow* parent, View3DHost& host);
    ~View3DWindow() override;

    // Whether OpenGL can draw on this display at all; `reason` says why not.
    static bool IsOpenGlAvailable(wxString* reason = nullptr);
    // Every existing 3-D window, and the lighting switch they share.
    static const std::vector<View3DWindow*>& AllWindows();
    static bool IsLightingOn();

    // Shows the region (image pixels) of the gel; null forgets the gel.
    void SetRegion(Gel* gel, int x, int y, int width, int height);
    void SetRotation(double x, double y, double z, double w);
    // Relief and spots are built again from the gel's data.
    void Invalidate();
    // The cross hair in client coordinates (-1, -1: none).
    void SetPointerMark(int x, int y);
    void StartClosing();
    // The picture as drawn, its width rounded down to a multiple of 4; false
    // without a canvas or a picture.
    bool CopyToBitmap(wxBitmap& bitmap);

    // One step of raising or flattening (what the idle handler does); false
    // when neither runs.
    bool AnimateStep();
    double GetAnimationFactor() const { return factor_; }
    bool IsRaising() const { return raising_; }
    bool IsLowering() const { return lowering_; }
    float GetZOffset() const { return zOffset_; }
    const ReliefSampling& GetSampling() const { return sampling_; }
    Trackball& GetTrackball() { return trackball_; }
    View3DCanvas* GetCanvas() { return canvas_; }
    Gel* GetGel() { return gel_; }

    // Creates the canvas now (when the window is shown); true when it exists.
    bool CreateCanvas();
    // Draws one frame into the current context (the canvas's paint).
    void Render();
    // Within the canvas's paint, after Render: reads the frame into the
    // bitmap CopyToBitmap waits for.
    void ReadBackSnapshot();
    // The canvas's mouse events.
    void HandleMouse(wxMouseEvent& event);
    // Builds the lists that the context owns for good (background, cone,
    // glyphs); true when the glyphs could be made.
    bool BuildFixedLists();

    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnToggleLighting(wxCommandEvent& event);
    void DropCanvas();
    void DeleteLists(bool label);

    void ComputeNormals();
    void BuildSurfaceList(int order);
    void BuildSpotList();
    void BuildLabelList();
    int TraversalOrder();
    int GreyAt(int row, int column) const;

    View3DHost& host_;
    ReliefSampling sampling_;
    float zOffset_ = 0.0f;
    double factor_ = 0.0;
    bool transparent_ = false;
    bool raising_ = true;
    bool lowering_ = false;
    int markX_ = -1;
    int markY_ = -1;
    View3DCanvas* canvas_ = nullptr;
    Trackball trackball_;
    Gel* gel_ = nullptr;
    std::vector<Vector3> normals_;
    bool normalsStale_ = true;
    bool hasRelief_ = false;
    wxBitmap* snapshot_ = nullptr;
    bool snapshotTaken_ = false;

    // The pointer at the last press, and the set's centre and the z offset
    // then.
    wxPoint pressPoint_;
    int pressCentreX_ = 0;
    int pressCentreY_ = 0;
    float pressZOffset_ = 0.0f;
};
