#pragma once

#include <string>

#include <wx/dialog.h>

class ConfigStore;
class wxCheckBox;
class wxTextCtrl;

// "ProteinScape Login Information": the database, login and password with
// which the ProteinScape exports connect, and whether the image tool connects
// by itself. The command that shows it stays disabled while no ProteinScape
// client is installed (ShellHooks::proteinScapeAvailable).
class ProteinScapeLoginDialog : public wxDialog {
public:
    explicit ProteinScapeLoginDialog(wxWindow* parent);

    // Shows the values and runs the dialog modally; on OK the fields are
    // copied back, on any other result the texts are emptied and the flag
    // cleared. Returns the modal result.
    int Run(std::string& database, std::string& login, std::string& password, bool& automatic);

    wxTextCtrl* DatabaseField() const { return database_; }
    wxTextCtrl* LoginField() const { return login_; }
    wxTextCtrl* PasswordField() const { return password_; }
    wxCheckBox* AutomaticBox() const { return automatic_; }

private:
    wxTextCtrl* database_ = nullptr;
    wxTextCtrl* login_ = nullptr;
    wxTextCtrl* password_ = nullptr;
    wxCheckBox* automatic_ = nullptr;
};

// "Set Bruker ProteinScape Login...": reads "ProteinScape DB", "ProteinScape
// LG", "ProteinScape PW" (enciphered) and "ProteinScape auto", runs the
// dialog and writes all four after OK, nothing after Cancel. A password
// stored in plain form by an earlier installation deciphers to nothing and is
// entered again.
void SetProteinScapeLogin(wxWindow* parent, ConfigStore& config);
