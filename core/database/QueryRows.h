#pragma once

#include "core/database/SqlParam.h"
#include "core/database/odbc/OdbcConnection.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class DatabaseManager;

// How a query that walks its rows ended.
enum class QueryOutcome {
    Done,             // every row was read
    StatementFailed,  // the statement itself failed
    ReadFailed,       // a row could not be fetched or read
};

// Runs a query with bound parameters and calls `onRow` for each row (it reads
// the columns it needs and returns false when a read fails). The manager's
// statement-busy mark is set while rows are fetched and cleared at the end,
// whatever the outcome. Nothing is reported: callers choose their message.
[[nodiscard]]
QueryOutcome ForEachRow(DatabaseManager& db, const std::string& sql, const SqlParams& params,
                        const std::function<bool()>& onRow);

// ForEachRow that reads the rows a block at a time (at most `rows` each)
// into the columns' arrays; `onBlock` hears how many came and returns false
// when it cannot take them.
[[nodiscard]]
QueryOutcome ForEachBlock(DatabaseManager& db, const std::string& sql, const SqlParams& params,
                          const std::vector<odbc::BlockColumn>& columns, std::size_t rows,
                          const std::function<bool(std::size_t)>& onBlock);

// Reads an integer column; NULL gives 0.
[[nodiscard]] bool ReadIntOrZero(DatabaseManager& db, int column, int& value);
// Reads a text column; NULL gives the empty text.
[[nodiscard]] bool ReadTextOrEmpty(DatabaseManager& db, int column, std::string& value);

// The engine's date-only (or date and time) text of a column for a statement
// that is not a printf template: the engine's fragment with its doubled
// percent signs made single again.
std::string PlainDateColumn(const DatabaseManager& db, const std::string& column, bool withTime);
