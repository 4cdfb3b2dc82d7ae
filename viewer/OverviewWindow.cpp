#include "viewer/OverviewWindow.h"

#include "core/image/RasterSource.h"
#include "viewer/ImageCanvas.h"
#include "viewer/ImageView.h"
#include "viewer/ScratchBitmaps.h"

#include <algorithm>
#include <cmath>

#include <wx/dcclient.h>
#include <wx/pen.h>

OverviewWindow::OverviewWindow(ImageView& owner)
    : wxWindow(&owner, wxID_ANY, wxDefaultPosition, wxSize(1, 1), wxBORDER_NONE, "panel"), owner_(owner)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetCursor(wxCursor(wxCURSOR_HAND));
    Bind(wxEVT_PAINT, &OverviewWindow::OnPaint, this);
    for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION})
        Bind(type, &OverviewWindow::OnMouse, this);
}

void OverviewWindow::UpdateSize()
{
    wxWindow* shown = owner_.GetAlternativeWindow() != nullptr ? owner_.GetAlternativeWindow()
                                                               : static_cast<wxWindow*>(&owner_.GetCanvas());
    RasterSource* source = owner_.GetCanvas().GetSource();
    const wxSize client = shown->GetClientSize();
    const wxPoint at = shown->GetPosition();
    int width = static_cast<int>(0.2 * std::sqrt(static_cast<double>(client.x) * client.y));
    const int64_t sourceWidth = source != nullptr ? source->GetWidth() : 0;
    const int64_t sourceHeight = source != nullptr ? source->GetHeight() : 0;
    int64_t height = sourceWidth > 0 ? width * sourceHeight / sourceWidth : 0;
    // A very tall source (1 x 20,000) would make a window taller than any
    // screen: the overview stays within the canvas, keeping the aspect.
    if (height > client.y && sourceHeight > 0) {
        height = std::max(client.y, 1);
        width = static_cast<int>(height * sourceWidth / sourceHeight);
    }
    width = std::max(width, 1);
    SetSize(at.x + client.x - width, at.y, width, static_cast<int>(std::max<int64_t>(height, 1)));
}

wxRect OverviewWindow::MapRect(const wxRect& rect) const
{
    const ImageCanvas& canvas = owner_.GetCanvas();
    RasterSource* source = canvas.GetSource();
    const double zoom = canvas.GetZoom();
    if (source == nullptr || zoom <= 0 || source->GetWidth() <= 0 || source->GetHeight() <= 0)
        return {};
    const wxSize own = GetClientSize();
    const double fx = (1.0 / zoom) * own.x / source->GetWidth();
    const double fy = (1.0 / zoom) * own.y / source->GetHeight();
    const wxPoint start = canvas.GetViewStart();
    return {static_cast<int>(fx * (start.x - canvas.GetMarginX() + rect.x)),
            static_cast<int>(fy * (start.y - canvas.GetMarginY() + rect.y)), static_cast<int>(fx * rect.width + 1),
            static_cast<int>(fy * rect.height + 1)};
}

void OverviewWindow::DrawViewFrame(const wxRect* frame)
{
    frame_ = frame != nullptr ? MapRect(*frame) : wxRect();
    Refresh(false);
}

void OverviewWindow::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxSize own = GetClientSize();
    RasterSource* source = owner_.GetCanvas().GetSource();
    if (source == nullptr || own.x <= 0 || own.y <= 0) {
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        return;
    }
    BlitThroughScratchBitmap(dc, *source, 0, 0, own.x, own.y, 0, 0, -1, -1, true);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawRectangle(0, 0, own.x, own.y);
    wxPen blue(wxColour(0, 0, 255), 2);
    blue.SetJoin(wxJOIN_MITER);
    dc.SetPen(blue);
    dc.DrawRectangle(MapRect(wxRect(wxPoint(0, 0), owner_.GetCanvas().GetClientSize())));
    if (!frame_.IsEmpty()) {
        dc.SetPen(*wxRED_PEN);
        dc.DrawRectangle(frame_);
    }
}

void OverviewWindow::OnMouse(wxMouseEvent& event)
{
    if (!event.LeftIsDown() && !event.LeftDown())
        return;
    RasterSource* source = owner_.GetCanvas().GetSource();
    const wxSize own = GetClientSize();
    ViewSet& set = owner_.GetViewSet();
    if (source == nullptr || own.x <= 0 || own.y <= 0 || set.GetZoom() <= 0)
        return;
    const int64_t x = static_cast<int64_t>(source->GetWidth()) * event.GetX() / own.x;
    const int64_t y = static_cast<int64_t>(source->GetHeight()) * event.GetY() / own.y;
    set.SetView(-1, static_cast<int>(set.GetZoom() * x), static_cast<int>(set.GetZoom() * y), true);
}
