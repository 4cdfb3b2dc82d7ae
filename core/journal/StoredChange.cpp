#include "core/journal/StoredChange.h"

#include "core/base/CoreServices.h"
#include "core/database/DatabaseManager.h"
#include "core/journal/OperationJournal.h"
#include "core/journal/OperationScope.h"

StoredChange::StoredChange(DatabaseManager* db, const std::string& name, int experimentId)
{
    if (db == nullptr || !db->IsOpen())
        return;
    nested_ = db->WorkHeld();
    if (!nested_ && db->HasPendingDiscards() && !OperationJournal(*db).DiscardPendingOperations()) {
        // The change would build on rows that are to go, and the database
        // that refused the take-back would refuse the change too.
        if (CoreServices* core = GetCoreServices())
            core->Ask(PendingTakeBackRefusal(*db), true, false);
        return;
    }
    db_ = db;
    db_->HoldWork();
    held_ = true;
    failuresAtBegin_ = db_->WorkFailureCount();
    operation_ = db_->BeginOperation(name, experimentId);
}

StoredChange::~StoredChange()
{
    if (db_ == nullptr)
        return;
    if (!ended_ && !nested_ && operation_ >= 1)
        static_cast<void>(db_->Rollback());  // taken back either way: a refusal settles the connection
    if (held_)
        db_->ReleaseWork();
}

bool StoredChange::Failed() const
{
    return db_ != nullptr && db_->WorkFailureCount() != failuresAtBegin_;
}

bool StoredChange::Commit()
{
    if (ended_ || !Begun())
        return false;
    ended_ = true;
    if (nested_)
        return !Failed();
    bool stored = false;
    if (Failed())
        static_cast<void>(db_->Rollback());  // the change fails either way
    else
        stored = db_->Commit();
    db_->ReleaseWork();
    held_ = false;
    return stored;
}
