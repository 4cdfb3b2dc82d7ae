/*
 * Turns calls on one model object into object info store statements by adding its experiment id,
 * object type and object id. Each call fetches the open database anew and builds a store for that
 * call alone, so no connection state is kept here. A change runs BeginChange, then writes or
 * deletions under the id it returned, then EndChange.
 */
#include "core/journal/ObjectInfoRecord.h"

#include "core/base/CoreServices.h"
#include "core/database/DatabaseManager.h"
#include "core/journal/JournaledExperiment.h"

#include <utility>

ObjectInfoRecord::ObjectInfoRecord(CoreServices* core, std::string objectType)
    : core_(core), objectType_(std::move(objectType))
{
}

DatabaseManager* ObjectInfoRecord::OpenDatabase() const
{
    DatabaseManager* db = core_ != nullptr ? core_->Database() : nullptr;
    return db != nullptr && db->IsOpen() ? db : nullptr;
}

int ObjectInfoRecord::BeginChange(const std::string& changeName)
{
    DatabaseManager* db = OpenDatabase();
    return db != nullptr ? db->BeginOperation(changeName, GetExperimentId()) : -1;
}

// Without an open database this returns true, so that case shows only in BeginChange's -1 and the
// failed writes.
bool ObjectInfoRecord::EndChange()
{
    DatabaseManager* db = OpenDatabase();
    return db == nullptr || db->Commit();
}

bool ObjectInfoRecord::DeleteKey(int operation, int parentId, const std::optional<std::string>& key)
{
    DatabaseManager* db = OpenDatabase();
    if (db == nullptr)
        return false;
    // Row id filter -1 means any row, whereas 0 would match none; the final 0 sets no lower bound
    // on valid_from.
    return ObjectInfoStore(*db).InvalidateObjectInfo(operation, parentId, GetExperimentId(), objectType_,
                                                     GetObjectId(), key, -1, 0);
}

int ObjectInfoRecord::WriteValue(int operation, int parentId, const std::string& key, double number, bool integer,
                                 const std::string* text)
{
    DatabaseManager* db = OpenDatabase();
    if (db == nullptr)
        return -1;
    return ObjectInfoStore(*db).InsertObjectInfo(operation, parentId, GetExperimentId(), objectType_, GetObjectId(),
                                                 key, number, text, integer);
}

std::vector<ObjectInfoRow> ObjectInfoRecord::ReadValues(const std::optional<std::string>& key, int depth,
                                                        int parentFilter) const
{
    DatabaseManager* db = OpenDatabase();
    if (db == nullptr)
        return {};
    // asOfOperation stays 0, so a connection viewing history reads that state's values.
    ObjectInfoQuery query;
    query.experiment = GetExperimentId();
    query.objectType = objectType_;
    query.objectId = GetObjectId();
    query.infoType = key;
    query.levels = depth;
    query.parent = parentFilter;
    return ObjectInfoStore(*db).ReadObjectInfo(query);
}

ExperimentObjectInfo::ExperimentObjectInfo(const JournaledExperiment& experiment)
    : ObjectInfoRecord(experiment.OwnerServices(), "EXPERIMENT"), experiment_(experiment)
{
}

// Asked on each call because the id is 0 until the experiment is stored; the store treats 0 as
// NULL.
int ExperimentObjectInfo::GetExperimentId() const
{
    return experiment_.DatabaseId();
}
