#pragma once

#include <wx/timer.h>
#include <wx/window.h>

class ImageView;
class RasterSource;
class ViewSet;
class wxDC;

// ImageCanvas: the drawing area of an ImageView. It paints the source (one
// render into scratch bitmap 0, the owner's overlays, one blit, no erase),
// pans by dragging, zooms by commands, Alt-clicks and right-dragged bands,
// and draws the marks that come and go: cross hair, zoom band, the frame of
// the previous view (for one second after a zoom change) and the magnifier.
//
// Coordinates: image pixels are source pixels; zoomed pixels are image
// pixels x zoom (the scrolled picture); set coordinates are zoomed pixels
// without this view's shift. The canvas keeps its own view start (the zoomed
// pixel at the client's top-left corner) and drives its scroll bars itself,
// so that scrolling keeps working while the bars are switched off.
//
// GTK draws through cairo and has no EQUIV raster operation: temporary marks
// are drawn over the canvas's last picture (kept in scratch bitmap 0), and
// moving a mark repaints only its old and new rectangles from that picture.
// When another window has used the scratch bitmap since, the picture is
// rendered again. Code that changes what the overlays show calls the
// view's Redraw, which renders anew.
class ImageCanvas : public wxWindow {
public:
    ImageCanvas(ImageView& owner, ViewSet& viewSet);
    ~ImageCanvas() override;

    void SetSource(RasterSource* source);
    // Shows `source` in place of the current one, keeping zoom, place and
    // history: a picture of the same geometry (another image of the gel).
    void ReplaceSource(RasterSource* source);
    RasterSource* GetSource() const { return source_; }
    // zoom < 0 only centres; x, y are the centre in set coordinates.
    void SetView(double zoom, int x, int y);
    void ApplySetView();
    void ScrollToCentre(int x, int y);
    void CentreOn(int x, int y);
    wxPoint GetCentre() const;
    wxPoint ClientToImage(int x, int y) const;
    wxPoint ZoomedToImage(int x, int y) const;
    wxPoint ApplyShift(bool add, int x, int y) const;
    // A negative factor goes back to 1:1; a negative x or y means the client
    // centre. The picture point under (x, y) stays under it.
    void ZoomBy(double factor, int x, int y);
    void FitToWindow();
    // 210-213 by `step` pixels up, down, left, right.
    void ScrollBy(int command, int step);
    void SetMagnifier(bool on);
    bool IsMagnifierOn() const { return magnifier_; }
    void MoveCrossHair(int x, int y);
    void DrawViewFrame(double zoom, int x, int y);
    void ShowScrollbars(bool shown);
    void DrawMagnifier(int x, int y);

    double GetZoom() const { return zoom_; }
    wxPoint GetViewStart() const { return {viewX_, viewY_}; }
    int GetMarginX() const { return marginX_; }
    int GetMarginY() const { return marginY_; }
    float GetShiftX() const { return shiftX_; }
    float GetShiftY() const { return shiftY_; }
    void SetShift(float x, float y);
    wxPoint GetCrossHair() const { return crossHair_; }
    wxRect GetViewFrame() const { return viewFrame_; }
    // How long the frame of the view before a zoom stays after the paint
    // that shows it (1000 ms; a window test that must see it on a busy
    // machine keeps it longer); the value before.
    static int SetViewFrameMilliseconds(int milliseconds);
    // Repaints at once (the magnifier, snapshots).
    void PaintNow();
    // Repaints the rectangle (grown by 2 pixels) from the kept picture, with
    // the marks: how a temporary mark is moved or removed.
    void RefreshMark(const wxRect& rect);
    // The next paint renders the picture again instead of reusing it.
    void InvalidatePicture() { pictureValid_ = false; }
    // What the last render drew: origin (zoomed pixel of the client's
    // top-left), zoom and size.
    int GetLastOriginX() const { return lastPaint_.originX; }
    int GetLastOriginY() const { return lastPaint_.originY; }

private:
    struct LastPaint {
        int originX = 0;
        int originY = 0;
        double zoom = -1.0;
        int width = 0;
        int height = 0;
    };

    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);

    // Renders source and overlays into scratch bitmap 0 (not to the window).
    void RenderPicture();
    // Scratch bitmap 0 still holds this canvas's picture at its size.
    bool HasCurrentPicture() const;
    void DrawMarks(wxDC& dc);
    wxRect ComputeFrame(double zoom, int x, int y) const;
    void RefreshBand();
    void ScrollTo(int x, int y);
    void UpdateScrollbars();
    int ScaledWidth() const;
    int ScaledHeight() const;
    void ComputeMargins();
    wxRect BandRect() const;
    wxRect BandMarksRect() const;
    void ZoomToBand();
    void ReleaseCapture();

    ImageView& owner_;
    ViewSet& viewSet_;
    RasterSource* source_ = nullptr;
    double zoom_ = -1.0;
    LastPaint lastPaint_;
    bool pictureValid_ = false;
    int viewX_ = 0;
    int viewY_ = 0;
    int marginX_ = -1;
    int marginY_ = -1;
    float shiftX_ = 0.0F;
    float shiftY_ = 0.0F;
    wxPoint crossHair_{-1, -1};
    wxRect viewFrame_{-1, -1, -1, -1};
    bool framePending_ = false;
    bool eraseAllowed_ = true;
    bool scrollbarsShown_ = true;
    // The bars changed while the canvas was off screen; the next paint sets
    // them.
    bool scrollbarsPending_ = false;
    bool leftDrag_ = false;
    wxPoint leftStart_;
    wxPoint leftStartCentre_;
    wxPoint leftDelta_;
    bool rightDrag_ = false;
    wxPoint bandStart_;
    wxPoint bandDelta_;
    bool bandDrawn_ = false;
    bool ctrlBand_ = false;
    bool magnifier_ = false;
    wxRect magnifierRect_;
    wxRect magnifierSource_;
    bool zoomCursorShown_ = false;
    bool skipNextMouseEvent_ = false;
    wxTimer timer_;
    wxSize size_;
};
