/*
 * Builds the EUID texts of gels, spots and superspots. Digit encoding stands alone and appends to
 * the caller's text, while both formatters take gel EUIDs already encoded and share PositionText
 * for the coordinates. Missing input gives a fixed marker text, not an error.
 */
#include "core/helpers/Euid.h"

#include "core/base/SaturatingCast.h"

namespace {

constexpr std::uint32_t kBase = 33;
constexpr std::size_t kDigits = 7;

std::string PositionText(double x, double y)
{
    return std::to_string(SaturateTo<int>(x)) + "." + std::to_string(SaturateTo<int>(y));
}

}  // namespace

void EncodeEuidDigits(std::string& text, std::uint32_t value)
{
    std::size_t written = 0;
    // Runs at least once, so zero also yields a digit: 0 gives "0000000", and 34 gives "1100000"
    // (34 = 1 + 1 x 33).
    do {
        text += kEuidAlphabet[value % kBase];
        value /= kBase;
        ++written;
    } while (value != 0);
    for (; written < kDigits; ++written)
        text += '0';
}

std::string FormatSpotEuid(const std::string* gelEuid, double x, double y)
{
    if (gelEuid == nullptr)
        return "EU-NO-SPOT";
    return "EU-" + *gelEuid + ".0-" + PositionText(x, y);
}

std::string FormatSuperSpotEuid(const std::vector<SuperSpotEuidMember>* members)
{
    if (members == nullptr)
        return "EU-NO-SUPERSPOT";
    const SuperSpotEuidMember* first = nullptr;
    int counted = 0;
    for (const SuperSpotEuidMember& m : *members) {
        if (!m.loaded || m.onAverageGel)
            continue;
        ++counted;
        if (first == nullptr || m.gelEuid < first->gelEuid)
            first = &m;
    }
    if (first == nullptr)
        return "EU-CORRUPTED-SUPERSPOT";
    return "EU-" + first->gelEuid + "." + std::to_string(counted) + "-" + PositionText(first->x, first->y);
}
