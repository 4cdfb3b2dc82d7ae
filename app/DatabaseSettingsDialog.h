#pragma once

#include <string>

#include <wx/dialog.h>

namespace odbc {
class DriverManager;
}
class wxChoicebook;
class wxRadioBox;
class wxTextCtrl;

// "Database Settings": which engine the program uses and where its data
// lives (the database file, the SQL Server name, or an ODBC data source
// name, and for SQL Server the unixODBC driver that reaches it). Reads and
// writes "DB type", "DB Server", "DB Driver" and "Access file path" itself; the caller reopens the database after OK and ends the program when
// the restart flag is set.
class DatabaseSettingsDialog : public wxDialog {
public:
    static constexpr int kFilePathId = 6001;
    static constexpr int kBrowseFileId = 6002;
    static constexpr int kServerId = 6003;
    static constexpr int kDataSourceId = 6004;
    static constexpr int kBrowseDataSourcesId = 6005;
    static constexpr int kDriverId = 6006;

    explicit DatabaseSettingsDialog(wxWindow* parent);

    // Where the data-source chooser lists the computer's data sources.
    void SetDriverManager(odbc::DriverManager* manager) { driverManager_ = manager; }

    // Shows the stored settings, runs modally and stores them on OK.
    int Run();
    // Set by the last run when the user agreed to restart the program.
    bool RestartRequested() const { return restart_; }

    wxRadioBox* ServerType() const { return serverType_; }
    wxChoicebook* Pages() const { return pages_; }
    wxTextCtrl* FilePathField() const { return filePath_; }
    wxTextCtrl* ServerField() const { return server_; }
    wxTextCtrl* DataSourceField() const { return dataSource_; }
    wxTextCtrl* DriverField() const { return driver_; }

private:
    void OnServerType(wxCommandEvent& event);
    void OnBrowseFile(wxCommandEvent& event);
    void OnBrowseDataSources(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    void ShowPageOf(int radioIndex);
    // The chosen type and, from its page, the server or the file path (the
    // other one empty).
    void Chosen(int& type, std::string& server, std::string& filePath) const;
    // The SQL Server driver name of the field: trimmed, the default when empty.
    std::string ChosenDriver() const;

    wxRadioBox* serverType_ = nullptr;
    wxChoicebook* pages_ = nullptr;
    wxTextCtrl* filePath_ = nullptr;
    wxTextCtrl* server_ = nullptr;
    wxTextCtrl* dataSource_ = nullptr;
    wxTextCtrl* driver_ = nullptr;
    odbc::DriverManager* driverManager_ = nullptr;
    int referenceType_ = 2;
    std::string referenceServer_;
    std::string referenceFilePath_;
    std::string referenceDriver_;
    bool restart_ = false;
};
