#pragma once

#include <string>

#include <wx/checkbox.h>
#include <wx/dialog.h>

class wxButton;
class wxTextCtrl;

// A check box that hands the keyboard focus on to a button: tabbing onto
// "Remember Password" moves on to OK, so that Enter after the password still
// connects.
class RememberPasswordCheckBox : public wxCheckBox {
public:
    RememberPasswordCheckBox(wxWindow* parent, wxButton** focusTarget, const wxString& label);
    void SetFocusFromKbd() override;

private:
    wxButton** focusTarget_;
};

// "Connect to database": database name (when the engine takes one), login,
// masked password and "Remember Password".
class DatabaseLoginDialog : public wxDialog {
public:
    DatabaseLoginDialog(wxWindow* parent, bool withDatabaseName);

    // Shows the values, runs the dialog modally and returns its result. On OK
    // the fields are copied back (the name only when it was shown); any other
    // result empties name, login and password and clears the flag.
    int Run(std::string& name, std::string& login, std::string& password, bool& remember, int databaseType);

    wxTextCtrl* NameField() const { return name_; }
    wxTextCtrl* LoginField() const { return login_; }
    wxTextCtrl* PasswordField() const { return password_; }
    wxCheckBox* RememberBox() const { return remember_; }

private:
    wxTextCtrl* name_ = nullptr;
    wxTextCtrl* login_ = nullptr;
    wxTextCtrl* password_ = nullptr;
    RememberPasswordCheckBox* remember_ = nullptr;
    wxButton* ok_ = nullptr;
};
