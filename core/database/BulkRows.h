#pragma once

#include "core/database/DatabaseManager.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// BulkRows: sends rows of one INSERT in the engine's bulk shape for rows of
// numbers and letters: parameter arrays (MariaDB; SQLite behind an empty
// WITH), a statement with a group of `?` per row, or a row at a time. Values are bound by address from column
// buffers, so a batch costs one execution; only the last, shorter batch of a
// multi-row engine needs a statement of its own.
//
// The prepared statement lives on the manager's one statement handle: run
// nothing else on the manager between the first EndRow and Flush. A failed
// batch sends none of the later rows; its errors are collected, not shown,
// and the caller reports them (which rolls the operation back).
class BulkRows {
public:
    enum class Type { Int32, Int16, Double, Letter };

    // `head` is "INSERT INTO t (columns) VALUES ", `group` the row group
    // with one `?` per entry of `types`, in order.
    BulkRows(DatabaseManager& db, std::string head, std::string group, std::vector<Type> types);

    void SetInt(std::size_t column, int32_t value) { columns_[column].ints[filled_] = value; }
    void SetShort(std::size_t column, int16_t value) { columns_[column].shorts[filled_] = value; }
    void SetDouble(std::size_t column, double value) { columns_[column].reals[filled_] = value; }
    void SetLetter(std::size_t column, char letter) { columns_[column].letters[2 * filled_] = letter; }

    // Ends the row whose values were set; sends a full batch. False after a
    // failure.
    [[nodiscard]] bool EndRow()
    {
        ++filled_;
        return filled_ < shape_.rowsPerExecute || Flush();
    }

    // Sends the rows not yet sent.
    [[nodiscard]] bool Flush();

private:
    struct Column {
        Type type = Type::Int32;
        std::vector<int32_t> ints;
        std::vector<int16_t> shorts;
        std::vector<double> reals;
        std::vector<char> letters;  // two bytes a row: the letter and a NUL
        std::vector<odbc::Length> lengths;
    };

    // Prepares and binds for a batch of `rows` unless the statement in hand
    // already has that size.
    [[nodiscard]] bool Prepare(std::size_t rows);
    static odbc::Parameter ParameterOf(Column& column, std::size_t row);

    DatabaseManager& db_;
    std::string head_;
    std::string group_;
    std::vector<Type> types_;
    DatabaseManager::BulkInsertShape shape_;
    std::vector<Column> columns_;
    std::size_t filled_ = 0;
    std::size_t preparedRows_ = 0;
};
