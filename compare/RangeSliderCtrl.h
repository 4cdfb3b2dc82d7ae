#pragma once

#include "compare/RangeSliderScale.h"

#include <wx/pen.h>
#include <wx/window.h>

class RangeValueField;

// A slider with two handles that chooses [low, high] inside the fixed
// bounds [lower, upper], on a linear or logarithmic scale, 14 pixels high.
// After every setter lower <= low <= high <= upper (when lower <= upper).
//
// A handle follows the mouse while the left button is held; the change
// event, a wxEVT_SCROLL_THUMBTRACK command event with the owning panel's id,
// is queued only when the button is released, after a step and after a
// value field's Enter, so a dialog that applies the range on it does so once
// per gesture.
class RangeSliderCtrl : public wxWindow {
public:
    // A step count of -1 takes the client width minus 8 at the first paint
    // and keeps it afterwards.
    RangeSliderCtrl(wxWindow* parent, double lower, double upper, bool logarithmic, int steps);

    double GetLowValue() const { return low_; }
    double GetHighValue() const { return high_; }
    // Clamps (below high, then into the bounds) and stores; with
    // `updateText` also writes "%.4g" into the low field and repaints.
    void SetLowValue(double value, bool updateText);
    // Clamps (above low, then into the bounds) and stores; with `updateText`
    // also writes the high field and repaints.
    void SetHighValue(double value, bool updateText);

    // Step buttons 501 / 502 move the low handle one position down / up,
    // 504 / 505 the high handle; other ids move nothing. The change event
    // follows in every case.
    void Step(int buttonId);
    void SetFields(RangeValueField* lowField, RangeValueField* highField);
    // Queues the change event with the panel's id.
    void SendChange();

    const RangeSliderScale& Scale() const { return scale_; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void WriteField(RangeValueField* field, double value);
    // A step count of -1 becomes the client width minus 8, once.
    void FixSteps();

    RangeSliderScale scale_;
    double low_ = 0.0;
    double high_ = 0.0;
    RangeValueField* lowField_ = nullptr;
    RangeValueField* highField_ = nullptr;
    int pressPosition_ = 0;
    bool draggingLow_ = false;
    bool draggingHigh_ = false;
    bool defaultPenTaken_ = false;
    wxPen defaultPen_;
};
