/*
 * Paints the calibration curve of one axis with its points, and turns mouse presses and drags into
 * selections and new values. Draw settles the scales in scale_ and places ticks, curve and crosses
 * with them; OnMouse uses the same scales to find points and to turn a pointer height back into a
 * value. A copy of the scales and the drag flag are static and shared by all plots, so a paint
 * during a drag or with a fixed axis can reuse the earlier ones. The editor's controls follow the
 * mouse through ShowPoint.
 */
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
#include <utility>
#include <vector>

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

// No gel counts as an image of 0 by 0, so a paint after the host has lost its gel takes the same
// path.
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
    // wxAutoBufferedPaintDC requires this style: the background is not erased separately, and the
    // paint handler has to cover the whole window, as Draw does with Clear.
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
    // Held scales come from the last paint of whichever plot made it. Only the vertical scale and
    // origin really stay, as the left margin and the horizontal scale are set anew below.
    if (axisFixed_ || Shared().dragging)
        scale_ = Shared().scale;
    else
        scale_ = ce::ComputePlotScale(calibration_, axis_, extent, w, h);

    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    wxFont font = GetFont();
    font.SetPointSize(8);
    dc.SetFont(font);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.SetTextForeground(*wxBLACK);

    // The value labels, right-aligned to their ticks, decide how far from
    // the left the vertical axis stands: MW values of five digits and more
    // would start left of the plot otherwise.
    const wxString origin = wxString::Format("%.1f", scale_.yOrigin);
    std::vector<std::pair<int, wxString>> labels;
    int widest = dc.GetTextExtent(origin).x;
    // Every second tick gets a label, beginning with the second: for h = 200 the ticks stand at y
    // = 160, 140, and so on to 40, with labels at 140, 100 and 60. The loop that draws the ticks
    // has to alternate the same way, or labels would stand beside short ticks.
    bool labelled = false;
    for (int y = h - 40; y > 20; y -= 20) {
        if (labelled) {
            labels.emplace_back(y, wxString::Format("%.1f", (h - 20 - y) / scale_.yScale + scale_.yOrigin));
            widest = std::max(widest, dc.GetTextExtent(labels.back().second).x);
        }
        labelled = !labelled;
    }
    // Tick (6), gap (2) and a margin (2) beside the widest label.
    const int left = n < 2 ? ce::kLeftMargin : std::max(ce::kLeftMargin, widest + 10);
    scale_.left = left;
    // A wider margin leaves fewer columns for the same extent, so the horizontal scale is worked
    // out again. The two must match, since the hit test in OnMouse uses both.
    scale_.xScale = ce::PlotXScale(extent, w, left);
    // Stored before the early return below, so a paint without a curve also leaves its scales for
    // the next one.
    Shared().scale = scale_;

    DrawArrow(dc, left - 5, h - 20, w - 5, h - 20);
    DrawArrow(dc, left, h - 15, left, 5);
    dc.DrawText("0", left + 2, h - 17);

    labelled = false;
    for (int t = left + 20; t < w - 20; t += 20) {
        dc.DrawLine(t, h - 20, t, h - 20 + (labelled ? 6 : 3));
        if (labelled) {
            // A label that would run off the right edge is left out.
            const wxString label = wxString::FromUTF8(ce::TickLabel(t, scale_.xScale, left));
            if (t + 2 + dc.GetTextExtent(label).x <= w)
                dc.DrawText(label, t + 2, h - 17);
        }
        labelled = !labelled;
    }

    // n counts the points on this axis alone, so the note can appear although the calibration
    // holds many points. The axes and the horizontal ticks are already drawn by then.
    if (n < 2) {
        const wxString text = "Calibration needs more than one point.";
        const wxSize extentText = dc.GetTextExtent(text);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(62, 27, extentText.x + 4, extentText.y + 4);
        dc.DrawText(text, 64, 29);
        return;
    }

    const wxSize originSize = dc.GetTextExtent(origin);
    dc.DrawText(origin, left - 2 - originSize.x, h - 20 - 2 - originSize.y);
    labelled = false;
    for (int y = h - 40; y > 20; y -= 20) {
        const int length = labelled ? 6 : 3;
        dc.DrawLine(left - length, y, left, y);
        labelled = !labelled;
    }
    for (const auto& [y, label] : labels) {
        const wxSize labelSize = dc.GetTextExtent(label);
        dc.DrawText(label, left - 6 - 2 - labelSize.x, y - 2 - labelSize.y);
    }
    wxPoint previous;
    for (int x = left + 1; x < w - 20; ++x) {
        // Column left + 1 stands for position 0. With an xScale of 2, column left + 51 is
        // evaluated at 50 * 2 = 100.
        const float v = calibration_.Evaluate(static_cast<float>((x - left - 1) * scale_.xScale), axis_);
        // Screen y grows downwards from the base line at h - 20: with h = 200, yOrigin 10 and
        // yScale 2, a value of 50 lands at 180 - 80 = 100.
        const double y = h - 20 - (v - scale_.yOrigin) * scale_.yScale;
        // A function that leaves every screen (a bad fit) is not drawn there.
        const wxPoint point(x, static_cast<int>(std::clamp(y, -1e6, 1e6)));
        if (x > left + 1)
            dc.DrawLine(previous, point);
        previous = point;
    }

    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    const auto& points = calibration_.Points();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const float value = calibration_.AxisValue(points[i], axis_);
        // A point without a value on this axis is skipped, yet i still counts it, because
        // selection_ is an index into all points.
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
        // Distances are in screen pixels. Starting at the limit means that a press too far from
        // every point leaves the selection alone and starts no drag.
        double best = 1000.0;
        int nearest = -1;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double px = calibration_.AxisPosition(points[i], axis_) / scale_.xScale + scale_.left;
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
            // The position is multiplied by the same 1.5 that is passed as the first argument: p.x
            // = 200 is sent as 300.
            if (ViewSet* set = editor_.GetHost().GetCalibrationViewSet())
                set->SetView(1.5, static_cast<int>(1.5 * p.x), static_cast<int>(1.5 * p.y), true);
        }
        return;
    }
    if (event.LeftUp()) {
        // Unless the axis is fixed, the repaint now computes new scales, so the plot adapts to the
        // moved value only after the release.
        Shared().dragging = false;
        Refresh();
        return;
    }
    if (event.Dragging() && event.LeftIsDown() && Shared().dragging && selection_ >= 0 &&
        selection_ < calibration_.PointCount()) {
        // Inverts the mapping in Draw: with h = 200, yOrigin 10 and yScale 2, a pointer at y = 100
        // gives 80 / 2 + 10 = 50. The shared drag flag keeps the vertical scale still meanwhile;
        // otherwise each repaint would change what the same height means.
        const double value = std::clamp((h - 20 - event.GetY()) / scale_.yScale + scale_.yOrigin, 0.0, 9999.9);
        CalibrationPoint point = calibration_.Points()[static_cast<std::size_t>(selection_)];
        // Only the plotted axis changes in this copy; position and the other two values are handed
        // back to SetPoint as they were.
        float* field = axis_ == 0 ? &point.pI : axis_ == 1 ? &point.mw : &point.sm;
        *field = static_cast<float>(value);
        calibration_.SetPoint(point.x, point.y, point.intensity, point.pI, point.mw, point.sm);
        Refresh();
        editor_.ShowPoint(selection_);
    }
}
