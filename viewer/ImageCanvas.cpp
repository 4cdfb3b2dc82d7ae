/*
 * Shows a raster source at a zoom and scroll position and turns mouse, wheel-free scrolling and
 * keys into view changes. Gestures do not move the canvas directly: they hand zoom and centre to
 * the ViewSet, and the canvas takes up a view through SetView. That clamps the scroll position,
 * updates margins and bars and marks the picture stale. A paint renders into a shared scratch
 * bitmap when the picture is stale, copies it to the window and draws the marks on top. Centres
 * are in zoomed pixels without the canvas's own shift; client positions differ from them by view
 * start, margin and shift.
 */
#include "viewer/ImageCanvas.h"

#include "core/image/RasterSource.h"
#include "viewer/GelViewHost.h"
#include "viewer/ImageView.h"
#include "viewer/OffscreenBitmap.h"
#include "viewer/OverviewWindow.h"
#include "viewer/ScratchBitmaps.h"
#include "viewer/ViewCommands.h"
#include "viewer/ViewSet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/pen.h>
#include <wx/brush.h>

namespace {

// The lens shows 125 / zoom image pixels on 250 screen pixels, twice the current zoom.
constexpr int kMagnifierSize = 250;
constexpr int kBandMarkLength = 6;
// A right drag up to this many pixels in both directions is a click that
// opens the context menu; a longer one zooms to the band.
constexpr int kBandThreshold = 10;
// A left click with Alt zooms only when the mouse moved less than this.
constexpr int kClickSlack = 3;
// How long the frame of the view before a zoom stays.
int frameMilliseconds = 1000;
const wxColour kMarginGrey(128, 128, 128);

// Cuts toward zero, so 0.7 and -0.7 both give 0. The value has to fit an int.
int Trunc(double value) { return static_cast<int>(value); }

}  // namespace

ImageCanvas::ImageCanvas(ImageView& owner, ViewSet& viewSet)
    : wxWindow(&owner, wxID_ANY, wxDefaultPosition, wxDefaultSize,
               wxHSCROLL | wxVSCROLL | wxWANTS_CHARS | wxCLIP_CHILDREN | wxCLIP_SIBLINGS | wxNO_BORDER, "panel"),
      owner_(owner), viewSet_(viewSet), timer_(this)
{
    // Painting covers every pixel, so the background is never erased first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(*wxBLACK);
    Bind(wxEVT_PAINT, &ImageCanvas::OnPaint, this);
    Bind(wxEVT_SIZE, &ImageCanvas::OnSize, this);
    Bind(wxEVT_ERASE_BACKGROUND, &ImageCanvas::OnEraseBackground, this);
    for (const auto type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                            wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                            wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &ImageCanvas::OnScroll, this);
    for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_RIGHT_DOWN,
                            wxEVT_RIGHT_UP, wxEVT_MOTION, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DCLICK,
                            wxEVT_RIGHT_DCLICK, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL})
        Bind(type, &ImageCanvas::OnMouse, this);
    Bind(wxEVT_KEY_DOWN, &ImageCanvas::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &ImageCanvas::OnKeyUp, this);
    Bind(wxEVT_TIMER, &ImageCanvas::OnTimer, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &ImageCanvas::OnCaptureLost, this);
}

// wxWidgets demands that a window holding the mouse capture give it up before it is destroyed.
ImageCanvas::~ImageCanvas()
{
    timer_.Stop();
    if (HasCapture())
        wxWindow::ReleaseMouse();
}

// Shows a new picture and drops the view history, unlike ReplaceSource, which keeps both history
// and view. The pointer is only borrowed: the canvas never deletes the source, so it must outlive
// its use here or be replaced first.
void ImageCanvas::SetSource(RasterSource* source)
{
    source_ = source;
    pictureValid_ = false;
    viewSet_.Update(true);
    viewSet_.ClearHistory();
    Refresh(false);
}

void ImageCanvas::ReplaceSource(RasterSource* source)
{
    source_ = source;
    pictureValid_ = false;
    Refresh(false);
}

// Gives 0 without a source or while the zoom is not yet set, which callers read as nothing to
// scroll. A width of 1001 at zoom 0.5 gives 500.
int ImageCanvas::ScaledWidth() const
{
    return source_ == nullptr || zoom_ <= 0 ? 0 : Trunc(source_->GetWidth() * zoom_);
}

int ImageCanvas::ScaledHeight() const
{
    return source_ == nullptr || zoom_ <= 0 ? 0 : Trunc(source_->GetHeight() * zoom_);
}

void ImageCanvas::ComputeMargins()
{
    const wxSize client = GetClientSize();
    const int scaledWidth = ScaledWidth();
    const int scaledHeight = ScaledHeight();
    // Rounds up, so an odd remainder makes the left strip the wider one: client 800 and picture
    // 501 leave 299, that is 150 on the left and 149 on the right.
    marginX_ = scaledWidth < client.x ? (client.x - scaledWidth + 1) / 2 : 0;
    marginY_ = scaledHeight < client.y ? (client.y - scaledHeight + 1) / 2 : 0;
}

