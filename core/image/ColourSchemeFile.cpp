/*
 * Converts a list of colour separators to bytes and back, in memory or through a file, and
 * stretches a list to a new width. The data is a 32-bit count, low byte first, followed by a
 * fixed-size record for each separator. Writing encodes the whole list before WriteWholeFile gets
 * it; reading compares the file's length with the count and leaves the remaining checks to
 * DecodeColourScheme. A decoded list has at least two separators in non-descending order, the last
 * one above zero, which is what FitSchemeToWidth needs as its divisor.
 */
#include "core/image/ColourSchemeFile.h"

#include "core/base/OutputFile.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <string_view>

namespace {

// Four bytes of position, then three each (red, green, blue) for the colour below and the colour
// above.
constexpr std::size_t kRecordSize = 10;

// Shifting makes the byte order independent of the machine: 258 is stored as 02 01 00 00. GetInt32
// must mirror this.
void PutInt32(std::vector<std::uint8_t>& out, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>((bits >> shift) & 0xFF));
}

// The caller makes sure that four bytes exist at offset. Reading from the highest byte down lets
// each shift make room for the next.
std::int32_t GetInt32(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i)
        bits = (bits << 8) | bytes[offset + static_cast<std::size_t>(i)];
    return static_cast<std::int32_t>(bits);
}

void PutRgb(std::vector<std::uint8_t>& out, PackedColour colour)
{
    out.push_back(static_cast<std::uint8_t>(RedOf(colour)));
    out.push_back(static_cast<std::uint8_t>(GreenOf(colour)));
    out.push_back(static_cast<std::uint8_t>(BlueOf(colour)));
}

PackedColour GetRgb(std::span<const std::uint8_t> bytes, std::size_t offset)
{
    return PackColour(bytes[offset], bytes[offset + 1], bytes[offset + 2]);
}

}  // namespace

// The list is not checked here: one with fewer than two separators or with descending positions is
// encoded, but DecodeColourScheme refuses the result.
std::vector<std::uint8_t> EncodeColourScheme(const ColourSeparatorList& separators)
{
    std::vector<std::uint8_t> out;
    out.reserve(4 + kRecordSize * separators.size());
    PutInt32(out, static_cast<std::int32_t>(separators.size()));
    for (const auto& separator : separators) {
        PutInt32(out, separator->position);
        PutRgb(out, separator->colourBelow);
        PutRgb(out, separator->colourAbove);
    }
    return out;
}

std::optional<ColourSeparatorList> DecodeColourScheme(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < 4)
        return std::nullopt;
    const std::int64_t count = GetInt32(bytes, 0);
    // A negative count fails the first test before the cast could turn it into a huge number. The
    // length has to match exactly: 3 separators need 4 + 30 = 34 bytes.
    if (count < 2 || static_cast<std::uint64_t>(count) * kRecordSize != bytes.size() - 4)
        return std::nullopt;
    ColourSeparatorList separators;
    separators.reserve(static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k) {
        const std::size_t offset = 4 + kRecordSize * k;
        const int position = GetInt32(bytes, offset);
        // Equal neighbouring positions are accepted; only a step backwards is refused.
        if (!separators.empty() && position < separators.back()->position)
            return std::nullopt;
        separators.push_back(
            std::make_unique<ColourSeparator>(position, GetRgb(bytes, offset + 4), GetRgb(bytes, offset + 7)));
    }
    // The order check makes the last position the largest, so this also refuses lists without a
    // positive position.
    if (separators.back()->position <= 0)
        return std::nullopt;
    return separators;
}

bool WriteColourSchemeFile(const std::string& path, const ColourSeparatorList& separators, std::string& error)
{
    const std::vector<std::uint8_t> bytes = EncodeColourScheme(separators);
    return WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}

bool WriteColourSchemeFile(const std::string& path, const ColourSeparatorList& separators)
{
    std::string error;
    return WriteColourSchemeFile(path, separators, error);
}

std::optional<ColourSeparatorList> ReadColourSchemeFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::uint8_t head[4];
    if (!file.read(reinterpret_cast<char*>(head), 4))
        return std::nullopt;
    const std::int64_t count = GetInt32(head, 0);
    // The count decides the length before anything is allocated; one byte
    // more than that length refuses the file as well.
    if (count < 2 || count > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    const std::uint64_t expected = static_cast<std::uint64_t>(count) * kRecordSize;
    file.seekg(0, std::ios::end);
    const std::streamoff length = file.tellg();
    if (length < 0 || static_cast<std::uint64_t>(length) != expected + 4)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(expected + 4));
    // Back to the start, since DecodeColourScheme expects the count in front of the records.
    file.seekg(0, std::ios::beg);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return std::nullopt;
    return DecodeColourScheme(bytes);
}

void FitSchemeToWidth(ColourSeparatorList& separators, int width)
{
    if (separators.empty() || separators.back()->position <= 0)
        return;
    // Computed before the loop, because the loop overwrites the last position too. Positions 0, 50
    // and 200 fitted to width 100 use the factor 0.5 and become 0, 25 and 100.
    const double factor = static_cast<double>(width) / separators.back()->position;
    // Adding 0.5 before floor rounds halves upwards, also below zero (-2.5 gives -2), and the
    // clamp keeps the value within the range of int before the cast.
    for (auto& separator : separators)
        separator->position = static_cast<int>(
            std::clamp(std::floor(factor * separator->position + 0.5), -2147483648.0, 2147483647.0));
}

std::string SchemeFileName(const std::string& path)
{
    const std::size_t cut = path.find_last_of("/\\");
    // Either kind of slash ends the directory part. A path without one is returned whole, and one
    // that ends in a slash gives an empty name.
    return cut == std::string::npos ? path : path.substr(cut + 1);
}
