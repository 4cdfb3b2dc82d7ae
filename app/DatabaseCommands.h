#pragma once

#include <string>

class ConfigStore;
class Core;
class wxWindow;

// The database and connection commands of the main window, and the program
// settings of the connection they own: which values are read with which
// defaults, and exactly when each is written or deleted. The password is kept
// only enciphered.

// The login as the settings give it for the login dialog.
struct StoredLogin {
    std::string name;      // "DB name", "tqdb" when unset
    std::string login;     // "DB login"
    std::string password;  // "DB password", deciphered
    bool remember = false; // "DB remember password", or set by a stored password
    int type = 2;          // "DB type"
};

StoredLogin ReadStoredLogin(const ConfigStore& config);

// After a successful connect with what the user entered: writes the name,
// the login and the remember flag where they differ from the stored values,
// then writes the enciphered password when it is remembered and differs from
// `storedPassword` (the deciphered one read before), or deletes it when it is
// not remembered.
void StoreLoginAfterConnect(ConfigStore& config, const StoredLogin& entered, const std::string& storedPassword);

// After a database was created: the user login and the database name are
// kept and any remembered password is forgotten.
void StoreLoginAfterCreate(ConfigStore& config, const std::string& userLogin, const std::string& databaseName);

// Whether the engine of "DB type" takes a database name in the login dialog
// (not Oracle (1) and not MySQL (3), which name the database in the data
// source).
bool LoginAsksForDatabaseName(int databaseType);

// "Connect to Database...": the login dialog, then the connection; the
// settings change only after a successful connect.
void ConnectToDatabase(wxWindow* parent, Core& core);

// "Create Database...": the create dialog, run again with the last entries
// until the database layer succeeds or the user cancels. For the embedded
// file database, whose dialog would have nothing to ask, a file chooser for
// a new database file instead (CreateFileDatabaseAt).
void CreateDatabase(wxWindow* parent, Core& core);

// Creates an empty file database with its tables at `path`; an existing file
// is never touched ("The database file already exists! ..."). False, with
// the reason shown, when nothing was created.
bool CreateFileDatabaseAt(wxWindow* parent, Core& core, const std::string& path);

// "Database Settings...": the settings dialog, then the database opened
// again with them; true when the user agreed to restart the program.
bool ChangeDatabaseSettings(wxWindow* parent, Core& core);

// "Import Database...": asks for the name of the earlier version's database
// and imports it where the engine can.
void ImportDatabase(wxWindow* parent, Core& core);

// "Set Default Images Folder...": asks for the folder even when one is set.
void SetDefaultImagesFolder(Core& core);