void ImageCanvas::UpdateScrollbars()
{
    // GTK's scrolled window keeps its scroll-bar fade handler on the bars
    // when it is unrealized (a notebook page taken out of its parent to be
    // added or removed is); a bar changed before the canvas is shown again
    // runs that handler on freed windows and logs criticals. Off screen the
    // bars wait for the next paint.
    if (!IsShownOnScreen()) {
        scrollbarsPending_ = true;
        return;
    }
    scrollbarsPending_ = false;
    const wxSize client = GetClientSize();
    const bool shown = scrollbarsShown_ && source_ != nullptr && zoom_ > 0;
    // Range 0 removes a bar; the view start is the canvas's own, so
    // scrolling by dragging or keys goes on without bars.
    SetScrollbar(wxHORIZONTAL, viewX_, client.x, shown ? ScaledWidth() : 0);
    SetScrollbar(wxVERTICAL, viewY_, client.y, shown ? ScaledHeight() : 0);
}

// Sets the view start, held so that the window does not run past the picture: a scaled width of
// 1000 in a client of 400 allows 0 to 600. The inner max keeps the upper bound from going below 0,
// which std::clamp would not allow, and puts a small picture at 0. It marks the picture stale but
// requests no paint; that is left to the callers.
void ImageCanvas::ScrollTo(int x, int y)
{
    const wxSize client = GetClientSize();
    const int newX = std::clamp(x, 0, std::max(ScaledWidth() - client.x, 0));
    const int newY = std::clamp(y, 0, std::max(ScaledHeight() - client.y, 0));
    if (newX != viewX_ || newY != viewY_)
        viewFrame_ = wxRect(-1, -1, -1, -1);  // it was placed for the old view
    viewX_ = newX;
    viewY_ = newY;
    ComputeMargins();
    UpdateScrollbars();
    pictureValid_ = false;
}

// The shift is in image pixels and is multiplied by the zoom where it is used. It takes effect
// when the canvas is next centred.
void ImageCanvas::SetShift(float x, float y)
{
    shiftX_ = x;
    shiftY_ = y;
}

// Takes a centre in zoomed pixels at the new zoom. A zoom of 0 or less keeps the present zoom and
// only scrolls.
void ImageCanvas::SetView(double zoom, int x, int y)
{
    if (source_ == nullptr)
        return;
    if (zoom <= 0) {
        ScrollToCentre(x, y);
        return;
    }
    zoom = ViewSet::ClampZoom(zoom);
    // Asks the next paint to show where the view before this zoom lay. Plain scrolling sets no
    // frame.
    if (zoom != zoom_)
        framePending_ = true;
    zoom_ = zoom;
    // The old view start belongs to the old zoom, so the bars are not set with it. CentreOn then
    // computes the real start and updates the bars again.
    viewX_ = 0;
    viewY_ = 0;
    UpdateScrollbars();
    CentreOn(x, y);
    eraseAllowed_ = false;
    pictureValid_ = false;
    Refresh(false);
    if (owner_.GetHost() != nullptr)
        // The tiny addition keeps 1.5 = 1.4999... from reading 149%.
        owner_.GetHost()->SetStatusText(wxString::Format("Zoom factor: %d%%", Trunc(zoom_ * 100 + 1e-9)));
}

void ImageCanvas::ApplySetView() { SetView(viewSet_.GetZoom(), viewSet_.GetCentreX(), viewSet_.GetCentreY()); }

// Paints at once when shown, so that the picture keeps up with a drag. Off screen it is only
// marked stale and rendered at the next paint.
void ImageCanvas::ScrollToCentre(int x, int y)
{
    CentreOn(x, y);
    pictureValid_ = false;
    if (IsShownOnScreen()) {
        eraseAllowed_ = false;
        PaintNow();
    }
}

// Turns the shared centre into this canvas's view start by adding the shift. With a client width
// of 400, shift 10 and zoom 2, centre 500 gives 500 + 20 - 200 = 320.
void ImageCanvas::CentreOn(int x, int y)
{
    const wxSize client = GetClientSize();
    ScrollTo(x + Trunc(shiftX_ * zoom_) - client.x / 2, y + Trunc(shiftY_ * zoom_) - client.y / 2);
    if (OverviewWindow* overview = owner_.GetOverview()) {
        overview->UpdateSize();
        overview->Raise();
        overview->Refresh(false);
    }
}

// The inverse of CentreOn: 320 + 200 - 20 gives 500 again. Where ScrollTo had to clamp, this is
// the centre really shown and not the one asked for.
wxPoint ImageCanvas::GetCentre() const
{
    const wxSize client = GetClientSize();
    return {viewX_ + client.x / 2 - Trunc(shiftX_ * zoom_), viewY_ + client.y / 2 - Trunc(shiftY_ * zoom_)};
}

