#pragma once

#include "compare/ColourPickerLayout.h"
#include "core/image/ColourSeparator.h"
#include "gui/widgets/DrawableView.h"
#include "gui/widgets/GradientTable.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/panel.h>

class ColourTarget;

// The colour picker ("Color settings"): a saturation/value field, a hue
// strip and a brightness strip. A pick in the field or the hue strip sends
// a colour to the target and resets the brightness strip to its middle; the
// brightness strip sends a factor (0..1, 0.5 unchanged). The target and the
// notify flag belong to the owner.
class ColourPickerPanel : public wxPanel, public DrawableView {
public:
    ColourPickerPanel(wxWindow* parent, const wxPoint& position, const wxSize& size);

    // Shows the colour without sending it: the field marker at its
    // saturation and value, the hue marker at its hue, the field based on
    // its pure hue.
    void SetColour(PackedColour colour);
    void SetTarget(ColourTarget* target) { target_ = target; }
    void SetNotify(bool notify) { notify_ = notify; }
    // The brightness marker back to the strip's middle (width / 2 - 1).
    void ResetBrightness();

    const ColourPickerLayout& Layout() const { return layout_; }
    int FieldMarkerColumn() const { return markerColumn_; }
    int FieldMarkerRow() const { return markerRow_; }
    double HueMarker() const { return hueMarker_; }
    double BrightnessMarker() const { return brightnessMarker_; }
    wxColour Current() const { return current_; }

    // DrawableView
    void MoveView(const wxPoint& position) override { Move(position); }
    wxPoint ViewPosition() const override { return GetPosition(); }
    wxString ViewTitle() const override { return "Color settings"; }
    wxSize ViewSize() const override { return GetSize(); }
    void HideView(bool hide) override { Show(!hide); }
    bool DrawView(wxDC&, const wxPoint&) override { return false; }

private:
    enum class Drag { None, Field, Hue, Brightness };

    void LayOut(const wxSize& size, bool rescale);
    void SendColour(bool notify);
    void SendBrightness(bool notify);
    void Paint(wxDC& dc);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouse(wxMouseEvent& event);

    ColourPickerLayout layout_;
    GradientTable field_;
    wxColour current_;
    ColourTarget* target_ = nullptr;
    bool notify_ = false;
    int markerColumn_ = -1;
    int markerRow_ = -1;
    double hueMarker_ = 0.0;
    double brightnessMarker_ = 0.0;
    wxBitmap offscreen_;
    // Which area a drag started in; process-wide, as only one mouse drags.
    static Drag drag_;
};
