#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 walking for the text writers that escape characters as numeric
// character references ("&#233;").
//
// Texts are std::string holding UTF-8. A well-formed multi-byte sequence
// stands for one code point; a byte that does not start a well-formed
// sequence (stray continuation byte, truncated or overlong sequence, encoded
// surrogate, value above U+10FFFF) stands for itself, so Latin-1 bytes that
// slipped into a text still come out as the character they meant there.
struct Utf8Char {
    char32_t value = 0;   // the code point, or the lone byte's value
    size_t length = 0;    // bytes consumed: 1 to 4; 0 only at the end of the text
    bool valid = false;   // false when `value` is a lone byte of malformed UTF-8
};

// The character that begins at byte `pos` of `text`; length 0 when pos is at
// or past the end.
Utf8Char DecodeUtf8Char(std::string_view text, size_t pos);

// Appends `text` to `out`, copying each character for which keep(value) is
// true and writing every other one as "&#" + its decimal value + ";".
// Malformed bytes are never kept.
void AppendCharacterReferences(std::string_view text, bool (*keep)(char32_t), std::string& out);
