/*
 * Shows a modal dialog that gathers what is needed to create a database or schema, either to run
 * at once or to write to a script file. The constructor builds the controls once for the given
 * database type, and Run fills them, shows the dialog and copies the entries back. Both closing
 * buttons go through CheckAndEnd, which keeps the dialog open while the entries have problems. The
 * caller tells the two outcomes apart by scriptFileName: empty after Execute Script, a path after
 * Save Script. The dialog itself creates no database and writes no script.
 */
#include "app/CreateDatabaseDialog.h"

#include "app/DatabaseSetupRules.h"
#include "gui/MessageBox.h"

#include <filesystem>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// The one type that gets the server version choice and shows the database and user login sections.
constexpr int kSqlServer = 0;

// Strings leave the controls as UTF-8, matching the FromUTF8 calls that fill them.
std::string Text(const wxTextCtrl* field)
{
    return field->GetValue().utf8_string();
}

}  // namespace

// Controls for the database and user sections are made for every type, so the other methods may
// use them without null checks; only version_ depends on the type. The 200 by 150 size is
// provisional, since SetSizerAndFit at the end replaces it.
CreateDatabaseDialog::CreateDatabaseDialog(wxWindow* parent, int databaseType)
    : wxDialog(parent, wxID_ANY, databaseType == 1 || databaseType == 3 ? "Create Database Schema"
                                                                         : "Create Database and Login",
               wxDefaultPosition, wxSize(200, 150), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      type_(databaseType)
{
    const bool sqlServer = type_ == kSqlServer;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    if (sqlServer) {
        const wxString versions[] = {"Microsoft SQL Server 2000", "Microsoft SQL Server 2005"};
        version_ = new wxRadioBox(this, wxID_ANY, "Server Version", wxDefaultPosition, wxDefaultSize, 2, versions, 1,
                                  wxRA_SPECIFY_COLS);
        // The selection index is what Run returns as serverVersion: 0 for the 2000 entry, 1 for
        // 2005, which is preselected.
        version_->SetSelection(1);
        sizer->Add(version_, 0, wxEXPAND | wxALL, 5);
    }

    auto* admin = new wxStaticBoxSizer(wxVERTICAL, this, sqlServer ? "Database Server Administrator" : "Connect As");
    wxWindow* adminBox = admin->GetStaticBox();
    auto* adminGrid = new wxFlexGridSizer(2, 5, 5);
    adminGrid->AddGrowableCol(1);
    adminGrid->Add(new wxStaticText(adminBox, wxID_ANY, "Login:"), 0, wxALIGN_CENTER_VERTICAL);
    adminLogin_ = new wxTextCtrl(adminBox, wxID_ANY);
    adminGrid->Add(adminLogin_, 1, wxEXPAND);
    adminGrid->Add(new wxStaticText(adminBox, wxID_ANY, "Password:"), 0, wxALIGN_CENTER_VERTICAL);
    adminPassword_ = new wxTextCtrl(adminBox, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    adminGrid->Add(adminPassword_, 1, wxEXPAND);
    admin->Add(adminGrid, 0, wxEXPAND | wxALL, 5);
    sizer->Add(admin, 0, wxEXPAND | wxALL, 5);

    auto* database = new wxStaticBoxSizer(wxVERTICAL, this, "Database");
    wxWindow* databaseBox = database->GetStaticBox();
    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    auto* nameLabel = new wxStaticText(databaseBox, wxID_ANY, "Database name:");
    name_ = new wxTextCtrl(databaseBox, wxID_ANY);
    nameRow->Add(nameLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    nameRow->Add(name_, 1, wxEXPAND);
    database->Add(nameRow, 0, wxEXPAND | wxALL, 5);
    createDatabase_ = new wxCheckBox(databaseBox, kCreateDatabaseId, "Create database");
    database->Add(createDatabase_, 0, wxALL, 5);
    auto* pathRow = new wxBoxSizer(wxHORIZONTAL);
    auto* pathLabel = new wxStaticText(databaseBox, kFilePathLabelId, "Database File Path:");
    filePath_ = new wxTextCtrl(databaseBox, wxID_ANY, wxEmptyString, wxDefaultPosition,
                               wxSize(200, name_->GetBestSize().y));
    pathRow->Add(pathLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    pathRow->Add(filePath_, 1, wxEXPAND | wxRIGHT, 5);
    pathRow->Add(new wxButton(databaseBox, kBrowseId, "Browse..."));
    database->Add(pathRow, 0, wxEXPAND | wxALL, 5);
    // Gives the shorter name label the width of the path label, so that the two text fields below
    // each other start at the same column.
    nameLabel->SetMinSize(pathLabel->GetBestSize());
    createTables_ = new wxCheckBox(databaseBox, kCreateTablesId, "Create tables");
    database->Add(createTables_, 0, wxALL, 5);
    sizer->Add(database, 0, wxEXPAND | wxALL, 5);

    auto* user = new wxStaticBoxSizer(wxVERTICAL, this, "User Login");
    wxWindow* userBox = user->GetStaticBox();
    auto* userGrid = new wxFlexGridSizer(2, 5, 5);
    userGrid->AddGrowableCol(1);
    createLogin_ = new wxCheckBox(userBox, kCreateLoginId, "Create login");
    userGrid->Add(createLogin_);
    // Fills the second column beside the check box. Without it the "Login:" label would land there
    // and every following label and field would be shifted by one cell.
    userGrid->AddSpacer(0);
    // Adds one grid row, label then field, and returns the field. The label gets its own id
    // because EnableGoverned looks it up by that id to grey it together with the field.
    const auto addUserField = [&](int labelId, const char* label, long style) {
        userGrid->Add(new wxStaticText(userBox, labelId, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* field = new wxTextCtrl(userBox, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, style);
        userGrid->Add(field, 1, wxEXPAND);
        return field;
    };
    userLogin_ = addUserField(kUserLoginLabelId, "Login:", 0);
    userPassword_ = addUserField(kUserPasswordLabelId, "Password:", wxTE_PASSWORD);
    confirmation_ = addUserField(kConfirmationLabelId, "Password Confirmation:", wxTE_PASSWORD);
    user->Add(userGrid, 0, wxEXPAND | wxALL, 5);
    sizer->Add(user, 0, wxEXPAND | wxALL, 5);
    // Hidden before the sizer is fitted, so the dialog shrinks to the remaining sections. The
    // hidden controls still hold values that Run and CheckAndEnd read.
    if (!sqlServer) {
        sizer->Hide(database, true);
        sizer->Hide(user, true);
    }

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kSaveScriptId, "Save Script..."), 0, wxALL, 10);
    buttons->Add(new wxButton(this, wxID_OK, "Execute Script"), 0, wxALL, 10);
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    // Enter therefore cancels by default instead of executing the script.
    cancel->SetDefault();
    buttons->Add(cancel, 0, wxALL, 10);
    sizer->Add(buttons, 0, wxALIGN_CENTER);
    SetSizerAndFit(sizer);
    CentreOnScreen();

    Bind(wxEVT_BUTTON, &CreateDatabaseDialog::OnExecute, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CreateDatabaseDialog::OnSaveScript, this, kSaveScriptId);
    Bind(wxEVT_BUTTON, &CreateDatabaseDialog::OnBrowse, this, kBrowseId);
    for (const int id : {kCreateDatabaseId, kCreateLoginId, kCreateTablesId})
        Bind(wxEVT_CHECKBOX, &CreateDatabaseDialog::OnCheckBox, this, id);
}

// Takes only the database name, logins and passwords from values; the three check boxes start
// ticked whatever values holds. On any result but wxID_OK, values is reset to its defaults, so the
// caller's own input, passwords included, is gone as well.
int CreateDatabaseDialog::Run(Values& values)
{
    name_->ChangeValue(wxString::FromUTF8(values.databaseName));
    adminLogin_->ChangeValue(wxString::FromUTF8(values.adminLogin));
    adminPassword_->ChangeValue(wxString::FromUTF8(values.adminPassword));
    userLogin_->ChangeValue(wxString::FromUTF8(values.userLogin));
    userPassword_->ChangeValue(wxString::FromUTF8(values.userPassword));
    // Seeded with the same password, so a preset one matches its confirmation without retyping.
    confirmation_->ChangeValue(wxString::FromUTF8(values.userPassword));
    createDatabase_->SetValue(true);
    createTables_->SetValue(true);
    createLogin_->SetValue(true);
    // Setting a check box from code sends no event, so OnCheckBox does not run and the dependent
    // fields must be brought in line here.
    EnableGoverned();
    const int result = ShowModal();
    if (result != wxID_OK) {
        values = Values{};
        return result;
    }
    values.databaseName = Text(name_);
    values.adminLogin = Text(adminLogin_);
    values.adminPassword = Text(adminPassword_);
    values.userLogin = Text(userLogin_);
    values.userPassword = Text(userPassword_);
    values.filePath = Text(filePath_);
    values.scriptFileName = scriptFileName_;
    values.createDatabase = createDatabase_->GetValue();
    values.createTables = createTables_->GetValue();
    values.createLogin = createLogin_->GetValue();
    // The radio box exists only for type 0; for other types serverVersion keeps what the caller
    // passed in.
    if (version_ != nullptr)
        values.serverVersion = version_->GetSelection();
    return result;
}

// Collects the entries and shows the problems found, if any, in one message. It does not close the
// dialog itself: true means the caller may do so. The executing flag lets the rules distinguish
// running the script from saving it.
bool CreateDatabaseDialog::CheckAndEnd(bool executing)
{
    CreateDatabaseEntries entries;
    entries.type = type_;
    entries.executing = executing;
    entries.adminLogin = Text(adminLogin_);
    entries.createDatabase = createDatabase_->GetValue();
    entries.createTables = createTables_->GetValue();
    entries.createLogin = createLogin_->GetValue();
    entries.databaseName = Text(name_);
    entries.filePath = Text(filePath_);
    entries.userLogin = Text(userLogin_);
    entries.userPassword = Text(userPassword_);
    entries.confirmation = Text(confirmation_);
    const std::string problems = CreateDatabaseProblems(entries);
    if (!problems.empty()) {
        ShowMessageBox(wxString::FromUTF8(problems), kProductName, wxOK | wxICON_ERROR, this);
        return false;
    }
    return true;
}

void CreateDatabaseDialog::OnExecute(wxCommandEvent&)
{
    if (CheckAndEnd(true)) {
        // An empty name marks the result as "execute".
        scriptFileName_.clear();
        EndModal(wxID_OK);
    }
}

void CreateDatabaseDialog::OnSaveScript(wxCommandEvent&)
{
    if (!CheckAndEnd(false))
        return;
    wxFileDialog chooser(this, "Please enter a create script file name...", wxEmptyString, "create_tqdb.sql",
                         "SQL Script (*.sql)|*.sql", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    // Backing out of the file chooser ends the whole dialog as cancelled, not just the chooser, so
    // Run returns default values.
    if (chooser.ShowModal() != wxID_OK || chooser.GetPath().empty()) {
        scriptFileName_.clear();
        EndModal(wxID_CANCEL);
        return;
    }
    scriptFileName_ = chooser.GetPath().utf8_string();
    EndModal(wxID_OK);
}

void CreateDatabaseDialog::OnBrowse(wxCommandEvent&)
{
    const std::filesystem::path current(Text(filePath_));
    // With an empty name field the proposal is "tqdb_dat.mdf"; with "lab" it is "lab_dat.mdf". The
    // chooser opens in the folder of the path already entered.
    const std::string name = Text(name_).empty() ? std::string("tqdb") : Text(name_);
    wxFileDialog chooser(this, "Please select a folder where the Tessarune database will be created",
                         wxString::FromUTF8(current.parent_path().string()), wxString::FromUTF8(name + "_dat.mdf"),
                         "MDF files (*.mdf)|*.mdf", wxFD_SAVE);
    if (chooser.ShowModal() != wxID_OK || chooser.GetPath().empty())
        return;
    std::error_code ec;
    // An existing file is refused outright, which is why the chooser has no overwrite prompt. The
    // error_code overload returns false on failure instead of throwing out of the event handler.
    if (std::filesystem::exists(std::filesystem::path(chooser.GetPath().utf8_string()), ec)) {
        ShowMessageBox("The database file already exists! Please choose another name!", kProductName,
                       wxOK | wxICON_WARNING, this);
        return;
    }
    filePath_->ChangeValue(chooser.GetPath());
    filePath_->SetInsertionPointEnd();
}

// Greys the path row and the login rows according to their check boxes. Disabled fields keep their
// text, and CheckAndEnd and Run still read it. "Create tables" governs no other control.
void CreateDatabaseDialog::EnableGoverned()
{
    const bool database = createDatabase_->GetValue();
    filePath_->Enable(database);
    FindWindow(kFilePathLabelId)->Enable(database);
    FindWindow(kBrowseId)->Enable(database);
    const bool login = createLogin_->GetValue();
    for (wxWindow* field : {static_cast<wxWindow*>(userLogin_), static_cast<wxWindow*>(userPassword_),
                            static_cast<wxWindow*>(confirmation_)})
        field->Enable(login);
    for (const int id : {kUserLoginLabelId, kUserPasswordLabelId, kConfirmationLabelId})
        FindWindow(id)->Enable(login);
}

void CreateDatabaseDialog::OnCheckBox(wxCommandEvent& event)
{
    EnableGoverned();
    event.Skip();
}
