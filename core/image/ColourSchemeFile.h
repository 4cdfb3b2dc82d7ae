#pragma once

#include "core/image/ColourSeparator.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Colour-scheme files (".tqc"): little-endian, no header. A 32-bit count n,
// then n records of 10 bytes: the separator's bar position (int32), the red,
// green and blue of its colour below, then of its colour above. Records
// follow the bar's order, first and last separator included, so a file is
// 4 + 10 n bytes. The no-colour bit and the cached values are not stored.
//
// A file is refused (read like one that cannot be opened) when its length
// is not 4 + 10 n, n is below 2, a position decreases or the last position
// is not positive: its last separator marks the bar's right end, which the
// reader scales every position by.

std::vector<std::uint8_t> EncodeColourScheme(const ColourSeparatorList& separators);
// The separators of a file's bytes, or none when the file is refused.
[[nodiscard]] std::optional<ColourSeparatorList> DecodeColourScheme(std::span<const std::uint8_t> bytes);

// The file written whole or not at all (OutputFile: a link planted under
// the name is replaced, never followed; a folder, a device or a named pipe
// is not replaced). False when it cannot be made or fully written, with the
// reason in `error` ("cannot write '<path>': not a regular file").
[[nodiscard]] bool WriteColourSchemeFile(const std::string& path, const ColourSeparatorList& separators,
                                         std::string& error);
[[nodiscard]] bool WriteColourSchemeFile(const std::string& path, const ColourSeparatorList& separators);
// None when the file cannot be opened or is refused.
[[nodiscard]] std::optional<ColourSeparatorList> ReadColourSchemeFile(const std::string& path);

// Every position scaled so that the last one lands on `width`:
// floor(width / last x position + 0.5).
void FitSchemeToWidth(ColourSeparatorList& separators, int width);

// The text after the last "/" or "\" of the path.
std::string SchemeFileName(const std::string& path);
