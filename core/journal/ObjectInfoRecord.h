#pragma once

#include "core/journal/ObjectInfoStore.h"

#include <optional>
#include <string>
#include <vector>

class CoreServices;
class DatabaseManager;

// ObjectInfoRecord: binds one model object to its key/value rows in the
// object info store.
//
// A subclass names the object: its experiment and its id within its type (0
// for an experiment's own record); the record's object type ("EXPERIMENT",
// "GEL", "GEL_GROUP", ...) is given at construction. Values may nest: a value
// written with a parent value id hangs below that value, parent 0 is the top
// level. Parent filters follow the store: above 0 that parent, 0 the top
// level, below 0 any.
//
// Changes of attributes run under their own plain change name (BeginChange),
// outside the work-flow's rules; user operations pass the id of their
// OperationScope instead. Without an open database every write fails and
// every read is empty.
class ObjectInfoRecord {
public:
    ObjectInfoRecord(CoreServices* core, std::string objectType);
    virtual ~ObjectInfoRecord() = default;

    virtual int GetExperimentId() const = 0;
    virtual int GetObjectId() const = 0;

    const std::string& ObjectType() const { return objectType_; }

    // Begins a journal operation of that name for the record's experiment and
    // returns its id (0 in history mode, -1 on failure or without a database).
    int BeginChange(const std::string& changeName);
    // Commits. The operation is not closed with counts. False when the
    // commit was refused (reported): the change is not stored.
    [[nodiscard]] bool EndChange();

    // Ends, under the operation, the current values of the key (all keys when
    // absent) of this object below `parentId`, with every value nested below
    // them. False when that failed (reported by the store's caller).
    [[nodiscard]] bool DeleteKey(int operation, int parentId, const std::optional<std::string>& key);

    // Writes one value of this object: a text when `text` is given, else the
    // number as an integer or a real. Returns the new value's id, or a
    // negative value when the write failed.
    int WriteValue(int operation, int parentId, const std::string& key, double number, bool integer,
                   const std::string* text);

    // The current values of the key (all keys when absent) below the parent
    // filter, with `depth` - 1 levels of nested values (depth 1 to 3); the
    // nested values of each value come before it.
    std::vector<ObjectInfoRow> ReadValues(const std::optional<std::string>& key, int depth, int parentFilter) const;

    // The core's database manager when it is open, else null.
    DatabaseManager* Database() const { return OpenDatabase(); }

protected:
    CoreServices* GetRecordCore() const { return core_; }
    // The core's database manager when it is open, else null.
    DatabaseManager* OpenDatabase() const;

private:
    CoreServices* core_;
    std::string objectType_;
};

class JournaledExperiment;

// The record of an experiment itself: object type "EXPERIMENT", the
// experiment's id, no object id. Its settings, attributes and work-flow step
// live here.
class ExperimentObjectInfo : public ObjectInfoRecord {
public:
    explicit ExperimentObjectInfo(const JournaledExperiment& experiment);

    int GetExperimentId() const override;
    int GetObjectId() const override { return 0; }

private:
    const JournaledExperiment& experiment_;
};
