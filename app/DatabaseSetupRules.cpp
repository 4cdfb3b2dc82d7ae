/*
 * Maps between the radio box's order and the stored "DB type" codes, and builds the texts the
 * database setup dialogs show. Both mapping functions read one table, so they stay each other's
 * inverse for the four known codes. The functions keep no state and open no window; the caller
 * shows what they return.
 */
#include "app/DatabaseSetupRules.h"

#include <array>

namespace {

constexpr int kSqlServer = 0;
// The position is the radio index and the value the type code: type 0 stands at position 1, so
// type 0 gives index 1 and index 1 gives type 0.
constexpr std::array<int, 4> kTypeOfIndex = {2, 0, 1, 3};

}  // namespace

int RadioIndexForDatabaseType(int type)
{
    for (std::size_t index = 0; index < kTypeOfIndex.size(); ++index) {
        if (kTypeOfIndex[index] == type)
            return static_cast<int>(index);
    }
    return 0;
}

int DatabaseTypeForRadioIndex(int index)
{
    // Tested before the cast, since -1 (no selection) would become a huge unsigned position.
    if (index < 0 || index >= static_cast<int>(kTypeOfIndex.size()))
        return kTypeOfIndex[0];
    return kTypeOfIndex[static_cast<std::size_t>(index)];
}

std::string CreateDatabaseProblems(const CreateDatabaseEntries& entries)
{
    std::string message;
    const bool sqlServer = entries.type == kSqlServer;
    // A script can be saved without an administrator login.
    if (entries.adminLogin.empty() && entries.executing)
        message += sqlServer ? "Please enter the administrator login.\n" : "Please enter the login";
    // The remaining entries are checked for SQL Server alone.
    if (!sqlServer)
        return message;
    if (entries.createLogin && entries.userLogin.empty()) {
        message += "Please enter a user login.\n";
    } else if (entries.userPassword != entries.confirmation) {
        // Earlier texts end in a line break, so the extra one here leaves a blank line between
        // them.
        message += message.empty() ? "The password " : "\nAlso the password ";
        message += "confirmation does not match the password.\n";
    }
    if (entries.databaseName.empty() && (entries.createTables || entries.createDatabase))
        message += "Don't forget to enter a database name!\n";
    if (entries.createDatabase && entries.filePath.empty()) {
        if (!message.empty())
            message += "\n";
        message += "Remember to specifiy the database file path correctly.";
    }
    return message;
}

std::string DataSourceDisplayText(const std::string& name, const std::string& description)
{
    return name + " ( " + description + " ) ";
}
