#pragma once

#include <string>

#include <wx/dialog.h>

class wxTextCtrl;

// Asks for one text value in a multi-line field framed by `message`; OK and
// Cancel. Made by AskTextValue, which the experiment workspace uses to edit
// single attribute values.
class TextValueDialog : public wxDialog {
public:
    TextValueDialog(wxWindow* parent, const std::string& title, const std::string& message,
                    const std::string& value);

    wxTextCtrl* Field() const { return field_; }

private:
    wxTextCtrl* field_ = nullptr;
};

// Shows a TextValueDialog centred on `parent`; the entered text after OK,
// `value` unchanged otherwise.
std::string AskTextValue(wxWindow* parent, const std::string& title, const std::string& message,
                         const std::string& value);
