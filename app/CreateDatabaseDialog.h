#pragma once

#include <string>

#include <wx/dialog.h>

class wxCheckBox;
class wxRadioBox;
class wxTextCtrl;

// "Create Database and Login" ("Create Database Schema" for Oracle and
// MySQL): what the database layer needs to create a database, its tables and
// a user login, or to write the statements into a script instead.
class CreateDatabaseDialog : public wxDialog {
public:
    static constexpr int kBrowseId = 6000;
    static constexpr int kCreateDatabaseId = 6001;
    static constexpr int kCreateLoginId = 6002;
    static constexpr int kCreateTablesId = 6003;
    static constexpr int kFilePathLabelId = 6005;
    static constexpr int kSaveScriptId = 6008;
    static constexpr int kUserLoginLabelId = 6009;
    static constexpr int kUserPasswordLabelId = 6010;
    static constexpr int kConfirmationLabelId = 6011;

    // What the dialog exchanges with its caller.
    struct Values {
        std::string databaseName;
        std::string adminLogin;
        std::string adminPassword;
        std::string userLogin;
        std::string userPassword;
        std::string filePath;        // out
        std::string scriptFileName;  // out; empty: execute
        bool createDatabase = false; // out
        bool createTables = false;   // out
        bool createLogin = false;    // out
        int serverVersion = 0;       // out: 0 SQL Server 2000, 1 SQL Server 2005
    };

    CreateDatabaseDialog(wxWindow* parent, int databaseType);

    // Shows the values with the three boxes checked, runs modally and copies
    // the entries out on OK; any other result empties every value.
    int Run(Values& values);

    wxTextCtrl* AdminLoginField() const { return adminLogin_; }
    wxTextCtrl* UserLoginField() const { return userLogin_; }
    wxTextCtrl* UserPasswordField() const { return userPassword_; }
    wxTextCtrl* ConfirmationField() const { return confirmation_; }
    wxTextCtrl* NameField() const { return name_; }
    wxTextCtrl* FilePathField() const { return filePath_; }

private:
    void OnExecute(wxCommandEvent& event);
    void OnSaveScript(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);
    void OnCheckBox(wxCommandEvent& event);
    // Checks the entries; shows the problems or ends the dialog with OK.
    bool CheckAndEnd(bool executing);
    void EnableGoverned();

    int type_;
    std::string scriptFileName_;
    wxRadioBox* version_ = nullptr;
    wxTextCtrl* adminLogin_ = nullptr;
    wxTextCtrl* adminPassword_ = nullptr;
    wxTextCtrl* name_ = nullptr;
    wxTextCtrl* filePath_ = nullptr;
    wxTextCtrl* userLogin_ = nullptr;
    wxTextCtrl* userPassword_ = nullptr;
    wxTextCtrl* confirmation_ = nullptr;
    wxCheckBox* createDatabase_ = nullptr;
    wxCheckBox* createTables_ = nullptr;
    wxCheckBox* createLogin_ = nullptr;
};