wxPoint ImageCanvas::ClientToImage(int x, int y) const
{
    if (zoom_ <= 0)
        return {0, 0};
    return {Trunc((x - std::max(marginX_, 0) + viewX_) / zoom_), Trunc((y - std::max(marginY_, 0) + viewY_) / zoom_)};
}

wxPoint ImageCanvas::ZoomedToImage(int x, int y) const
{
    if (zoom_ <= 0)
        return {0, 0};
    return {Trunc(x / zoom_), Trunc(y / zoom_)};
}

// Adds the canvas's shift to a point in zoomed pixels, or takes it away again.
wxPoint ImageCanvas::ApplyShift(bool add, int x, int y) const
{
    const int dx = Trunc(shiftX_ * zoom_);
    const int dy = Trunc(shiftY_ * zoom_);
    return add ? wxPoint(x + dx, y + dy) : wxPoint(x - dx, y - dy);
}

// Zooms about a client position that stays under the mouse. A negative x or y means the window's
// centre, and a negative factor means zoom 1:1.
void ImageCanvas::ZoomBy(double factor, int x, int y)
{
    if (source_ == nullptr || zoom_ <= 0)
        return;
    const wxSize client = GetClientSize();
    if (x < 0 || y < 0) {
        x = client.x / 2;
        y = client.y / 2;
    }
    // 1:1 exactly, not zoom x (1 / zoom); and held within the zoom limits,
    // so that the point under the mouse stays put also at a limit.
    const double zoom = factor < 0 ? 1.0 : ViewSet::ClampZoom(zoom_ * factor);
    // The factor that really applies: clamping may have cut the zoom, and 1:1 came in as a
    // negative factor.
    factor = zoom / zoom_;
    // The point in zoomed picture pixels, freed of shift and margin so that it can be scaled.
    const int e = x + viewX_ - Trunc(shiftX_ * zoom_) - std::max(marginX_, 0);
    const int f = y + viewY_ - Trunc(shiftY_ * zoom_) - std::max(marginY_, 0);
    // Example without shift and margin: client 400, view start 100, x = 100 and zoom 1 to 1.5 give
    // e = 200, scaled 300, and centre 300 - 100 + 200 = 400. The view then starts at 200, and the
    // point is at client 100 again. Near the picture's edges ScrollTo's clamping can still move
    // it.
    viewSet_.SetView(zoom, Trunc(e * factor - x + client.x / 2), Trunc(f * factor - y + client.y / 2), true);
}

void ImageCanvas::FitToWindow()
{
    if (source_ == nullptr)
        return;
    // The window's size without bars; off screen see UpdateScrollbars.
    if (IsShownOnScreen()) {
        // The bars go first, because the client size read below grows when they disappear.
        SetScrollbar(wxHORIZONTAL, 0, 0, 0);
        SetScrollbar(wxVERTICAL, 0, 0, 0);
    }
    const wxSize client = GetClientSize();
    const int width = source_->GetWidth();
    const int height = source_->GetHeight();
    if (client.x <= 0 || client.y <= 0 || width <= 0 || height <= 0)
        return;
    // The smaller ratio lets both sides fit. A picture of 1000 x 1000 in a client of 800 x 600
    // gets min(0.8, 0.6) = 0.6 and the centre (300, 300).
    const double zoom = ViewSet::ClampZoom(std::min(static_cast<double>(client.x) / width,
                                                    static_cast<double>(client.y) / height));
    viewSet_.SetView(zoom, Trunc(width * zoom / 2), Trunc(height * zoom / 2), true);
}

// Moves the centre by step zoomed pixels; the distance comes from step, not from the command. An
// unknown command leaves the view set untouched.
void ImageCanvas::ScrollBy(int command, int step)
{
    wxPoint centre = GetCentre();
    switch (command) {
    case view_commands::kScrollUp10: centre.y -= step; break;
    case view_commands::kScrollDown10: centre.y += step; break;
    case view_commands::kScrollLeft10: centre.x -= step; break;
    case view_commands::kScrollRight10: centre.x += step; break;
    default: return;
    }
    // Zoom -1 leaves the zoom as it is; SetView treats values of 0 or less as scrolling only.
    viewSet_.SetView(-1, centre.x, centre.y, true);
}

void ImageCanvas::ShowScrollbars(bool shown)
{
    scrollbarsShown_ = shown;
    UpdateScrollbars();
}

// Update carries out the paint that Refresh has only queued, before this call returns.
void ImageCanvas::PaintNow()
{
    Refresh(false);
    Update();
}

