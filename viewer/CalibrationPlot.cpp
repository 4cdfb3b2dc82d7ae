#include "viewer/CalibrationPlot.h"

#include "viewer/CalibrationEditorDialog.h"
#include "viewer/CalibrationEditorHost.h"
#include "viewer/DcDrawing.h"
#include "viewer/ViewSet.h"

#include "core/gel/Calibration.h"
#include "core/gel/Gel.h"

#include <wx/dcbuffer.h>

#include <algorithm>
#include <cmath>

namespace {

namespace ce = calibration_editing;

// Shared by all plots, as a drag or a fixed axis keeps the scales of the
// paint before it.
struct SharedPlotState {
    ce::PlotScale scale;
    bool dragging = false;
};
SharedPlotState& Shared()
{
    static SharedPlotState state;
    return state;
}

double ImageExtent(Calibration& calibration, int axis, Gel* gel)
{
    const int w = gel != nullptr ? gel->RawImage().width : 0;
    const int h = gel != nullptr ? gel->RawImage().height : 0;
    return ce::AxisExtent(calibration, axis, w, h);
}

}  // namespace

CalibrationPlot::CalibrationPlot(CalibrationEditorDialog& editor, Calibration& calibration)
    : wxPanel(&editor, wxID_ANY, wxDefaultPosition, wxSize(300, 200), wxBORDER_SUNKEN, "panel"), editor_(editor),
      calibration_(calibration)
{
    SetBackgroundColour(*wxWHITE);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CalibrationPlot::OnPaint, this);
    for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION})
        Bind(type, &CalibrationPlot::OnMouse, this);
}

void CalibrationPlot::OnPaint(wxPaintEvent& /*event*/)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    Draw(dc, size.x, size.y);
}

void CalibrationPlot::Draw(wxDC& dc, int w, int h)
{
    const int n = calibration_.CountAxisPoints(axis_);
    const double extent = ImageExtent(calibration_, axis_, editor_.GetHost().GetCalibrationGel());
    if (axisFixed_ || Shared().dragging) {
        scale_ = Shared().scale;
        scale_.xScale = (w > 50 && extent > 0) ? extent / (w - 50) : 1.0;
    } else {
        scale_ = ce::ComputePlotScale(calibration_, axis_, extent, w, h);
    }
    Shared().scale = scale_;

    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    wxFont font = GetFont();
    font.SetPointSize(8);
    dc.SetFont(font);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.SetTextForeground(*wxBLACK);
    DrawArrow(dc, 35, h - 20, w - 5, h - 20);
    DrawArrow(dc, 40, h - 15, 40, 5);
    dc.DrawText("0", 42, h - 17);

    bool labelled = false;
    for (int t = 60; t < w - 20; t += 20) {
        dc.DrawLine(t, h - 20, t, h - 20 + (labelled ? 6 : 3));
        if (labelled)
            dc.DrawText(wxString::FromUTF8(ce::TickLabel(t, scale_.xScale)), t + 2, h - 17);
        labelled = !labelled;
    }

    if (n < 2) {
        const wxString text = "Calibration needs more than one point.";
        const wxSize extentText = dc.GetTextExtent(text);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(62, 27, extentText.x + 4, extentText.y + 4);
        dc.DrawText(text, 64, 29);
        return;
    }

    const wxString origin = wxString::Format("%.1f", scale_.yOrigin);
    const wxSize originSize = dc.GetTextExtent(origin);
    dc.DrawText(origin, 40 - 2 - originSize.x, h - 20 - 2 - originSize.y);
    labelled = false;
    for (int y = h - 40; y > 20; y -= 20) {
        const int length = labelled ? 6 : 3;
        dc.DrawLine(40 - length, y, 40, y);
        if (labelled) {
            const wxString label = wxString::Format("%.1f", (h - 20 - y) / scale_.yScale + scale_.yOrigin);
            const wxSize labelSize = dc.GetTextExtent(label);
            dc.DrawText(label, 40 - length - 2 - labelSize.x, y - 2 - labelSize.y);
        }
        labelled = !labelled;
    }
    wxPoint previous;
    for (int x = 41; x < w - 20; ++x) {
        const float v = calibration_.Evaluate(static_cast<float>((x - 41) * scale_.xScale), axis_);
        const double y = h - 20 - (v - scale_.yOrigin) * scale_.yScale;
        // A function that leaves every screen (a bad fit) is not drawn there.
        const wxPoint point(x, static_cast<int>(std::clamp(y, -1e6, 1e6)));
        if (x > 41)
            dc.DrawLine(previous, point);
        previous = point;
    }

    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    const auto& points = calibration_.Points();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float value = calibration_.AxisValue(points[i], axis_);
        if (value <= kCalibrationUnset)
            continue;
        const int px = ce::PlotX(calibration_.AxisPosition(points[i], axis_), scale_);
        const int py = ce::PlotY(value, h, scale_);
        dc.SetPen(*wxRED_PEN);
        dc.DrawLine(px - 2, py - 2, px + 3, py + 3);
        dc.DrawLine(px - 2, py + 3, px + 3, py - 2);
        if (static_cast<int>(i) == selection_) {
            dc.SetPen(wxPen(wxColour(0, 160, 0)));
            dc.DrawRectangle(px - 3, py - 3, 7, 7);
        }
    }
}

void CalibrationPlot::OnMouse(wxMouseEvent& event)
{
    const int h = GetClientSize().y;
    if (event.LeftDown()) {
        const auto& points = calibration_.Points();
        double best = 1000.0;
        int nearest = -1;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double px = calibration_.AxisPosition(points[i], axis_) / scale_.xScale + 40;
            const double py = h - 20 - (calibration_.AxisValue(points[i], axis_) - scale_.yOrigin) * scale_.yScale;
            const double d = std::hypot(px - event.GetX(), py - event.GetY());
            if (d < best) {
                best = d;
                nearest = static_cast<int>(i);
            }
        }
        if (nearest >= 0) {
            selection_ = nearest;
            Shared().dragging = true;
        }
        editor_.ShowPoint(selection_);
        Refresh();
        editor_.GetHost().CheckShowPoints();
        if (selection_ >= 0 && selection_ < calibration_.PointCount()) {
            const CalibrationPoint& p = points[static_cast<std::size_t>(selection_)];
            if (ViewSet* set = editor_.GetHost().GetCalibrationViewSet())
                set->SetView(1.5, static_cast<int>(1.5 * p.x), static_cast<int>(1.5 * p.y), true);
        }
        return;
    }
    if (event.LeftUp()) {
        Shared().dragging = false;
        Refresh();
        return;
    }
    if (event.Dragging() && event.LeftIsDown() && Shared().dragging && selection_ >= 0 &&
        selection_ < calibration_.PointCount()) {
        const double value = std::clamp((h - 20 - event.GetY()) / scale_.yScale + scale_.yOrigin, 0.0, 9999.9);
        CalibrationPoint point = calibration_.Points()[static_cast<std::size_t>(selection_)];
        float* field = axis_ == 0 ? &point.pI : axis_ == 1 ? &point.mw : &point.sm;
        *field = static_cast<float>(value);
        calibration_.SetPoint(point.x, point.y, point.intensity, point.pI, point.mw, point.sm);
        Refresh();
        editor_.ShowPoint(selection_);
    }
}
