/*
 * Runs the main window's database commands and keeps the login settings that go with them. A
 * command reads the stored login from the ConfigStore, lets a dialog edit a copy, hands the result
 * to the DatabaseManager obtained from Core, and writes settings back only once the database layer
 * has succeeded. The stored "DB type" steers the flow: it decides whether a database name is asked
 * for and whether creating a database means a server dialog or a file chooser. Passwords pass
 * through one key function in both directions, so they are plain text only in memory.
 */
#include "app/DatabaseCommands.h"

#include "app/CreateDatabaseDialog.h"
#include "app/DatabaseLoginDialog.h"
#include "app/DatabaseSettingsDialog.h"
#include "gui/MessageBox.h"
#include "gui/StatusDialogScope.h"
#include "core/base/ConfigStore.h"
#include "core/experiment/Core.h"
#include "core/database/DatabaseManager.h"
#include "core/helpers/StoredPassword.h"
#include "core/database/odbc/OdbcConnection.h"

#include <filesystem>
#include <system_error>

#include <wx/filedlg.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

namespace {

constexpr const char* kName = "DB name";
constexpr const char* kLogin = "DB login";
constexpr const char* kPassword = "DB password";
constexpr const char* kRemember = "DB remember password";
// Only read here; the database settings dialog writes it.
constexpr const char* kType = "DB type";

// CreateDatabase treats a type other than these three as the file engine, which includes the
// default 2 of ReadStoredLogin.
constexpr int kSqlServer = 0;
constexpr int kOracle = 1;
constexpr int kMySql = 3;
constexpr const char* kFilePath = "Access file path";
constexpr const char* kFileExists = "The database file already exists! Please choose another name!";

// Reading and writing the password both take the key from here; with two different keys a stored
// password could not be read back.
std::string PasswordKey(const ConfigStore& config)
{
    return StoredPasswordKeyOrDefault(config.ReadString(std::string(kStoredPasswordKeySetting), ""));
}

void WriteIfDifferent(ConfigStore& config, const char* key, const std::string& value)
{
    if (config.ReadString(key, "") != value)
        config.WriteString(key, value);
}

}  // namespace

// Does not write anything, so callers can keep the result as the reference for what was stored
// before the dialog ran.
StoredLogin ReadStoredLogin(const ConfigStore& config)
{
    StoredLogin stored;
    stored.name = config.ReadString(kName, "tqdb");
    stored.login = config.ReadString(kLogin, "");
    stored.password = DecryptStoredPassword(config.ReadString(kPassword, ""), PasswordKey(config));
    // A stored password switches the flag on even where the flag itself is unset. Otherwise the
    // box would start unchecked and the next successful connect would delete that password.
    stored.remember = config.ReadBool(kRemember, false) || !stored.password.empty();
    stored.type = static_cast<int>(config.ReadLong(kType, 2));
    return stored;
}

// Expects `storedPassword` in plain text, as ReadStoredLogin returned it before the dialog changed
// anything.
void StoreLoginAfterConnect(ConfigStore& config, const StoredLogin& entered, const std::string& storedPassword)
{
    WriteIfDifferent(config, kName, entered.name);
    WriteIfDifferent(config, kLogin, entered.login);
    if (config.ReadBool(kRemember, false) != entered.remember)
        config.WriteBool(kRemember, entered.remember);
    // With "a" stored, entering "a" again writes nothing, entering "b" stores "b" enciphered, and
    // clearing the box deletes the entry whatever was typed.
    if (entered.remember) {
        if (entered.password != storedPassword)
            config.WriteString(kPassword, EncryptStoredPassword(entered.password, PasswordKey(config)));
    } else if (config.Has(kPassword)) {
        config.Delete(kPassword);
    }
    // The values hold for this session; a settings file that cannot be
    // written keeps the earlier ones.
    static_cast<void>(config.Flush());
}