// Draws source and overlays into scratch bitmap 0 at the client's size. Needs a zoom above 0,
// which OnPaint checks, and does nothing without a source or bitmap, leaving the picture stale.
void ImageCanvas::RenderPicture()
{
    const wxSize client = GetClientSize();
    OffscreenBitmap& bitmap = GetScratchBitmap(this, client.x, client.y, 0);
    if (bitmap.IsEmpty() || source_ == nullptr)
        return;
    const int width = client.x;
    const int height = client.y;
    ComputeMargins();
    // The zoomed picture position of the client's top left corner. It is negative beside a small
    // picture: a margin of 150 with view start 0 gives -150.
    const int originX = viewX_ - marginX_;
    const int originY = viewY_ - marginY_;
    // The grey strips beside a picture smaller than the window; the source
    // draws over everything else.
    const uint32_t grey = MakePixelWord(kMarginGrey.Red(), kMarginGrey.Green(), kMarginGrey.Blue());
    if (marginX_ != 0 || marginY_ != 0 || ScaledWidth() < width || ScaledHeight() < height)
        bitmap.Fill(grey);
    // Source pixels per screen pixel in units of 1/65536: zoom 2 gives 32768, half a source pixel.
    const auto step = static_cast<int64_t>(std::llround(65536.0 / zoom_));
    // Nothing drawn (all clipped away, no pixels) leaves the bitmap as filled.
    static_cast<void>(
        source_->Render(bitmap.GetPixels(), 0, 0, width, height, bitmap.GetRowLength(), originX, originY, step, step));
    // Kept for HasCurrentPicture, which compares the size with the client's.
    lastPaint_ = {originX, originY, zoom_, width, height};
    // Overlays come after the source's pixels and become part of the cached picture, unlike the
    // marks that DrawMarks draws at each paint.
    wxMemoryDC memory(bitmap.SyncToBitmap());
    owner_.PaintOverlays(memory, originX, originY, zoom_, width, height);
    // A bitmap can be selected into one memory DC at a time, and OnPaint selects this one again to
    // copy it.
    memory.SelectObject(wxNullBitmap);
    pictureValid_ = true;
}

// The scratch bitmap is shared between canvases, so a valid flag alone is not enough: another
// canvas may have drawn over it since. The owner test comes before the bitmap is requested,
// because a request makes this canvas the owner. Size 0 x 0 asks for the bitmap as it stands.
bool ImageCanvas::HasCurrentPicture() const
{
    const wxSize client = GetClientSize();
    return pictureValid_ && GetScratchBitmapOwner() == this &&
           GetScratchBitmap(const_cast<ImageCanvas*>(this), 0, 0, 0).GetBitmap().IsOk() &&
           lastPaint_.width == client.x && lastPaint_.height == client.y &&
           GetScratchBitmap(const_cast<ImageCanvas*>(this), 0, 0, 0).GetWidth() == client.x &&
           GetScratchBitmap(const_cast<ImageCanvas*>(this), 0, 0, 0).GetHeight() == client.y;
}

void ImageCanvas::OnPaint(wxPaintEvent& event)
{
    // wxWidgets needs a wxPaintDC in each paint handler, even when nothing is drawn, or the window
    // stays marked as needing a paint.
    wxPaintDC dc(this);
    if (event.GetEventObject() != this)
        return;
    const wxSize client = GetClientSize();
    if (source_ == nullptr || client.x <= 0 || client.y <= 0) {
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        return;
    }
    // A source without pixels draws nothing; EndAccess balances it either way.
    static_cast<void>(source_->BeginAccess());
    // The window is being painted, so bars put off while it was off screen can be set now.
    if (scrollbarsPending_)
        UpdateScrollbars();
    // A negative zoom means no view has been set yet, so the first paint fits the picture to the
    // window.
    if (zoom_ < 0)
        FitToWindow();
    if (zoom_ > 0) {
        if (!HasCurrentPicture()) {
            RenderPicture();
            // Follows the rendering of the new view, since ComputeFrame places the old view
            // relative to the present one. The flag is cleared even if there is no previous view,
            // so a later scroll does not bring up a late frame.
            if (framePending_) {
                framePending_ = false;
                const ViewEntry& previous = viewSet_.GetPreviousView();
                if (!previous.IsEmpty()) {
                    viewFrame_ = ComputeFrame(previous.zoom, previous.x, previous.y);
                    // Starting a running timer restarts it, so after a second zoom the new frame
                    // gets its full time.
                    timer_.StartOnce(frameMilliseconds);
                }
            }
        }
        wxMemoryDC memory(GetScratchBitmap(this, 0, 0, 0).GetBitmap());
        dc.Blit(0, 0, client.x, client.y, &memory, 0, 0);
        // Marks go to the window and not into the cached bitmap, so they can move or vanish by a
        // repaint without a new rendering.
        DrawMarks(dc);
    }
    // The early returns above lie before BeginAccess, so the two calls stay paired.
    source_->EndAccess();
}

