/*
 * Lays out the slider with its two value fields and four step buttons, and passes their input on
 * to the slider. The slider owns the range, while the fields only show it or supply typed text.
 * Enter in a field parses and clamps the value, a step button moves a handle by one position, and
 * both end in the slider's change event.
 */
#include "compare/RangeSliderPanel.h"

#include "compare/RangeSliderCtrl.h"
#include "compare/RangeValueField.h"
#include "gui/WindowHelpers.h"

#include <wx/bmpbuttn.h>
#include <wx/sizer.h>

#include "resources/bitmaps/slider_left.xpm"
#include "resources/bitmaps/slider_right.xpm"

namespace {

wxBitmapButton* StepButton(wxWindow* parent, int id, const char* const* xpm)
{
    wxBitmap bitmap(xpm);
    SetGreyMask(bitmap);
    return new wxBitmapButton(parent, id, bitmap, wxDefaultPosition, wxSize(11, 14), wxBORDER_NONE,
                              wxDefaultValidator, "button");
}

}  // namespace

RangeSliderPanel::RangeSliderPanel(wxWindow* parent, wxWindowID id, double lower, double upper,
                                   const wxPoint& position, const wxSize& size, bool logarithmic, int steps)
    : wxPanel(parent, id, position, size, wxTAB_TRAVERSAL | wxNO_BORDER, "panel")
{
    slider_ = new RangeSliderCtrl(this, lower, upper, logarithmic, steps);
    lowField_ = new RangeValueField(this, kLowFieldId);
    highField_ = new RangeValueField(this, kHighFieldId);
    // The slider must know its fields before the setter calls below, or the initial values would
    // not appear in them.
    slider_->SetFields(lowField_, highField_);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(StepButton(this, kLowDownId, slider_left_xpm), 0, wxALIGN_CENTER_VERTICAL);
    row->Add(lowField_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 1);
    row->Add(StepButton(this, kLowUpId, slider_right_xpm), 0, wxALIGN_CENTER_VERTICAL);
    // Only the slider has a stretch factor, so it takes up all extra width.
    row->Add(slider_, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    row->Add(StepButton(this, kHighDownId, slider_left_xpm), 0, wxALIGN_CENTER_VERTICAL);
    row->Add(highField_, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 1);
    row->Add(StepButton(this, kHighUpId, slider_right_xpm), 0, wxALIGN_CENTER_VERTICAL);
    SetSizer(row);
    row->Fit(this);
    // Fit has just set the smallest size, so a requested height of 0 or less falls back to the
    // fitted height.
    SetSize(wxSize(size.x, size.y > 0 ? size.y : GetSize().y));
    Layout();

    // The slider already holds these bounds from its constructor; the calls are there to fill the
    // fields.
    slider_->SetLowValue(lower, true);
    slider_->SetHighValue(upper, true);

    Bind(wxEVT_TEXT_ENTER, &RangeSliderPanel::OnTextEnter, this, kLowFieldId);
    Bind(wxEVT_TEXT_ENTER, &RangeSliderPanel::OnTextEnter, this, kHighFieldId);
    // The id range 501 to 505 also covers 503, the high field, which is why OnStep filters out the
    // field ids.
    Bind(wxEVT_BUTTON, &RangeSliderPanel::OnStep, this, kLowDownId, kHighUpId);
}

bool RangeSliderPanel::SetForegroundColour(const wxColour& colour)
{
    if (slider_ != nullptr)
        slider_->SetForegroundColour(colour);
    return wxPanel::SetForegroundColour(colour);
}

bool RangeSliderPanel::SetBackgroundColour(const wxColour& colour)
{
    if (slider_ != nullptr)
        slider_->SetBackgroundColour(colour);
    return wxPanel::SetBackgroundColour(colour);
}

void RangeSliderPanel::OnTextEnter(wxCommandEvent& event)
{
    RangeValueField* field = event.GetId() == kLowFieldId ? lowField_ : highField_;
    double value = 0.0;
    // A text that is no number stays as typed and changes nothing.
    if (field->GetValue().ToCDouble(&value)) {
        // The setter rewrites the field, so a typed number outside the allowed range is replaced
        // by the clamped one.
        if (event.GetId() == kLowFieldId)
            slider_->SetLowValue(value, true);
        else
            slider_->SetHighValue(value, true);
    }
    // Sent even when the text did not parse. Leaving a field also arrives here, because
    // RangeValueField turns a lost focus into Enter.
    slider_->SendChange();
}

void RangeSliderPanel::OnStep(wxCommandEvent& event)
{
    if (event.GetId() == kLowFieldId || event.GetId() == kHighFieldId)
        return;
    slider_->Step(event.GetId());
}
