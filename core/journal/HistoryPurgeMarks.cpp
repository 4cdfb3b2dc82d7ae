#include "core/journal/HistoryPurgeMarks.h"

#include "core/database/DatabaseManager.h"
#include "core/database/QueryRows.h"
#include "core/journal/ObjectInfoStore.h"

#include <algorithm>
#include <limits>

namespace {

constexpr const char* kPurgeOperation = "PURGE_HISTORY";
constexpr const char* kPurgedBefore = "PURGED_BEFORE";
constexpr const char* kPurgeKept = "PURGE_KEPT";

}  // namespace

bool HistoryPurgeMarks::Record(DatabaseManager& db, int experimentId, int before, const std::vector<int>& kept)
{
    const int operation = db.BeginOperation(kPurgeOperation, experimentId);
    if (operation < 1)
        return false;  // reported by BeginOperation
    const std::string type = "OPERATION";
    if (ObjectInfoStore(db).InsertObjectInfo(operation, 0, 0, type, operation, kPurgedBefore, before, nullptr, true) <
        0)
        return false;
    for (const int id : kept) {
        if (id > 0 && ObjectInfoStore(db).InsertObjectInfo(operation, 0, 0, type, operation, kPurgeKept, id, nullptr,
                                                           true) < 0)
            return false;
    }
    return db.Commit();
}

HistoryPurgeMarks::HistoryPurgeMarks(DatabaseManager& db)
{
    // Every version of the marks, in whatever state the connection shows:
    // the row versions a purge deleted do not come back with an earlier
    // state, so neither may its mark go with one.
    int operation = 0;
    int experimentId = 0;
    std::string info;
    int value = 0;
    const QueryOutcome outcome = ForEachRow(
        db,
        "SELECT o.id, o.exper_id, i.info_type, i.value_int FROM tqt_operations o, tqt_object_info i"
        " WHERE o.oper_type = ? AND i.object_type = 'OPERATION' AND i.object_id = o.id"
        " AND i.info_type IN (?, ?) ORDER BY o.id",
        {SqlParam::Text(kPurgeOperation), SqlParam::Text(kPurgedBefore), SqlParam::Text(kPurgeKept)}, [&] {
            if (!ReadIntOrZero(db, 1, operation) || !ReadIntOrZero(db, 2, experimentId) ||
                !ReadTextOrEmpty(db, 3, info) || !ReadIntOrZero(db, 4, value))
                return false;
            if (marks_.empty() || marks_.back().operation != operation)
                marks_.push_back({operation, experimentId, 0, {}});
            if (info == kPurgedBefore)
                marks_.back().before = std::max(marks_.back().before, value);
            else
                marks_.back().kept.push_back(value);
            return true;
        });
    read_ = outcome == QueryOutcome::Done;
    if (!read_)
        db.ReportError("Cannot read the marks of the history purges", true);
}

int HistoryPurgeMarks::OldestWholeState(int experimentId) const
{
    if (!read_)
        return std::numeric_limits<int>::max();
    int oldest = 0;
    for (const Mark& mark : marks_) {
        bool covers = false;
        if (experimentId == 0)
            // A purge of one experiment deletes rows without an experiment
            // too (its matches' and superspots' info).
            covers = true;
        else if (mark.experimentId != 0)
            covers = mark.experimentId == experimentId;
        else
            covers = std::find(mark.kept.begin(), mark.kept.end(), experimentId) == mark.kept.end();
        if (covers)
            oldest = std::max(oldest, mark.before);
    }
    return oldest;
}

std::string PurgedStateText(int operation)
{
    // Short lines: the operation history shows the text in a narrow box.
    return "The state before operation " + std::to_string(operation) +
           "\nwas deleted with the operation history\n(Options > Delete Operation History):\nit can no longer be "
           "viewed or restored.";
}