// Draws what lies over the picture, later marks covering earlier ones: view frame, band, cross
// hair, lens and at last the owner's marks.
void ImageCanvas::DrawMarks(wxDC& dc)
{
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // A width of -1 stands for no frame.
    if (viewFrame_.width >= 0) {
        dc.SetPen(*wxRED_PEN);
        dc.DrawRectangle(viewFrame_);
    }
    if (rightDrag_ && bandDrawn_) {
        dc.SetPen(*wxRED_PEN);
        const wxRect band = BandRect();
        dc.DrawRectangle(band);
        const wxRect marks = BandMarksRect();
        const int l = kBandMarkLength;
        const int right = marks.GetRight();
        const int bottom = marks.GetBottom();
        for (const wxPoint corner : {marks.GetTopLeft(), wxPoint(right, marks.y), wxPoint(marks.x, bottom),
                                     wxPoint(right, bottom)}) {
            // Points the two short lines inward from each corner: right and down at the top left,
            // left and up at the bottom right.
            const int sx = corner.x == marks.x ? 1 : -1;
            const int sy = corner.y == marks.y ? 1 : -1;
            dc.DrawLine(corner, corner + wxPoint(sx * l, 0));
            dc.DrawLine(corner, corner + wxPoint(0, sy * l));
        }
    }
    if (crossHair_.x >= 0 && crossHair_.y >= 0) {
        const wxSize client = GetClientSize();
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawLine(0, crossHair_.y, client.x, crossHair_.y);
        dc.DrawLine(crossHair_.x, 0, crossHair_.x, client.y);
    }
    if (!magnifierRect_.IsEmpty() && source_ != nullptr) {
        OffscreenBitmap& lens = GetScratchBitmap(this, kMagnifierSize, kMagnifierSize, 1);
        // Clears what the last lens left, since the source square may reach past the picture's
        // edge.
        lens.Fill(0);
        source_->RenderScaled(magnifierSource_.x, magnifierSource_.y, magnifierSource_.width,
                              magnifierSource_.height, lens.GetPixels(), 0, 0, kMagnifierSize, kMagnifierSize,
                              lens.GetRowLength());
        {
            wxMemoryDC memory(lens.SyncToBitmap());
            dc.Blit(magnifierRect_.x, magnifierRect_.y, kMagnifierSize, kMagnifierSize, &memory, 0, 0);
        }
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawRectangle(magnifierRect_);
        // Requesting scratch 1 made this canvas its owner; bitmap 0 still
        // holds this canvas's picture.
    }
    owner_.DrawMarks(dc);
}

// Computes where the window of a view with this zoom and centre lies in the present view. Example:
// client 400, old zoom 2 and centre 1000, new zoom 1 and view start 300 give d = 0.5 and left =
// -100 - 300 - 1 + 500 = 99 with width 202. That is the old window's 200 pixels with one more on
// each side. The zoom passed in must not be 0.
wxRect ImageCanvas::ComputeFrame(double zoom, int x, int y) const
{
    const wxSize client = GetClientSize();
    const double d = zoom_ / zoom;
    const int left = Trunc(d * (client.x / -2.0) - viewX_ + marginX_ - 1 + Trunc(d * x) + Trunc(shiftX_ * zoom_));
    const int top = Trunc(d * (client.y / -2.0) - viewY_ + marginY_ - 1 + Trunc(d * y) + Trunc(shiftY_ * zoom_));
    return {left, top, Trunc(d * client.x + 2), Trunc(d * client.y + 2)};
}

// The two extra pixels cover the pen's width at the edge. Empty and unset rectangles are skipped,
// so callers need not test them.
void ImageCanvas::RefreshMark(const wxRect& rect)
{
    if (rect.width <= 0 || rect.height <= 0)
        return;
    RefreshRect(wxRect(rect).Inflate(2), false);
}

void ImageCanvas::OnSize(wxSizeEvent& event)
{
    const wxSize client = GetClientSize();
    // A size event can come without a change of the client size, and then the picture stays valid.
    // A real change clamps the view start again, because a larger window could reach past the
    // picture's end.
    if (client != size_) {
        eraseAllowed_ = false;
        pictureValid_ = false;
        ScrollTo(viewX_, viewY_);
        Refresh(false);
    }
    size_ = client;
    event.Skip();
}

void ImageCanvas::OnEraseBackground(wxEraseEvent& event)
{
    if (eraseAllowed_)
        event.Skip();
}

// Turns a scroll event into a distance along one axis and passes it on as a new centre. The bars'
// own position is never taken over directly; UpdateScrollbars sets it from the resulting view.
void ImageCanvas::OnScroll(wxScrollWinEvent& event)
{
    viewSet_.ShowCrossHairAt(-1, -1);
    const bool horizontal = event.GetOrientation() == wxHORIZONTAL;
    const int current = horizontal ? viewX_ : viewY_;
    const int page = horizontal ? GetClientSize().x : GetClientSize().y;
    const int range = horizontal ? ScaledWidth() : ScaledHeight();
    const wxEventType type = event.GetEventType();
    int increment = 0;
    if (type == wxEVT_SCROLLWIN_LINEUP)
        increment = -1;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        increment = 1;
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        increment = -page;
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        increment = page;
    else if (type == wxEVT_SCROLLWIN_TOP)
        increment = -current;
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        increment = range - page - current;
    else
        increment = event.GetPosition() - current;
    // Releasing the thumb where tracking already brought the view gives 0, and no view is set.
    if (increment == 0)
        return;
    wxPoint centre = GetCentre();
    (horizontal ? centre.x : centre.y) += increment;
    viewSet_.SetView(-1, centre.x, centre.y, true);
}

