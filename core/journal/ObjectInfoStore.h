#pragma once

#include "core/database/SqlParam.h"

#include <optional>
#include <string>
#include <vector>

class DatabaseManager;

// One row of the object info store as a reader sees it.
struct ObjectInfoRow {
    // The kind of value a row holds; the other two value columns are NULL.
    enum Kind { Text = 0, Real = 1, Integer = 2 };

    int id = 0;
    int parentId = 0;  // 0 for a top-level value
    std::string objectType;
    int objectId = 0;  // 0 when NULL
    std::string infoType;
    std::string text;  // empty unless a text value
    Kind kind = Text;
    double number = 0;  // the real or integer value; 0 for a text
};

// Which rows ReadObjectInfo matches at the first level. Integer filters: a
// value above 0 selects that value, 0 selects NULL (for the parent: top-level
// values), a negative value selects any. A text filter selects any when
// absent.
struct ObjectInfoQuery {
    int experiment = -1;
    std::optional<std::string> objectType;
    int objectId = -1;
    std::optional<std::string> infoType;
    int parent = -1;
    // 1: the matching rows only; 2: also their children; 3: also their
    // grandchildren.
    int levels = 1;
    // 0: the rows of the state the connection shows (the current one, or the
    // history state being viewed). Otherwise the state right after this
    // operation, on every level.
    int asOfOperation = 0;
};

// ObjectInfoStore: the key/value rows of tqt_object_info through which every
// object keeps what is not a spot, a superspot-set row, a vector or a mesh:
// attributes, settings, folders, metadata, change counts of operations.
//
// Rows are versioned like every stored row: an operation writes a row (its id
// in valid_from) and ends it (its id in valid_to); nothing is deleted. A row
// may hang below another row (object_info_id); ending a row ends every row
// nested below it. Readers return every row after its own descendants: for
// each matched row in ascending id, its children in ascending id, each child
// preceded by its own children, then the row itself.
//
// Every text (keys, object types and values alike) reaches SQL as a bound
// parameter. Nothing here commits; failures are reported through the
// manager's "Database Error" dialog. A thin view over the manager: make one
// where needed.
class ObjectInfoStore {
public:
    // The most characters a text value (value_str) holds; a longer one is
    // refused before it is sent.
    static constexpr std::size_t kValueChars = 4000;

    explicit ObjectInfoStore(DatabaseManager& db) : db_(db) {}

    // Writes one value under `operation` and returns its id, or -1 after
    // "Cannot get inserted object_info_id". Parent, experiment and object id
    // of 0 are written as NULL. With a text (even an empty one, stored as
    // NULL) the row is a text value; without one the number is stored as an
    // integer (rounded, saturated to 32 bits) when `integer` is set, else as
    // a real.
    int InsertObjectInfo(int operation, int parentId, int experimentId, const std::string& objectType, int objectId,
                         const std::string& infoType, double number, const std::string* text, bool integer);
    // A value of the database itself: experiment and object NULL, type
    // "DATABASE", never an integer.
    int InsertDatabaseInfo(int operation, int parentId, const std::string& infoType, double number,
                           const std::string* text);

    // Ends, under `operation`, the current rows that match the filters and
    // every current row nested below them, level by level, whatever object
    // a nested row belongs to (the filters choose the first level only).
    // `afterOperation` above 0 matches only rows written after that
    // operation (first level). A row id filter of 0 matches no row. False
    // after a failure (reported).
    [[nodiscard]]
    bool InvalidateObjectInfo(int operation, int parentFilter, int experimentFilter,
                              const std::optional<std::string>& objectType, int objectIdFilter,
                              const std::optional<std::string>& infoType, int rowIdFilter, int afterOperation);
    [[nodiscard]]
    bool InvalidateDatabaseInfo(int operation, int parentFilter, const std::optional<std::string>& infoType,
                                int rowIdFilter);
    // Ends the current "MD_VALUE_DEF" annotations of one object below one
    // metadata key (rows nested below them are not followed); an experiment
    // id below 1 selects the annotations outside experiments.
    [[nodiscard]]
    bool InvalidateValueDefinitions(int operation, int experimentId, int keyRowId, int objectId,
                                    const std::string& objectType);
    // Ends the current "MD_KEY" and "MD_VALUE" rows below a key row.
    [[nodiscard]] bool InvalidateKeyValues(int operation, int keyRowId);

    // The matching rows with their nested rows, descendants first. Empty
    // after a failure (reported); `ok` tells the two apart when given.
    std::vector<ObjectInfoRow> ReadObjectInfo(const ObjectInfoQuery& query, bool* ok = nullptr);
    // The database's own values ("DATABASE", no experiment, no object).
    std::vector<ObjectInfoRow> ReadDatabaseInfo(const std::optional<std::string>& infoType, int levels,
                                                int parentFilter);
    // The experiment's name: the text of the one current NAME row of its own
    // record; the empty text for an id below 1 and when there is not exactly
    // one such row.
    std::string ReadExperimentName(int experimentId);

    // Writes, under `operation`, a copy of every row of the source experiment
    // into the target experiment, each child re-linked to the copy of its
    // parent (a parent outside the copied rows, such as a metadata key, stays
    // as it is). With `asOfOperation` 0 the current rows are copied;
    // otherwise the rows that existed right after that operation and have
    // been ended since, which is what a restore to that state writes again.
    // Returns the number of rows copied.
    int CopyObjectInfo(int operation, int targetExperimentId, int sourceExperimentId, int asOfOperation);

    // The statement ReadObjectInfo runs and its parameters. With
    // `endedSinceOnly` the first level keeps only the rows of the as-of state
    // that have been ended since (the copy of a restore).
    void BuildReadStatement(const ObjectInfoQuery& query, bool endedSinceOnly, std::string& sql,
                            SqlParams& params) const;

private:
    std::vector<ObjectInfoRow> ReadRows(const ObjectInfoQuery& query, bool endedSinceOnly, bool* ok);

    DatabaseManager& db_;
};
