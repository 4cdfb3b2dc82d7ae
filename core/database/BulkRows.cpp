/*
 * Gathers rows in column buffers and sends them by executing a prepared INSERT. The buffers get
 * their full size in the constructor and do not grow, so the addresses bound in Prepare stay valid
 * and a further full batch needs only new values and another execution.
 */
#include "core/database/BulkRows.h"

#include <algorithm>
#include <utility>

BulkRows::BulkRows(DatabaseManager& db, std::string head, std::string group, std::vector<Type> types)
    : db_(db), head_(std::move(head)), group_(std::move(group)), types_(std::move(types)), shape_(db.NumericBulkShape())
{
    shape_.rowsPerExecute = std::max<std::size_t>(shape_.rowsPerExecute, 1);
    const std::size_t n = shape_.rowsPerExecute;
    for (Type type : types_) {
        Column column;
        column.type = type;
        if (type == Type::Letter) {
            // Row r keeps its letter at 2 * r and the NUL after it, so row 3 starts at byte 6.
            column.letters.assign(2 * n, '\0');
            column.lengths.assign(n, 1);
        } else if (type == Type::Double) {
            column.reals.assign(n, 0.0);
        } else if (type == Type::Int16) {
            column.shorts.assign(n, 0);
        } else {
            column.ints.assign(n, 0);
        }
        columns_.push_back(std::move(column));
    }
}

bool BulkRows::Flush()
{
    if (filled_ == 0)
        return true;
    const std::size_t rows = filled_;
    // Reset before sending: a failed batch is dropped and the next row starts at index 0.
    filled_ = 0;
    return Prepare(rows) && db_.ExecutePrepared();
}

bool BulkRows::Prepare(std::size_t rows)
{
    if (rows == preparedRows_)
        return true;
    // Stays 0 until all binding has succeeded, so a failure forces a fresh prepare.
    preparedRows_ = 0;
    // With two columns, a multi-row batch of 3 binds parameters 1 to 6; parameter arrays bind 1
    // and 2 and set the row count apart.
    const std::size_t groups = shape_.multiRowStatement ? rows : 1;
    std::string sql = shape_.statementPrefix + head_;
    sql.reserve(sql.size() + groups * (group_.size() + 1));
    for (std::size_t g = 0; g < groups; ++g)
        sql.append(g == 0 ? "" : ",").append(group_);
    if (!db_.PrepareStatement(sql))
        return false;
    int number = 1;
    for (std::size_t g = 0; g < groups; ++g) {
        for (Column& column : columns_) {
            if (!db_.BindParameter(number++, ParameterOf(column, g)))
                return false;
        }
    }
    if (!shape_.multiRowStatement && shape_.rowsPerExecute > 1 && !db_.SetParamsetSize(rows))
        return false;
    preparedRows_ = rows;
    return true;
}

odbc::Parameter BulkRows::ParameterOf(Column& column, std::size_t row)
{
    using odbc::CType;
    using odbc::Direction;
    using odbc::SqlType;
    switch (column.type) {
    case Type::Int16:
        return {Direction::Input, CType::Int16, SqlType::SmallInt, 0, 0, &column.shorts[row], 0, nullptr};
    case Type::Double:
        return {Direction::Input, CType::Double, SqlType::Double, 0, 0, &column.reals[row], 0, nullptr};
    case Type::Letter:
        return {Direction::Input, CType::Char, SqlType::VarChar, 1, 0, &column.letters[2 * row], 2,
                &column.lengths[row]};
    case Type::Int32: break;
    }
    return {Direction::Input, CType::Int32, SqlType::Integer, 0, 0, &column.ints[row], 0, nullptr};
}
