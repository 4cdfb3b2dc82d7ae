// The database part of the kernel object.
#include "core/experiment/Core.h"

#include "core/base/ConfigStore.h"
#include "core/database/DatabaseManager.h"
#include "core/journal/OperationJournal.h"
#include "core/journal/OperationScope.h"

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
    ListenToTakeBacks();
    const bool opened = database_->Open(*this, connect);
    if (database_->IsOpen()) {
        // Operations that an earlier run could not take back before it ended
        // (the database refused every write until then) go before anything
        // else reads or builds on their rows.
        database_->LoadPendingDiscards();
        if (database_->HasPendingDiscards() && !TakeBackPendingOperations())
            Ask(PendingTakeBackRefusal(*database_), true, false);
    }
    return opened;
}
