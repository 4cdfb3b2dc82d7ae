#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// SqlParam: one value for a `?` of a statement, bound by the database manager
// so that no value ever becomes part of the statement's text.
//
// A text carries the size of its column in characters (0: unlimited). A text
// longer than that is refused before anything is sent, on every engine alike,
// rather than cut or left to the engine.
struct SqlParam {
    enum class Kind { Null, Int, Real, Text, Blob };

    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes;            // text (UTF-8) or binary
    std::size_t columnChars = 0;  // texts only

    static SqlParam Null() { return {}; }
    static SqlParam Int(std::int64_t v) { return {Kind::Int, v, 0, {}, 0}; }
    static SqlParam Real(double v) { return {Kind::Real, 0, v, {}, 0}; }
    static SqlParam Text(std::string v, std::size_t columnChars = 0)
    {
        return {Kind::Text, 0, 0, std::move(v), columnChars};
    }
    static SqlParam Blob(const void* data, std::size_t size)
    {
        const char* p = static_cast<const char*>(data);
        return {Kind::Blob, 0, 0, std::string(p, p + size), 0};
    }
    // An integer, or NULL when it equals `nullMarker`.
    static SqlParam IntOrNull(std::int64_t v, std::int64_t nullMarker) { return v == nullMarker ? Null() : Int(v); }
};

using SqlParams = std::vector<SqlParam>;

// Characters of a UTF-8 text (every byte that does not continue a sequence).
std::size_t Utf8Length(const std::string& text);

// A number as SQL text in the C locale with the fewest digits that read back
// as the same double; "NULL" for infinities and NaN, which SQL cannot hold.
std::string SqlNumber(double value);
