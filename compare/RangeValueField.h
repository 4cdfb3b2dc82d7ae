#pragma once

#include <wx/textctrl.h>

// A value field of a range slider: losing the focus acts
// as pressing Enter, so a value typed and left still applies.
class RangeValueField : public wxTextCtrl {
public:
    RangeValueField(wxWindow* parent, wxWindowID id);

private:
    void OnKillFocus(wxFocusEvent& event);
};
