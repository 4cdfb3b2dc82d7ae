#include "compare/RangeValueField.h"

// GTK entries take about 20 pixels of padding: 35 pixels, the classic
// width, would show three digits of "%.4g".
constexpr int kFieldWidth = 58;

RangeValueField::RangeValueField(wxWindow* parent, wxWindowID id)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxSize(kFieldWidth, -1), wxTE_PROCESS_ENTER,
                 wxDefaultValidator, "text")
{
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
