/*
 * Keeps settings as text in one sorted map: typed writes turn their value into text and end in
 * WriteString, while typed reads look the text up and parse it again. A missing key, or a text
 * that does not parse in full, gives the caller's default. Groups are nothing but key prefixes
 * ending in a slash, which the map's order keeps together.
 */
#include "core/base/MapConfigStore.h"

#include <charconv>
#include <string_view>
#include <system_error>

namespace {

std::string_view Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Parses the whole text (blanks around it allowed) as a number; false when
// anything is left over or the value does not fit.
template <class Number>
bool ParseWhole(std::string_view text, Number& value)
{
    text = Trimmed(text);
    // std::from_chars accepts a minus but no plus, so "+5" reads as 5 only because the sign is
    // dropped here.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // For "12abc" from_chars succeeds with 12 but stops at the "a", so ptr is not end and the text
    // is refused.
    return ec == std::errc() && ptr == end;
}

template <class Number>
std::string ToText(Number value)
{
    // Ample for a long and for the shortest form of a double, which needs at most 24 characters.
    char buffer[64];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, ptr) : std::string();
}

}  // namespace

std::string MapConfigStore::ReadString(const std::string& key, const std::string& defaultValue) const
{
    const auto found = values_.find(key);
    return found != values_.end() ? found->second : defaultValue;
}

long MapConfigStore::ReadLong(const std::string& key, long defaultValue) const
{
    const auto found = values_.find(key);
    long value = 0;
    return found != values_.end() && ParseWhole(found->second, value) ? value : defaultValue;
}

double MapConfigStore::ReadDouble(const std::string& key, double defaultValue) const
{
    const auto found = values_.find(key);
    double value = 0;
    return found != values_.end() && ParseWhole(found->second, value) ? value : defaultValue;
}

bool MapConfigStore::ReadBool(const std::string& key, bool defaultValue) const
{
    const auto found = values_.find(key);
    long value = 0;
    // A nonzero whole number counts as true, so "2" is true; a word such as "true" does not parse
    // and gives the default.
    return found != values_.end() && ParseWhole(found->second, value) ? value != 0 : defaultValue;
}

bool MapConfigStore::WriteString(const std::string& key, const std::string& value)
{
    values_[key] = value;
    return true;
}

bool MapConfigStore::WriteLong(const std::string& key, long value)
{
    return WriteString(key, ToText(value));
}

bool MapConfigStore::WriteDouble(const std::string& key, double value)
{
    // Shortest text that reads back as the same double.
    return WriteString(key, ToText(value));
}

bool MapConfigStore::WriteBool(const std::string& key, bool value)
{
    return WriteString(key, value ? "1" : "0");
}

bool MapConfigStore::Has(const std::string& key) const
{
    return values_.contains(key);
}

std::vector<std::string> MapConfigStore::ListGroupEntries(const std::string& group) const
{
    // The slash keeps "ab/x" out of group "a". Matching keys are adjacent in the sorted map, so
    // the loop can stop at the first key without the prefix.
    const std::string prefix = group + "/";
    std::vector<std::string> names;
    for (auto it = values_.lower_bound(prefix); it != values_.end() && it->first.starts_with(prefix); ++it) {
        const std::string name = it->first.substr(prefix.size());
        // Only direct entries count: for group "a", "a/b" gives "b", while "a/b/c" is skipped.
        if (!name.empty() && name.find('/') == std::string::npos)
            names.push_back(name);
    }
    return names;
}

bool MapConfigStore::Delete(const std::string& key)
{
    return values_.erase(key) > 0;
}

bool MapConfigStore::Flush()
{
    ++flushes_;
    return true;
}