// Writes without comparing. The old password has to go because it would otherwise be offered
// together with the new login.
void StoreLoginAfterCreate(ConfigStore& config, const std::string& userLogin, const std::string& databaseName)
{
    config.WriteString(kLogin, userLogin);
    config.WriteString(kName, databaseName);
    if (config.Has(kPassword))
        config.Delete(kPassword);
    // The values hold for this session; a settings file that cannot be
    // written keeps the earlier ones.
    static_cast<void>(config.Flush());
}

// Types 0 and 2 give true, 1 and 3 give false. ConnectToDatabase asks twice, once to build the
// dialog and once to interpret its result, and both answers must agree.
bool LoginAsksForDatabaseName(int databaseType)
{
    return databaseType != kOracle && databaseType != kMySql;
}

void ConnectToDatabase(wxWindow* parent, Core& core)
{
    ConfigStore& config = GetConfigStore();
    const StoredLogin stored = ReadStoredLogin(config);
    // Run overwrites its arguments, and empties them on cancel, so it gets a copy; `stored` stays
    // intact for the comparisons below.
    StoredLogin entered = stored;
    DatabaseLoginDialog dialog(parent, LoginAsksForDatabaseName(stored.type));
    if (dialog.Run(entered.name, entered.login, entered.password, entered.remember, stored.type) != wxID_OK)
        return;
    // Without a name field the stored name is the one connected to.
    if (!LoginAsksForDatabaseName(stored.type))
        entered.name = stored.name;
    DatabaseManager* database = core.Database();
    if (database == nullptr)
        return;
    // Where the data source names the database, only the command line's
    // "-database" selects another; the stored name is not one to select.
    const std::string name =
        database->DataSourceSelectsDatabase() ? GetCommandLineConnection().database : entered.name;
    bool connected = false;
    {
        // The inner block ends the busy cursor as soon as the attempt is over, before the settings
        // are written.
        wxBusyCursor busy;
        connected = database->Connect(core, name, entered.login, entered.password);
    }
    // After a failed attempt the settings keep the last login that worked.
    if (connected)
        StoreLoginAfterConnect(config, entered, stored.password);
}

// The existence test comes before the database layer is called, so a file already at `path` is
// refused instead of being handed on for creation.
bool CreateFileDatabaseAt(wxWindow* parent, Core& core, const std::string& path)
{
    std::error_code error;
    // The overload with an error code reports a path that cannot be examined through `error`
    // instead of throwing.
    if (path.empty() || std::filesystem::exists(std::filesystem::path(path), error)) {
        ShowMessageBox(kFileExists, kProductName, wxOK | wxICON_WARNING, parent);
        return false;
    }
    DatabaseManager* database = core.Database();
    if (database == nullptr)
        return false;
    // The call below asks for the database and its tables but no login, since the file engine is
    // given no user.
    wxBusyCursor busy;
    // The database layer reports its own failures.
    return database->CreateNewDatabase(&core, "", path, "", "", "", "", true, true, false, "", 0);
}

namespace {

// The file engine's "Create Database...": a new file beside the current one,
// asked for again while the chosen one exists or cannot be made.
void CreateFileDatabase(wxWindow* parent, Core& core, const ConfigStore& config)
{
    const std::filesystem::path current(config.ReadString(kFilePath, ""));
    wxString folder = wxString::FromUTF8(current.parent_path().string());
    wxString name = "tessarune.db";
    // Each round opens a new chooser on the folder and name of the last attempt, so a refused name
    // can be edited rather than typed again.
    for (;;) {
        wxFileDialog chooser(parent, "Create Database File", folder, name, "Database files (*.db)|*.db|All files|*",
                             wxFD_SAVE);
        if (chooser.ShowModal() != wxID_OK || chooser.GetPath().empty())
            return;
        std::filesystem::path chosen(chooser.GetPath().utf8_string());
        // Done before the existence test, so that the name tested is the name created: "data"
        // becomes "data.db" under the first filter, but stays "data" under "All files", and
        // "data.x" is kept under both.
        if (!chosen.has_extension() && chooser.GetFilterIndex() == 0)
            chosen += ".db";
        if (CreateFileDatabaseAt(parent, core, chosen.string())) {
            // The new file is only announced. The file path setting is left alone, so the program
            // goes on with its current database until the user changes it.
            ShowMessageBox(wxString::FromUTF8("The database file '" + chosen.string() +
                                              "' was created.\nChoose it in 'Options -> Database Settings...' to "
                                              "work in it."),
                           kProductName, wxOK | wxICON_INFORMATION, parent);
            return;
        }
        folder = wxString::FromUTF8(chosen.parent_path().string());
        name = wxString::FromUTF8(chosen.filename().string());
    }
}

}  // namespace