// Repaints a strip of three pixels around the old and the new lines and not the whole window. A
// negative coordinate hides the cross hair.
void ImageCanvas::MoveCrossHair(int x, int y)
{
    if (crossHair_.x >= 0 && crossHair_.y >= 0) {
        const wxSize client = GetClientSize();
        RefreshRect(wxRect(0, crossHair_.y - 1, client.x, 3), false);
        RefreshRect(wxRect(crossHair_.x - 1, 0, 3, client.y), false);
    }
    crossHair_ = {x, y};
    if (x >= 0 && y >= 0) {
        const wxSize client = GetClientSize();
        RefreshRect(wxRect(0, y - 1, client.x, 3), false);
        RefreshRect(wxRect(x - 1, 0, 3, client.y), false);
    }
    owner_.CrossHairMoved(x, y);
}

// Places the frame of another view, or removes it when zoom is negative. The area is refreshed
// before and after the change, so that the old frame disappears and the new one appears.
void ImageCanvas::DrawViewFrame(double zoom, int x, int y)
{
    RefreshMark(viewFrame_);
    viewFrame_ = zoom < 0 || zoom_ <= 0 ? wxRect(-1, -1, -1, -1) : ComputeFrame(zoom, x, y);
    RefreshMark(viewFrame_);
    if (OverviewWindow* overview = owner_.GetOverview())
        overview->DrawViewFrame(viewFrame_.width >= 0 ? &viewFrame_ : nullptr);
}

// The frame's time is over; a negative zoom removes it here and in the overview.
void ImageCanvas::OnTimer(wxTimerEvent&) { DrawViewFrame(-1, 0, 0); }

// Returns the former duration so that a caller can restore it. The value is shared by all canvases
// and counts from the next timer start.
int ImageCanvas::SetViewFrameMilliseconds(int milliseconds)
{
    return std::exchange(frameMilliseconds, milliseconds);
}

// Gives the band with non-negative width and height, whichever way it was dragged. A Ctrl band
// from (100, 100) with delta (-20, 10) starts at (120, 90) with size (-40, 20), which becomes x 80
// to 120 and y 90 to 110.
wxRect ImageCanvas::BandRect() const
{
    // A Ctrl band is centred on the press point.
    const wxPoint origin = ctrlBand_ ? bandStart_ - bandDelta_ : bandStart_;
    const wxPoint size = ctrlBand_ ? wxPoint(2 * bandDelta_.x, 2 * bandDelta_.y) : bandDelta_;
    wxRect band(origin, wxSize(std::abs(size.x), std::abs(size.y)));
    if (size.x < 0)
        band.x += size.x;
    if (size.y < 0)
        band.y += size.y;
    return band;
}

wxRect ImageCanvas::BandMarksRect() const
{
    // The band widened to the client's aspect ratio, about the same centre.
    const wxSize client = GetClientSize();
    const wxRect band = BandRect();
    int w = std::abs(band.width);
    int h = std::abs(band.height);
    if (client.x > 0 && client.y > 0) {
        // Compares the two aspect ratios by cross multiplication, in 64 bits against overflow. In
        // a client of 800 x 400, a band of 100 x 100 grows to 200 x 100 and one of 100 x 20 to 100
        // x 50.
        if (static_cast<int64_t>(w) * client.y < static_cast<int64_t>(h) * client.x)
            w = h * client.x / client.y;
        else
            h = w * client.y / client.x;
    }
    const wxPoint centre(band.x + band.width / 2, band.y + band.height / 2);
    return {centre.x - w / 2, centre.y - h / 2, w, h};
}

// Has to run before the band's fields change, to repaint where it was, and again afterwards for
// its new place.
void ImageCanvas::RefreshBand()
{
    if (!bandDrawn_)
        return;
    RefreshMark(BandRect().Union(BandMarksRect()));
}

