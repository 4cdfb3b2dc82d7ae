/*
 * Holds the parts of the layer that call no ODBC function: bounding and formatting diagnostics, a
 * row-by-row block read, and building connection strings. The block read runs on the connection's
 * virtual Fetch, GetInt and GetText, so it needs an open result set. Connection strings grow by
 * chained Add calls, each passing its value through QuoteValue.
 */
#include "core/database/odbc/OdbcConnection.h"

#include <algorithm>
#include <utility>

namespace odbc {

std::string Diagnostic::Describe() const
{
    return "[" + sqlState + "] (" + std::to_string(nativeError) + ") " + message;
}

void ErrorList::Add(Diagnostic d)
{
    if (entries_.size() >= kMaxEntries)
        return;
    if (d.message.size() > kMaxMessageBytes)
        d.message.resize(kMaxMessageBytes);
    if (d.sqlState.empty())
        d.sqlState = "HY000";
    entries_.push_back(std::move(d));
}

Status Connection::FetchBlock(const std::vector<BlockColumn>& columns, std::size_t rows, std::size_t& fetched)
{
    fetched = 0;
    Status result = Status::Success;
    std::string text;
    while (fetched < rows) {
        const Status s = Fetch();
        if (s == Status::NoData)
            break;
        if (!Succeeded(s))
            return s;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const BlockColumn& column = columns[c];
            const int number = static_cast<int>(c) + 1;
            bool isNull = false;
            // Stays Error for a column type neither branch handles, so the block fails instead of
            // leaving its element unset.
            Status read = Status::Error;
            Length length = 0;
            if (column.cType == CType::Int64) {
                std::int64_t value = 0;
                read = GetInt(number, value, isNull);
                static_cast<std::int64_t*>(column.buffer)[fetched] = value;
                length = static_cast<Length>(sizeof value);
            } else if (column.cType == CType::Char && column.elementBytes > 0) {
                read = GetText(number, text, isNull);
                char* element = static_cast<char*>(column.buffer) + fetched * static_cast<std::size_t>(column.elementBytes);
                // A NULL leaves the previous row's value in text, hence 0 here. With elementBytes
                // 8, a 10-byte text keeps 7 bytes, the NUL goes to index 7 and the indicator says
                // 10, which shows the cut.
                const std::size_t kept = isNull ? 0 : std::min(text.size(), static_cast<std::size_t>(column.elementBytes - 1));
                std::copy_n(text.data(), kept, element);
                element[kept] = '\0';
                length = static_cast<Length>(text.size());
            }
            if (!Succeeded(read))
                return read;
            // One warning marks the whole block, even if later reads succeed.
            if (read == Status::SuccessWithInfo)
                result = read;
            column.indicators[fetched] = isNull ? kNullData : length;
        }
        ++fetched;
    }
    return fetched == 0 ? Status::NoData : result;
}

ConnectionString::ConnectionString(std::string base) : text_(std::move(base))
{
    // Add writes its own separator, so "DSN=a; ;" is first trimmed to "DSN=a".
    while (!text_.empty() && (text_.back() == ';' || text_.back() == ' '))
        text_.pop_back();
}

std::string ConnectionString::QuoteValue(const std::string& value)
{
    const bool needsBraces = value.find_first_of(";{}=") != std::string::npos ||
                             (!value.empty() && (value.front() == ' ' || value.back() == ' '));
    if (!needsBraces)
        return value;
    std::string quoted = "{";
    for (char c : value) {
        quoted += c;
        // Doubling keeps an inner brace from ending the value: a}b becomes {a}}b}.
        if (c == '}')
            quoted += '}';
    }
    quoted += '}';
    return quoted;
}

ConnectionString& ConnectionString::Add(const std::string& keyword, const std::string& value)
{
    if (!text_.empty())
        text_ += ';';
    text_ += keyword + "=" + QuoteValue(value);
    return *this;
}

}  // namespace odbc
