#pragma once

#include "core/journal/OperationJournal.h"

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class CoreServices;

// OperationHistoryRows: the rows of the operation history list, read lazily.
//
// A load reads only the ids of the operations (all of them, or one
// experiment's), ascending. A row's record is read the first time it is
// needed and kept until the next load. Experiment names are kept per
// experiment id for the life of the object, loads included: a name is read
// once. An experiment that has no current name any more (it was deleted) is
// named as of the operation that asked for it, by looking through the history
// view for that one read.
//
// The database is the core's current one at each call; without one every
// row is empty.
class OperationHistoryRows {
public:
    explicit OperationHistoryRows(CoreServices& core) : core_(core) {}

    // Reads the ids again: of every operation for experiment 0, else of the
    // experiment's. The record cache starts empty.
    void Load(int experimentId);

    std::size_t Count() const { return ids_.size(); }
    // The operation id of a row inside [0, Count()).
    int IdAt(std::size_t row) const { return ids_[row]; }
    // The row of an operation id, or -1 when it is not listed.
    long RowOf(int operation) const;

    // The row's record (an empty one when it cannot be read).
    const OperationRecord& RecordAt(std::size_t row);
    // The name of the row's experiment; empty for an operation that belongs
    // to no experiment.
    const std::string& ExperimentNameAt(std::size_t row);

    // The list's columns: 0 id, 1 user, 2 date, 3 operation, 4 "id: name"
    // (empty without an experiment); any other column is empty.
    std::string CellText(std::size_t row, int column);

private:
    CoreServices& core_;
    std::vector<int> ids_;
    std::vector<std::optional<OperationRecord>> records_;
    std::unordered_map<int, std::string> names_;
};
