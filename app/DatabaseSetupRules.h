#pragma once

#include <string>

// The rules of the database setup dialogs, apart from their windows.

// The server-type radio box lists the engines in another order than the
// "DB type" codes: 0 the database file (2), 1 SQL Server (0), 2 Oracle (1),
// 3 MySQL (3). An unknown code selects the database file.
int RadioIndexForDatabaseType(int type);
int DatabaseTypeForRadioIndex(int index);

// What the create dialog holds when one of its buttons is pressed.
struct CreateDatabaseEntries {
    int type = 0;            // "DB type" the dialog was made for
    bool executing = true;   // "Execute Script" (false: "Save Script...")
    std::string adminLogin;
    bool createDatabase = false;
    bool createTables = false;
    bool createLogin = false;
    std::string databaseName;
    std::string filePath;
    std::string userLogin;
    std::string userPassword;
    std::string confirmation;
};

// Every problem with the entries in one message, in the order the user
// should fix them; empty when the dialog may end.
std::string CreateDatabaseProblems(const CreateDatabaseEntries& entries);

// "name ( description ) ", as the data-source chooser lists an entry.
std::string DataSourceDisplayText(const std::string& name, const std::string& description);
