/*
 * Walks UTF-8 text character by character and copies or escapes each one.
 * AppendCharacterReferences advances by the length DecodeUtf8Char reports, which is at least 1
 * inside the text, so the loop also ends on malformed input.
 */
#include "core/helpers/Utf8.h"

#include <cstdint>

Utf8Char DecodeUtf8Char(std::string_view text, size_t pos)
{
    if (pos >= text.size())
        return {};
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[pos + i]); };
    const uint8_t lead = byte(0);
    const Utf8Char lone{lead, 1, false};
    if (lead < 0x80)
        return {lead, 1, true};

    // Sequence length and the smallest code point that needs it (anything
    // smaller is an overlong form).
    size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return lone;   // continuation byte, C0/C1 or F5..FF
    }
    // pos is below the size here, so the difference cannot wrap, and the test keeps byte(i) inside
    // the text.
    if (text.size() - pos < length)
        return lone;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return lone;
        // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 41 = 233.
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // E0 80 80 gives 0, below 0x800, so only E0 is consumed and the next call starts at the first
    // 80.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return lone;
    return {value, length, true};
}

void AppendCharacterReferences(std::string_view text, bool (*keep)(char32_t), std::string& out)
{
    for (size_t pos = 0; pos < text.size();) {
        const Utf8Char c = DecodeUtf8Char(text, pos);
        if (c.valid && keep(c.value)) {
            out.append(text.substr(pos, c.length));
        } else {
            out += "&#";
            out += std::to_string(static_cast<uint32_t>(c.value));
            out += ';';
        }
        pos += c.length;
    }
}
