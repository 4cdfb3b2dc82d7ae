#pragma once

#include "viewer/CalibrationEditing.h"

#include <wx/panel.h>

class CalibrationEditorDialog;
class Calibration;

// CalibrationPlot: the function of one calibration axis (0 pI, 1 MW, 2
// mass) over its extent, with the points that have a value on it as red
// crosses and the selected point in a green square. A press picks the
// nearest point (within 1000 pixels) and centres the gel views on it; a
// drag moves its value (kept within 0..9999.9). While a point is dragged or
// the axis is fixed, the scales stay as they were, so the plot does not
// move under the pointer.
class CalibrationPlot : public wxPanel {
public:
    CalibrationPlot(CalibrationEditorDialog& editor, Calibration& calibration);

    void SetAxis(int axis) { axis_ = axis; }
    int GetAxis() const { return axis_; }
    void SetAxisFixed(bool fixed) { axisFixed_ = fixed; }
    bool IsAxisFixed() const { return axisFixed_; }
    void SetSelection(int index) { selection_ = index; }
    int GetSelection() const { return selection_; }
    // The scales of the last paint.
    const calibration_editing::PlotScale& GetScale() const { return scale_; }

    // Draws the plot onto a device context of w x h (as a paint does).
    void Draw(wxDC& dc, int w, int h);

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);

    CalibrationEditorDialog& editor_;
    bool axisFixed_ = false;
    Calibration& calibration_;
    int axis_ = 0;
    calibration_editing::PlotScale scale_;
    int selection_ = -1;
};
