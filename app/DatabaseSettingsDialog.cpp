/*
 * Lets the user pick the database engine and where its data is found, and stores the choice. A
 * radio box drives a page book whose own selector is hidden; Oracle and MySQL share the ODBC page.
 * Run loads the settings, remembers them as reference values, shows the dialog and writes the
 * result after OK. While the dialog is open, OnOk checks the entries against those references and
 * ends it only when they are acceptable. Chosen is the one place that turns the widgets into a
 * type, server and file path, and both OnOk and Run rely on it.
 */
#include "app/DatabaseSettingsDialog.h"

#include "app/DatabaseSetupRules.h"
#include "gui/MessageBox.h"
#include "core/base/ConfigStore.h"
#include "core/database/odbc/OdbcConnection.h"

#include <algorithm>
#include <filesystem>

#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/choicebk.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// These are values of the "DB type" setting, not radio rows: SQL Server is type 0 but row 1, and
// the file database is type 2 but row 0.
constexpr int kSqlServer = 0;
constexpr int kFileDatabase = 2;
constexpr const char* kNoDataSources = "No ODBC data sources are configured.";

// The chooser's list sized for its lines (up to a dozen rows, scrolled
// beyond), instead of the framework's small default.
void FitChoiceListToItems(wxSingleChoiceDialog& chooser)
{
    // The dialog offers no access to its list, so the list is searched for among the child
    // windows; the function returns after the first one found.
    for (wxWindow* child : chooser.GetChildren()) {
        auto* list = dynamic_cast<wxListBox*>(child);
        if (list == nullptr)
            continue;
        int width = 0;
        // The widest line decides the width, so that long data source descriptions are not cut
        // off.
        for (unsigned i = 0; i < list->GetCount(); ++i)
            width = std::max(width, list->GetTextExtent(list->GetString(i)).x);
        const int lineHeight = list->GetCharHeight() + list->FromDIP(8);
        // One entry still gets 3 rows, 5 entries get 5, and 20 get 12 and a scroll bar.
        const int rows = std::clamp(static_cast<int>(list->GetCount()), 3, 12);
        list->SetMinSize(wxSize(width + list->FromDIP(40), rows * lineHeight));
        // The new minimum size takes effect only when the dialog is fitted again, and the changed
        // size then calls for centring again.
        chooser.Fit();
        chooser.CentreOnParent();
        return;
    }
}

// SQL Server is reached through the unixODBC driver of this name (as the
// database layer reads it, with the same default).
constexpr const char* kDriverSetting = "DB Driver";
// Stands in for a missing setting, an empty setting and an empty field alike, so the three compare
// as equal in OnOk.
constexpr const char* kDefaultDriver = "FreeTDS";
constexpr const char* kDriverNotes = "The ODBC driver of the server as odbcinst.ini names it (FreeTDS by default).";

constexpr const char* kFileNotes =
    "A database file keeps its experiments in one file on this computer. Different\n"
    "projects can be saved into different database files, to keep the files small.\n"
    "A database file is not recommended for large projects or for use over a network.\n\n";
constexpr const char* kServerNotes =
    "A server on the local computer is entered as 'localhost'.\n\n"
    "The default instance name for SQL Server 2005 Express is 'SQLExpress'.\n\n"
    "Example of a fully qualified server name: labserver.example.org\\SQLExpress\n\n"
    "For more information refer to the Tessarune Database Guide.";
constexpr const char* kOdbcNotes =
    "To use this database type, you must first setup the ODBC Data Source Name in\n"
    "the ODBC configuration of this computer (odbc.ini).\n\n\n"
    "For more information refer to the Tessarune Database Guide.";

