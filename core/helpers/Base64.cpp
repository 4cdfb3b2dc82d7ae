/*
 * Converts between bytes and Base64 text through one alphabet and a reverse table built from it at
 * compile time. Encoding takes whole groups of three bytes, then fills up a short last group;
 * decoding shifts characters through a small bit buffer. Decoding reports no bad input, so a
 * caller that must tell it apart asks IsBase64Text.
 */
#include "core/helpers/Base64.h"

#include <algorithm>
#include <array>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The six bits of each character; 0 for characters outside the alphabet.
constexpr std::array<uint8_t, 256> MakeDecodeTable()
{
    std::array<uint8_t, 256> table{};
    for (uint8_t i = 0; i < 64; ++i)
        table[static_cast<uint8_t>(kAlphabet[i])] = i;
    return table;
}

constexpr std::array<uint8_t, 256> kDecode = MakeDecodeTable();

bool InAlphabet(char c)
{
    // 'A' has the value 0, which is also the entry of characters outside the alphabet, so it needs
    // its own test.
    return kDecode[static_cast<uint8_t>(c)] != 0 || c == 'A';
}

}  // namespace

void Base64Encode(std::string& output, std::span<const uint8_t> bytes)
{
    output.clear();
    // Rounded up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    output.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t group = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        output += kAlphabet[(group >> 18) & 63];
        output += kAlphabet[(group >> 12) & 63];
        output += kAlphabet[(group >> 6) & 63];
        output += kAlphabet[group & 63];
    }
    const size_t rest = bytes.size() - i;
    if (rest == 0)
        return;
    // One or two bytes are left, and the absent low bits stay zero: the single byte 0x4D becomes
    // "TQ==".
    uint32_t group = uint32_t{bytes[i]} << 16;
    if (rest == 2)
        group |= uint32_t{bytes[i + 1]} << 8;
    output += kAlphabet[(group >> 18) & 63];
    output += kAlphabet[(group >> 12) & 63];
    output += rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    output += '=';
}

std::string Base64Encode(std::span<const uint8_t> bytes)
{
    std::string out;
    Base64Encode(out, bytes);
    return out;
}

std::vector<uint8_t> Base64Decode(std::string_view text)
{
    // Without a '=' find returns npos, the largest size_t, so the whole text is taken.
    const size_t chars = std::min(text.find('='), text.size());
    std::vector<uint8_t> out;
    out.reserve(chars / 4 * 3 + 2);
    uint32_t bits = 0;
    int count = 0;   // bits held in `bits`
    for (size_t i = 0; i < chars; ++i) {
        bits = (bits << 6) | kDecode[static_cast<uint8_t>(text[i])];
        count += 6;
        // For "TQ" the buffer holds 19 << 6 | 16 = 1232 in 12 bits; shifted right by 4 this gives
        // 77, or 0x4D. The four bits left over at the end are dropped.
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<uint8_t>(bits >> count));
            bits &= (1u << count) - 1;
        }
    }
    return out;
}

bool IsBase64Text(std::string_view text)
{
    const size_t fill = std::min(text.find('='), text.size());
    if (!std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(fill), InAlphabet))
        return false;
    const std::string_view tail = text.substr(fill);
    return tail.size() <= 2 && tail.find_first_not_of('=') == std::string_view::npos;
}
