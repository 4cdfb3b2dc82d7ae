#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Base64 of RFC 4648 (alphabet A-Z a-z 0-9 + /), as the stored password and
// the report files carry binary data in text.

// Sets `output` to the Base64 text of `bytes`: the last group of four
// characters filled with '=', no line breaks; no bytes give the empty text.
void Base64Encode(std::string& output, std::span<const uint8_t> bytes);
std::string Base64Encode(std::span<const uint8_t> bytes);

// Decodes leniently and never fails: decoding stops at the first '='; a
// character outside the alphabet (a space, a line break, a '-') counts as
// zero bits; n characters before the first '=' give floor(3n / 4) bytes, so
// a text whose final '=' is missing decodes to the same bytes.
std::vector<uint8_t> Base64Decode(std::string_view text);

// True when `text` is alphabet characters followed by at most two '=': what
// Base64Encode writes, or the same with fill characters missing.
bool IsBase64Text(std::string_view text);
