/*
 * Asks for the login to a database and copies the entries between the caller's variables and the
 * fields. The constructor decides once whether there is a name field, and Run follows that choice
 * through the null state of its pointer. The check box passes keyboard focus on to the OK button,
 * which it reaches through a pointer to the dialog's own member.
 */
#include "app/DatabaseLoginDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// Takes the address of the button pointer, not the button, because the button may not exist yet.
// The pointer variable must outlive the check box.
RememberPasswordCheckBox::RememberPasswordCheckBox(wxWindow* parent, wxButton** focusTarget, const wxString& label)
    : wxCheckBox(parent, wxID_ANY, label), focusTarget_(focusTarget)
{
}

void RememberPasswordCheckBox::SetFocusFromKbd()
{
    // Looked up at each focus change; with no button to go to, the box takes the focus as usual.
    if (focusTarget_ != nullptr && *focusTarget_ != nullptr)
        (*focusTarget_)->SetFocus();
    else
        wxCheckBox::SetFocusFromKbd();
}

DatabaseLoginDialog::DatabaseLoginDialog(wxWindow* parent, bool withDatabaseName)
    : wxDialog(parent, wxID_ANY, "Connect to database", wxDefaultPosition, wxSize(200, 150),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY,
                                "Please enter your login information to connect\nto the database:"),
               0, wxLEFT | wxRIGHT | wxTOP, 10);
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    grid->AddGrowableCol(1);
    const auto addField = [&](const char* label, long style) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* field = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, style);
        grid->Add(field, 1, wxEXPAND);
        return field;
    };
    // Without the name, name_ stays null, which Run tests before each use of it.
    if (withDatabaseName)
        name_ = addField("Database name:", 0);
    login_ = addField("Login:", 0);
    password_ = addField("Password:", wxTE_PASSWORD);
    sizer->Add(grid, 0, wxEXPAND | wxALL, 10);
    // The box is created before OK so that it precedes it in the tab order; ok_ is still null here
    // and is filled in below.
    remember_ = new RememberPasswordCheckBox(this, &ok_, "Remember Password");
    sizer->Add(remember_, 0, wxLEFT | wxRIGHT | wxTOP | wxBOTTOM, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    ok_ = new wxButton(this, wxID_OK, "OK");
    ok_->SetDefault();
    buttons->Add(ok_, 0, wxRIGHT, 10);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    sizer->Add(buttons, 0, wxALIGN_CENTER | wxALL, 10);
    SetSizerAndFit(sizer);
}

int DatabaseLoginDialog::Run(std::string& name, std::string& login, std::string& password, bool& remember,
                             int /*databaseType*/)
{
    if (name_ != nullptr)
        name_->ChangeValue(wxString::FromUTF8(name));
    login_->ChangeValue(wxString::FromUTF8(login));
    password_->ChangeValue(wxString::FromUTF8(password));
    remember_->SetValue(remember);
    const int result = ShowModal();
    if (result == wxID_OK) {
        if (name_ != nullptr)
            name = name_->GetValue().utf8_string();
        login = login_->GetValue().utf8_string();
        password = password_->GetValue().utf8_string();
        remember = remember_->GetValue();
    } else {
        // Callers that need the earlier values after a cancel must pass copies, as
        // ConnectToDatabase does.
        name.clear();
        login.clear();
        password.clear();
        remember = false;
    }
    return result;
}
