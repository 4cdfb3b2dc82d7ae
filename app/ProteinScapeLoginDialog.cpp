/*
 * Lets the user edit four stored connection values and saves them again. SetProteinScapeLogin
 * reads them from the ConfigStore, deciphers the password and passes local copies to Run, which
 * fills the controls, waits for the modal result and changes the copies accordingly. The settings
 * are written only after OK, with the password enciphered again on the way.
 */
#include "app/ProteinScapeLoginDialog.h"

#include "core/base/ConfigStore.h"
#include "core/helpers/StoredPassword.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Reading and writing share these keys; a changed text would no longer find values saved under the
// old one.
constexpr const char* kDatabase = "ProteinScape DB";
constexpr const char* kLogin = "ProteinScape LG";
constexpr const char* kPassword = "ProteinScape PW";
constexpr const char* kAutomatic = "ProteinScape auto";

// Deciphering and enciphering both take their key from here, so a password written by the dialog
// can be read back while the key setting stays the same.
std::string PasswordKey(const ConfigStore& config)
{
    return StoredPasswordKeyOrDefault(config.ReadString(std::string(kStoredPasswordKeySetting), ""));
}

}  // namespace

ProteinScapeLoginDialog::ProteinScapeLoginDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "ProteinScape Login Information", wxDefaultPosition, wxSize(200, 150),
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY,
                                "Please enter your login information to connect\nto the Bruker ProteinScape "
                                "database:"),
               0, wxLEFT | wxRIGHT | wxTOP, 10);
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    // Only the second column, the text fields, takes up extra width; the labels keep theirs.
    grid->AddGrowableCol(1);
    // Each call appends one label and one field, so the order of the calls gives the rows from top
    // to bottom and the tab order.
    const auto addField = [&](const char* label, long style) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* field = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, style);
        grid->Add(field, 1, wxEXPAND);
        return field;
    };
    database_ = addField("Database:", 0);
    login_ = addField("Login:", 0);
    password_ = addField("Password:", wxTE_PASSWORD);
    sizer->Add(grid, 0, wxEXPAND | wxALL, 10);
    sizer->AddSpacer(10);
    automatic_ = new wxCheckBox(this, wxID_ANY, "Automatically connect from Imagetool");
    sizer->Add(automatic_, 0, wxLEFT | wxRIGHT, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // The standard ids wxID_OK and wxID_CANCEL let wxDialog end the modal loop without handlers of
    // its own; Run compares against the same id.
    auto* set = new wxButton(this, wxID_OK, "Set");
    set->SetDefault();
    buttons->Add(set, 0, wxRIGHT, 10);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
    sizer->Add(buttons, 0, wxALIGN_CENTER | wxALL, 10);
    // Comes after every control is added, since the fitted size replaces the 200 x 150 given to
    // the base class.
    SetSizerAndFit(sizer);
}

int ProteinScapeLoginDialog::Run(std::string& database, std::string& login, std::string& password, bool& automatic)
{
    // ChangeValue, unlike SetValue, sends no text event while the fields are filled.
    database_->ChangeValue(wxString::FromUTF8(database));
    login_->ChangeValue(wxString::FromUTF8(login));
    password_->ChangeValue(wxString::FromUTF8(password));
    automatic_->SetValue(automatic);
    const int result = ShowModal();
    if (result == wxID_OK) {
        database = database_->GetValue().utf8_string();
        login = login_->GetValue().utf8_string();
        password = password_->GetValue().utf8_string();
        automatic = automatic_->GetValue();
    } else {
        database.clear();
        login.clear();
        password.clear();
        automatic = false;
    }
    return result;
}

void SetProteinScapeLogin(wxWindow* parent, ConfigStore& config)
{
    std::string database = config.ReadString(kDatabase, "");
    std::string login = config.ReadString(kLogin, "");
    std::string password = DecryptStoredPassword(config.ReadString(kPassword, ""), PasswordKey(config));
    bool automatic = config.ReadBool(kAutomatic, false);
    ProteinScapeLoginDialog dialog(parent);
    // Run has emptied the copies by now, so going on would overwrite the saved login with blanks.
    if (dialog.Run(database, login, password, automatic) != wxID_OK)
        return;
    config.WriteString(kDatabase, database);
    config.WriteString(kLogin, login);
    config.WriteString(kPassword, EncryptStoredPassword(password, PasswordKey(config)));
    config.WriteBool(kAutomatic, automatic);
    // The values hold for this session; a settings file that cannot be
    // written keeps the earlier ones.
    static_cast<void>(config.Flush());
}