void ImageCanvas::ZoomToBand()
{
    const wxSize client = GetClientSize();
    if (client.x <= 0 || client.y <= 0 || zoom_ <= 0)
        return;
    // The band's centre and size as drawn: a Ctrl band is centred on the
    // press point and twice the drag in size.
    const wxPoint centre = ctrlBand_ ? bandStart_ : bandStart_ + wxPoint(bandDelta_.x / 2, bandDelta_.y / 2);
    // The band's centre in zoomed pixels at the present zoom, with margin and shift taken out; it
    // is scaled to the new zoom below.
    const int cx = viewX_ + centre.x - marginX_ - Trunc(shiftX_ * zoom_);
    const int cy = viewY_ + centre.y - marginY_ - Trunc(shiftY_ * zoom_);
    const int scale = ctrlBand_ ? 2 : 1;
    // At least 1, because a purely vertical drag has no width and the zoom is found by dividing by
    // w.
    int w = std::max(scale * std::abs(bandDelta_.x), 1);
    const int h = scale * std::abs(bandDelta_.y);
    // A band taller than the window's shape is widened, so that its full height fits. In a client
    // of 800 x 400 at zoom 1, a band of 100 x 100 counts as 200 wide and gives zoom 4.
    if (static_cast<int64_t>(w) * client.y < static_cast<int64_t>(h) * client.x)
        w = h * client.x / client.y;
    const double zoom = ViewSet::ClampZoom(client.x * zoom_ / w);
    const double factor = zoom / zoom_;
    viewSet_.SetView(zoom, Trunc(cx * factor), Trunc(cy * factor), true);
}

// wxWidgets asserts when the mouse is released without being captured, hence the test.
void ImageCanvas::ReleaseCapture()
{
    if (HasCapture())
        wxWindow::ReleaseMouse();
}

// No button release will follow, so both gestures end here. RefreshBand comes before bandDrawn_ is
// cleared, as it does nothing without that flag.
void ImageCanvas::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    leftDrag_ = false;
    RefreshBand();
    rightDrag_ = false;
    bandDrawn_ = false;
}

// Runs the gestures: left drag scrolls, right drag marks a band, and Alt clicks zoom. The owner
// sees an event first and can take it by returning false, except while the magnifier is on.
void ImageCanvas::OnMouse(wxMouseEvent& event)
{
    const int x = event.GetX();
    const int y = event.GetY();
    if (skipNextMouseEvent_) {
        skipNextMouseEvent_ = false;
        return;
    }
    if (!magnifier_ && !owner_.OnMouse(event)) {
        if (!owner_.IsInputBlocked())
            ReleaseCapture();
        if (event.RightUp() && rightDrag_) {
            // The view took the release: the gesture ends without band or menu.
            RefreshBand();
            bandDrawn_ = false;
            rightDrag_ = false;
        }
        return;
    }
    if (owner_.IsInputBlocked())
        return;
    const bool moving = event.Moving();
    const bool leaving = event.Leaving();
    if (moving || leaving) {
        if (leaving)
            viewSet_.ShowCrossHairAt(-1, -1);
        else
            viewSet_.ShowCrossHairAt(x, y);
        // Alt may have been released while another window had the keyboard, so mouse motion also
        // restores the cursor.
        if (!event.AltDown() && zoomCursorShown_) {
            SetCursor(magnifier_ ? wxCursor(wxCURSOR_CROSS) : wxNullCursor);
            zoomCursorShown_ = false;
        }
    }
    if (event.LeftDown()) {
        // Stores the view from before the drag, ahead of the many small view changes that follow.
        viewSet_.RecordView();
        leftDrag_ = true;
        leftStart_ = {x, y};
        leftStartCentre_ = GetCentre();
        leftDelta_ = {0, 0};
        if (!HasCapture())
            CaptureMouse();
    } else if (event.Dragging() && event.LeftIsDown() && leftDrag_) {
        leftDelta_ = {x - leftStart_.x, y - leftStart_.y};
        // Measured from the centre at the press, so steps do not add up errors. The centre moves
        // against the mouse: 30 pixels to the right take it from 500 to 470, and the picture
        // follows the hand.
        viewSet_.SetView(-1, leftStartCentre_.x - leftDelta_.x, leftStartCentre_.y - leftDelta_.y, true);
    } else if (event.LeftUp() && leftDrag_) {
        leftDrag_ = false;
        ReleaseCapture();
        if (event.AltDown() && std::abs(leftDelta_.x) < kClickSlack && std::abs(leftDelta_.y) < kClickSlack)
            ZoomBy(1.5, x, y);
        else
            viewSet_.RedrawAll();
    }
    if (event.MiddleUp())
        FitToWindow();
    if (event.RightDown())
        owner_.ShowStatus(event);
    // With Alt held the right button neither starts a band nor opens the menu. Its release zooms
    // by 2/3, which undoes the 1.5 of an Alt left click.
    if (event.AltDown()) {
        if (event.RightUp())
            ZoomBy(2.0 / 3.0, x, y);
    } else if (event.RightDown()) {
        rightDrag_ = true;
        bandDrawn_ = false;
        bandStart_ = {x, y};
        bandDelta_ = {0, 0};
        if (!HasCapture())
            CaptureMouse();
    } else if (event.Dragging() && event.RightIsDown() && rightDrag_) {
        // Repaints the old band while its fields still describe it. Ctrl is read at each motion,
        // so it can be pressed or let go during the drag.
        RefreshBand();
        bandDelta_ = {x - bandStart_.x, y - bandStart_.y};
        ctrlBand_ = event.ControlDown();
        bandDrawn_ = true;
        RefreshBand();
    } else if (event.RightUp()) {
        ReleaseCapture();
        if (rightDrag_) {
            // The band is removed before the zoom; ZoomToBand works from bandStart_ and
            // bandDelta_, which stay set.
            RefreshBand();
            bandDrawn_ = false;
            rightDrag_ = false;
            if (std::abs(bandDelta_.x) > kBandThreshold || std::abs(bandDelta_.y) > kBandThreshold) {
                ZoomToBand();
            } else {
                // Set before the menu opens, so that the next mouse event to reach the canvas is
                // dropped and starts no gesture.
                skipNextMouseEvent_ = true;
                owner_.ShowContextMenu(event);
            }
        }
    }
    if (magnifier_) {
        if (moving) {
            DrawMagnifier(x, y);
        } else if (leaving) {
            RefreshMark(magnifierRect_);
            magnifierRect_ = wxRect();
        }
    }
    // Takes the keyboard focus after a left click or drag, so that the keys handled in OnKeyDown
    // arrive here.
    if (event.LeftUp())
        SetFocus();
}

