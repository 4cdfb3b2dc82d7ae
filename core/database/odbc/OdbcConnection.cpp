#include "core/database/odbc/OdbcConnection.h"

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

ConnectionString::ConnectionString(std::string base) : text_(std::move(base))
{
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
