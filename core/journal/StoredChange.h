#pragma once

#include <string>

class DatabaseManager;

// StoredChange: one journaled change of stored data outside the user
// operations: an attribute of an experiment, a group or a gel, a metadata
// key or annotation. Its journal row and every row written under it are one
// transaction: Commit stores them all, or, when a statement of the change
// failed (reported; its later writes were stopped then), the commit was
// refused, or the change goes without Commit, none of them, not even its
// journal row. Nothing of it is committed in between: the periodic commit
// leaves it alone while it lives.
//
// A change begun inside other running work (a user operation, an import, a
// change around it) is part of that work's transaction: it neither commits
// nor rolls back, and a failure of it fails that work.
//
// Before a change of its own begins, the operations whose take-back the
// database refused earlier are taken back; while one still waits (the
// database still refuses to write) no change begins, and the user is told.
//
//   StoredChange change(db, "MODIFY_GROUP_NAME", experimentId);
//   if (!change.Begun() || !WriteRows(change.Operation()) || !change.Commit())
//       ... the old value stays, in memory too.
class StoredChange {
public:
    // Begins the journal operation `name` for the experiment (0: none). A
    // null or closed database begins nothing.
    StoredChange(DatabaseManager* db, const std::string& name, int experimentId);
    // Without Commit the change is taken back.
    ~StoredChange();
    StoredChange(const StoredChange&) = delete;
    StoredChange& operator=(const StoredChange&) = delete;

    // Whether the journal row was written: the change may write its rows.
    bool Begun() const { return operation_ >= 1; }
    // The journal id; 0 in a history view (nothing may be written), -1 when
    // nothing was begun.
    int Operation() const { return operation_; }
    // Whether a statement of the change failed so far.
    [[nodiscard]] bool Failed() const;

    // Commits the change, once; false (and nothing stored) when it was not
    // begun, a statement of it failed or the commit was refused, each
    // reported when it happened. A change inside other work only answers
    // whether it failed.
    [[nodiscard]] bool Commit();

private:
    DatabaseManager* db_ = nullptr;
    int operation_ = -1;
    int failuresAtBegin_ = 0;
    bool held_ = false;
    bool nested_ = false;
    bool ended_ = false;
};