void ImageCanvas::SetMagnifier(bool on)
{
    magnifier_ = on;
    owner_.SetMagnifierTool(on);
    SetCursor(on ? wxCursor(wxCURSOR_CROSS) : wxNullCursor);
    if (on) {
        // The lens appears at once only where the canvas has the focus; otherwise it waits for the
        // next mouse motion.
        if (FindFocus() == this) {
            const wxPoint mouse = ScreenToClient(wxGetMousePosition());
            DrawMagnifier(mouse.x, mouse.y);
        }
    } else {
        // The old place is refreshed while the rectangle still holds it.
        RefreshMark(magnifierRect_);
        magnifierRect_ = wxRect();
    }
}

// Only places the lens and requests repaints of its old and new areas; DrawMarks fetches the
// pixels and draws it.
void ImageCanvas::DrawMagnifier(int x, int y)
{
    if (source_ == nullptr || zoom_ <= 0)
        return;
    const int ux = x + viewX_;
    const int uy = y + viewY_;
    // The side of the source square in image pixels: 62 at zoom 2 and 250 at zoom 0.5. Above zoom
    // 125 the quotient falls below 1 and is held at 1, so the square never becomes empty.
    const int c = std::max(Trunc(125 / zoom_), 1);
    const int ix = Trunc(Trunc(ux / zoom_) - marginX_ / zoom_);
    const int iy = Trunc(Trunc(uy / zoom_) - marginY_ / zoom_);
    RefreshMark(magnifierRect_);
    magnifierSource_ = {ix - c / 2, iy - c / 2, c, c};
    magnifierRect_ = {x - kMagnifierSize / 2, y - kMagnifierSize / 2, kMagnifierSize, kMagnifierSize};
    RefreshMark(magnifierRect_);
}

// The owner sees the key first and takes it by returning false. What remains goes to view history
// with Alt, then to bookmarks, bars and magnifier, and last to the navigation commands.
void ImageCanvas::OnKeyDown(wxKeyEvent& event)
{
    if (!owner_.OnKey(event))
        return;
    const bool alt = event.AltDown();
    if (alt && !zoomCursorShown_) {
        SetCursor(wxCursor(wxCURSOR_MAGNIFIER));
        zoomCursorShown_ = true;
    }
    const int key = event.GetKeyCode();
    // Alt with another key is skipped, so that menu shortcuts still work.
    if (alt) {
        if (key == WXK_LEFT)
            viewSet_.GoBack();
        else if (key == WXK_RIGHT)
            viewSet_.GoForward();
        else
            event.Skip();
        return;
    }
    if (key >= '1' && key <= '9') {
        // Bookmarks count from 0, so key 1 goes to bookmark 0 and key 9 to bookmark 8.
        viewSet_.GoToBookmark(key - '1');
    } else if (key == 'A' || key == 'a') {
        viewSet_.AddBookmark(&owner_);
    } else if ((key == 'D' || key == 'd' || key == WXK_CONTROL_D) && event.ControlDown()) {
        viewSet_.ToggleBars(true, true);
    } else if (key == 'M' || key == 'm') {
        viewSet_.ToggleMagnifier();
    } else if (const int command = owner_.FindNavigationCommand(event); command != 0) {
        // The navigation keys, when the key reached the canvas before the
        // accelerator table saw it.
        wxCommandEvent menu(wxEVT_MENU, command);
        // Sent through the owner's handler as a menu event, so the key takes the same path as the
        // menu command.
        menu.SetEventObject(&owner_);
        owner_.GetEventHandler()->ProcessEvent(menu);
    }
    // Every other key is consumed.
}

void ImageCanvas::OnKeyUp(wxKeyEvent& event)
{
    // The lens cursor returns if the magnifier is still on, otherwise the default one.
    if (!event.AltDown() && zoomCursorShown_) {
        SetCursor(magnifier_ ? wxCursor(wxCURSOR_CROSS) : wxNullCursor);
        zoomCursorShown_ = false;
    }
    event.Skip();
}
