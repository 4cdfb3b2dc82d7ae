// The database part of the kernel object.
#include "core/experiment/Core.h"

#include "core/base/ConfigStore.h"
#include "core/database/DatabaseManager.h"

bool Core::OpenDatabase(bool connect)
{
    database_.reset();
    database_ = DatabaseManager::Create();
    if (!database_) {
        Ask("The database type " + std::to_string(GetConfigStore().ReadLong("DB type", DatabaseManager::kSqlite)) +
                " is not available in this program.\nPlease choose another one in 'Options -> Database "
                "Settings...'.",
            true, false);
        return false;
    }
    if (!connect || !database_->IsDataSourceRegistered()) {
        // The registration has told the user why it failed; the manager stays
        // unconnected, which the caller offers to mend.
        if (!database_->RegisterDataSource())
            return false;
    }
    return database_->Open(*this, connect);
}