// Builds the layout common to the three pages: the notes on top and an empty titled box below. The
// box is returned through `group`, and the caller creates its controls as children of that box's
// static box. The page belongs to `parent`.
wxPanel* NotesPage(wxWindow* parent, const char* notes, const char* groupTitle, wxStaticBoxSizer*& group)
{
    auto* page = new wxPanel(parent);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* notesBox = new wxStaticBoxSizer(wxVERTICAL, page, "Notes");
    notesBox->Add(new wxStaticText(notesBox->GetStaticBox(), wxID_ANY, notes), 0, wxALL, 5);
    column->Add(notesBox, 0, wxEXPAND | wxALL, 5);
    auto* box = new wxStaticBoxSizer(wxHORIZONTAL, page, groupTitle);
    column->Add(box, 0, wxEXPAND | wxALL, 5);
    page->SetSizer(column);
    group = box;
    return page;
}

}  // namespace

DatabaseSettingsDialog::DatabaseSettingsDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Database Settings", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    // The order is fixed by ShowPageOf and Chosen, which work with the row numbers: 0 file, 1 SQL
    // Server, 2 Oracle, 3 MySQL.
    const wxString types[] = {"Database file (file based)", "Microsoft SQL Server", "Oracle",
                              "MySQL (Version 4.0 or above)"};
    serverType_ = new wxRadioBox(this, wxID_ANY, "Server Type", wxDefaultPosition, wxDefaultSize, 4, types, 1,
                                 wxRA_SPECIFY_COLS);
    pages_ = new wxChoicebook(this, wxID_ANY);
    // The radio box is the only selector; a second visible one could change the page without
    // changing the server type.
    pages_->GetChoiceCtrl()->SetSize(0, 0);
    pages_->GetChoiceCtrl()->Hide();

    // Reused for each page: NotesPage points it at the new page's box, so a page's controls must
    // be added before the next call.
    wxStaticBoxSizer* group = nullptr;
    wxPanel* filePage = NotesPage(pages_, kFileNotes, "Database File Path", group);
    filePath_ = new wxTextCtrl(group->GetStaticBox(), kFilePathId);
    filePath_->SetMinSize(wxSize(330, -1));
    group->Add(filePath_, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    group->Add(new wxButton(group->GetStaticBox(), kBrowseFileId, "Browse..."), 0, wxALL, 5);
    pages_->AddPage(filePage, "File");

    wxPanel* serverPage = NotesPage(pages_, kServerNotes, "Server and Database Instance Name", group);
    server_ = new wxTextCtrl(group->GetStaticBox(), kServerId);
    group->Add(server_, 1, wxALL, 5);
    // NotesPage makes only one box per page, so the driver gets its own, added to the page's
    // column by hand.
    auto* driverBox = new wxStaticBoxSizer(wxHORIZONTAL, serverPage, "DB Driver");
    driver_ = new wxTextCtrl(driverBox->GetStaticBox(), kDriverId);
    driver_->SetToolTip(kDriverNotes);
    driverBox->Add(driver_, 1, wxALL, 5);
    serverPage->GetSizer()->Add(driverBox, 0, wxEXPAND | wxALL, 5);
    pages_->AddPage(serverPage, "MS SQL");

    wxPanel* odbcPage = NotesPage(pages_, kOdbcNotes, "ODBC Data Source Name", group);
    dataSource_ = new wxTextCtrl(group->GetStaticBox(), kDataSourceId);
    group->Add(dataSource_, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    group->Add(new wxButton(group->GetStaticBox(), kBrowseDataSourcesId, "Browse available DSNs on this computer..."),
               0, wxALL, 5);
    pages_->AddPage(odbcPage, "ODBC");

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    buttons->Add(ok, 0, wxRIGHT, 10);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(serverType_, 0, wxEXPAND | wxALL, 5);
    sizer->Add(pages_, 1, wxEXPAND | wxALL, 5);
    sizer->Add(buttons, 0, wxALIGN_CENTER | wxALL, 10);
    SetSizerAndFit(sizer);

    serverType_->Bind(wxEVT_RADIOBOX, &DatabaseSettingsDialog::OnServerType, this);
    Bind(wxEVT_BUTTON, &DatabaseSettingsDialog::OnBrowseFile, this, kBrowseFileId);
    Bind(wxEVT_BUTTON, &DatabaseSettingsDialog::OnBrowseDataSources, this, kBrowseDataSourcesId);
    // Replaces the default handling of OK, so the dialog stays open until OnOk ends it itself.
    Bind(wxEVT_BUTTON, &DatabaseSettingsDialog::OnOk, this, wxID_OK);
}

// Rows 0 and 1 have pages of their own, while rows 2 and 3 both lead to page 2, the data source
// name.
void DatabaseSettingsDialog::ShowPageOf(int radioIndex)
{
    pages_->SetSelection(radioIndex == 0 ? 0 : (radioIndex == 1 ? 1 : 2));
}

int DatabaseSettingsDialog::Run()
{
    // Cleared on each run, so that an earlier agreement to restart is not reported again.
    restart_ = false;
    ConfigStore& config = GetConfigStore();
    const int type = static_cast<int>(config.ReadLong("DB type", kFileDatabase));
    const std::string server = config.ReadString("DB Server", "");
    const std::string filePath = config.ReadString("Access file path", "");
    std::string driver = config.ReadString(kDriverSetting, kDefaultDriver);
    // The default passed to ReadString covers a missing setting; this covers one that is stored
    // but empty.
    if (driver.empty())
        driver = kDefaultDriver;
    // The restart question compares with what is stored, so it is asked
    // only when the user changed something.
    referenceType_ = type;
    // Shaped like the output of Chosen, which fills only the field of the selected engine. With
    // the file type and "/a.db" stored, both give an empty server and "/a.db", so an untouched
    // dialog counts as unchanged even if a server is stored as well.
    referenceServer_ = type == kFileDatabase ? std::string() : server;
    referenceFilePath_ = type == kFileDatabase ? filePath : std::string();
    referenceDriver_ = driver;
    driver_->ChangeValue(wxString::FromUTF8(driver));

    filePath_->ChangeValue(wxString::FromUTF8(filePath));
    const int index = RadioIndexForDatabaseType(type);
    // Only the field belonging to the stored type receives the server setting, since a server name
    // and a data source name share that one setting.
    if (index == 1)
        server_->ChangeValue(wxString::FromUTF8(server));
    else if (index >= 2)
        dataSource_->ChangeValue(wxString::FromUTF8(server));
    serverType_->SetSelection(index);
    ShowPageOf(index);

    // OnOk has already checked the entries when this returns wxID_OK, so they are stored below
    // without further tests.
    const int result = ShowModal();
    if (result == wxID_OK) {
        int chosenType = kFileDatabase;
        std::string chosenServer;
        std::string chosenFile;
        Chosen(chosenType, chosenServer, chosenFile);
        config.WriteLong("DB type", chosenType);
        // The setting the chosen engine does not use is written back as it was read. Switching
        // from a server to a file and back later therefore finds the server name still stored.
        config.WriteString("DB Server", chosenType == kFileDatabase ? server : chosenServer);
        config.WriteString("Access file path", chosenType == kFileDatabase ? chosenFile : filePath);
        // A driver typed before switching to another engine is dropped.
        if (chosenType == kSqlServer)
            config.WriteString(kDriverSetting, ChosenDriver());
        // The values hold for this session; a settings file that cannot be
        // written keeps the earlier ones.
        static_cast<void>(config.Flush());
    }
    return result;
}

// Fills exactly one of `server` and `filePath` and empties the other, whatever the fields on the
// other pages contain.
void DatabaseSettingsDialog::Chosen(int& type, std::string& server, std::string& filePath) const
{
    const int index = serverType_->GetSelection();
    type = DatabaseTypeForRadioIndex(index);
    server.clear();
    filePath.clear();
    if (index == 0)
        filePath = filePath_->GetValue().utf8_string();
    else if (index == 1)
        server = server_->GetValue().utf8_string();
    else
        server = dataSource_->GetValue().utf8_string();
}

// Used for both the comparison in OnOk and the stored value, so added blanks alone do not count as
// a change.
std::string DatabaseSettingsDialog::ChosenDriver() const
{
    // Blanks around a name typed by hand would not match odbcinst.ini; an
    // empty field means the default driver.
    wxString driver = driver_->GetValue();
    driver.Trim(true).Trim(false);
    return driver.empty() ? std::string(kDefaultDriver) : driver.utf8_string();
}

void DatabaseSettingsDialog::OnServerType(wxCommandEvent&)
{
    ShowPageOf(serverType_->GetSelection());
}

void DatabaseSettingsDialog::OnBrowseFile(wxCommandEvent&)
{
    const std::filesystem::path current(filePath_->GetValue().utf8_string());
    // Starts in the folder of the current entry but always proposes the same file name. The choice
    // only fills the field; no file is created here.
    wxFileDialog chooser(this, "Please select a folder where the Tessarune database file will be stored",
                         wxString::FromUTF8(current.parent_path().string()), "tq_data.db",
                         "Database files (*.db)|*.db", wxFD_SAVE);
    if (chooser.ShowModal() != wxID_OK || chooser.GetPath().empty())
        return;
    filePath_->ChangeValue(chooser.GetPath());
}

void DatabaseSettingsDialog::OnBrowseDataSources(wxCommandEvent&)
{
    if (driverManager_ == nullptr)
        return;
    // The two lists run in parallel: `shown` has the text with the description, `names` the bare
    // name at the same index, and only the bare name goes into the field.
    wxArrayString shown;
    wxArrayString names;
    for (const odbc::DriverManager::DataSource& source : driverManager_->ListDataSources()) {
        shown.Add(wxString::FromUTF8(DataSourceDisplayText(source.name, source.description)));
        names.Add(wxString::FromUTF8(source.name));
    }
    // An empty list looked like a fault; its one line says why it is empty
    // and can be chosen without changing the field.
    if (names.empty())
        shown.Add(kNoDataSources);
    wxSingleChoiceDialog chooser(this, wxEmptyString, "Select Data Source...", shown, nullptr,
                                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER | wxOK | wxCANCEL | wxCENTRE);
    FitChoiceListToItems(chooser);
    // The test for empty names protects the index below: the placeholder line can be selected at 0
    // while `names` has no entry there.
    if (chooser.ShowModal() != wxID_OK || chooser.GetSelection() < 0 || names.empty())
        return;
    dataSource_->ChangeValue(names[static_cast<size_t>(chooser.GetSelection())]);
}

void DatabaseSettingsDialog::OnOk(wxCommandEvent&)
{
    int type = kFileDatabase;
    std::string server;
    std::string filePath;
    Chosen(type, server, filePath);
    // Types 1 and 3 are Oracle and MySQL, which are reached only through a data source name; the
    // dialog stays open until one is given.
    if ((type == 1 || type == 3) && server.empty()) {
        ShowMessageBox("No Data Source Name specified.", kProductName, wxOK | wxICON_ERROR, this);
        return;
    }
    // The driver counts only for SQL Server, matching Run, which stores it only for that type.
    const bool changed = type != referenceType_ || server != referenceServer_ || filePath != referenceFilePath_ ||
                         (type == kSqlServer && ChosenDriver() != referenceDriver_);
    if (changed && type == kSqlServer) {
        // Any answer but Yes goes back to the open dialog with the entries kept, nothing stored
        // and restart_ still false.
        if (ShowMessageBox("The application needs to be restarted since 'ODBC Data Source' entry\nhas been "
                           "changed.\n\nDo you want to continue?\n",
                           kProductName, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) != wxYES)
            return;
        restart_ = true;
    }
    // Hands control back to Run, which reads the fields once more and writes the settings.
    EndModal(wxID_OK);
}
