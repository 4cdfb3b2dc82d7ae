#include "compare/RangeValueField.h"

RangeValueField::RangeValueField(wxWindow* parent, wxWindowID id)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER,
                 wxDefaultValidator, "text")
{
    // Wide enough for a "%.4g" value with a sign ("-0.6008") in the theme's
    // font and entry padding; a fixed pixel width cut the last digit.
    SetInitialSize(GetSizeFromTextSize(GetTextExtent("-0.00000").x));
    Bind(wxEVT_KILL_FOCUS, &RangeValueField::OnKillFocus, this);
}

void RangeValueField::OnKillFocus(wxFocusEvent& event)
{
    wxCommandEvent enter(wxEVT_TEXT_ENTER, GetId());
    enter.SetEventObject(this);
    enter.SetString(GetValue());
    ProcessWindowEvent(enter);
    event.Skip();
}