void CreateDatabase(wxWindow* parent, Core& core)
{
    ConfigStore& config = GetConfigStore();
    const StoredLogin stored = ReadStoredLogin(config);
    if (stored.type != kOracle && stored.type != kMySql && stored.type != kSqlServer) {
        CreateFileDatabase(parent, core, config);
        return;
    }
    // Dialog and values live outside the loop: Run copies the entries into `values`, and after a
    // failed creation the next round shows them again.
    CreateDatabaseDialog dialog(parent, stored.type);
    CreateDatabaseDialog::Values values;
    values.databaseName = stored.name;
    values.userLogin = stored.login;
    values.userPassword = stored.password;
    for (;;) {
        if (dialog.Run(values) != wxID_OK)
            return;
        DatabaseManager* database = core.Database();
        if (database == nullptr)
            return;
        bool created = false;
        {
            // The busy cursor must be gone before the loop can show the dialog again, hence the
            // inner block.
            wxBusyCursor busy;
            created = database->CreateNewDatabase(&core, values.databaseName, values.filePath, values.adminLogin,
                                                  values.adminPassword, values.userLogin, values.userPassword,
                                                  values.createDatabase, values.createTables, values.createLogin,
                                                  values.scriptFileName, values.serverVersion);
        }
        // Success is the only way out that stores anything; cancelling leaves the settings as they
        // were.
        if (created) {
            StoreLoginAfterCreate(config, values.userLogin, values.databaseName);
            return;
        }
    }
}

bool ChangeDatabaseSettings(wxWindow* parent, Core& core)
{
    DatabaseSettingsDialog dialog(parent);
    // Needed before Run: without a driver manager the dialog's button for browsing data sources
    // does nothing.
    dialog.SetDriverManager(&odbc::SystemDriverManager());
    if (dialog.Run() != wxID_OK)
        return false;
    // A connection that fails has been told; the window then has no database.
    static_cast<void>(core.OpenDatabase(true));
    // The reopening above happens whether or not a restart was agreed; acting on the restart is
    // left to the caller.
    return dialog.RestartRequested();
}

void ImportDatabase(wxWindow* parent, Core& core)
{
    wxTextEntryDialog ask(parent, "Please enter the name of source (Tessarune 2.1) database:", "Import Database",
                          wxEmptyString);
    ask.CentreOnParent();
    if (ask.ShowModal() != wxID_OK)
        return;
    const std::string name = ask.GetValue().utf8_string();
    DatabaseManager* database = core.Database();
    if (name.empty() || database == nullptr)
        return;
    // Created only after the checks, so a cancelled or empty entry never brings up the status, and
    // kept until the function returns, so it spans the whole import.
    StatusDialogScope scope(parent);
    SetProgressText("Importing the database '" + name + "'...");
    // The import tells the user what failed itself.
    static_cast<void>(database->ImportDatabase(name));
}

// Does nothing while no database is available.
void SetDefaultImagesFolder(Core& core)
{
    if (DatabaseManager* database = core.Database()) {
        database->ChooseDefaultImagesPath(false, true);
        (void)database->Commit();  // a refusal was reported; the setting shows what is stored
    }
}
