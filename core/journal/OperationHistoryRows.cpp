/*
 * Serves the operation history list on demand: Load sets the row order and one empty slot per id,
 * then CellText pulls a record, and for column 4 a name, through two caches. ids_ and records_
 * share the row index, so a row number holds only until the next Load. Callers keep rows below
 * Count().
 */
#include "core/journal/OperationHistoryRows.h"

#include "core/base/CoreServices.h"
#include "core/database/DatabaseManager.h"
#include "core/journal/ObjectInfoStore.h"

#include <algorithm>

namespace {

// Handed out by reference, so it must outlive the call.
const std::string kNoName;

}  // namespace

void OperationHistoryRows::Load(int experimentId)
{
    ids_.clear();
    if (DatabaseManager* db = core_.Database())
        OperationJournal(*db).ListOperationIds(experimentId, ids_);
    records_.assign(ids_.size(), std::nullopt);
}

long OperationHistoryRows::RowOf(int operation) const
{
    // The search needs ascending ids: with 3, 7, 9, operation 7 gives row 1, while 8 stops at 9
    // and gives -1.
    const auto at = std::lower_bound(ids_.begin(), ids_.end(), operation);
    return at != ids_.end() && *at == operation ? static_cast<long>(at - ids_.begin()) : -1;
}

const OperationRecord& OperationHistoryRows::RecordAt(std::size_t row)
{
    std::optional<OperationRecord>& slot = records_[row];
    if (!slot) {
        // Filled before the read, so a failed read is not repeated until the next load.
        slot.emplace();
        if (DatabaseManager* db = core_.Database())
            // A record that cannot be read shows as an empty row.
            static_cast<void>(OperationJournal(*db).LoadOperation(ids_[row], *slot));
    }
    return *slot;
}

const std::string& OperationHistoryRows::ExperimentNameAt(std::size_t row)
{
    const int experimentId = RecordAt(row).experimentId;
    if (experimentId == 0)
        return kNoName;
    if (const auto known = names_.find(experimentId); known != names_.end())
        return known->second;
    std::string name;
    if (DatabaseManager* db = core_.Database()) {
        name = ObjectInfoStore(*db).ReadExperimentName(experimentId);
        if (name.empty()) {
            // A deleted experiment keeps the name it had at the operation.
            const int shown = db->HistoryOperation();
            db->SetHistoryOperation(ids_[row]);
            name = ObjectInfoStore(*db).ReadExperimentName(experimentId);
            db->SetHistoryOperation(shown);
        }
    }
    // An empty name is kept too. Rehashing leaves references to map elements valid, so names
    // returned earlier survive this insert.
    return names_.emplace(experimentId, std::move(name)).first->second;
}

std::string OperationHistoryRows::CellText(std::size_t row, int column)
{
    const OperationRecord& record = RecordAt(row);
    switch (column) {
    case 0: return std::to_string(ids_[row]);
    case 1: return record.userName;
    case 2: return record.dateTime;
    case 3: return record.typeName;
    case 4:
        if (record.experimentId == 0)
            return {};
        return std::to_string(record.experimentId) + ": " + ExperimentNameAt(row);
    default: return {};
    }
}
