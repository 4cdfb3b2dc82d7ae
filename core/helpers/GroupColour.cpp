/*
 * Converts group colours to and from their stored number and picks default colours by index.
 * Packing and unpacking are inverses for every optional colour. The defaults come from the fixed
 * table, and outside it either from a seeded generator or by wrapping round.
 */
#include "core/helpers/GroupColour.h"

#include "core/helpers/NumericHelpers.h"

std::int32_t PackGroupColour(const std::optional<RgbColour>& colour)
{
    if (!colour)
        return 0;
    // The marker byte keeps black (0x02000000) distinct from no colour (0); {255, 200, 0} packs to
    // 0x0200C8FF.
    return static_cast<std::int32_t>(0x02000000u | (std::uint32_t{colour->blue} << 16) |
                                     (std::uint32_t{colour->green} << 8) | std::uint32_t{colour->red});
}

std::optional<RgbColour> UnpackGroupColour(std::int64_t stored)
{
    if (stored == 0)
        return std::nullopt;
    const auto bits = static_cast<std::uint64_t>(stored);
    return RgbColour{static_cast<std::uint8_t>(bits & 0xFF), static_cast<std::uint8_t>((bits >> 8) & 0xFF),
                     static_cast<std::uint8_t>((bits >> 16) & 0xFF)};
}

RgbColour GetDefaultColour(int index)
{
    if (index >= 0 && static_cast<std::size_t>(index) < kDefaultColourTable.size())
        return kDefaultColourTable[static_cast<std::size_t>(index)];
    std::int32_t state = index;
    // A few steps first: the generator's first values of neighbouring seeds
    // lie close together.
    for (int i = 0; i < 3; ++i)
        NextRandom(state);
    // The low byte is left out because low bits of such a generator repeat with short periods.
    const auto bits = static_cast<std::uint32_t>(NextRandom(state));
    return {static_cast<std::uint8_t>(bits >> 24), static_cast<std::uint8_t>(bits >> 16),
            static_cast<std::uint8_t>(bits >> 8)};
}

RgbColour GetDefaultColourCyclic(int index)
{
    const auto size = static_cast<int>(kDefaultColourTable.size());
    // The second remainder makes negative indices valid: -1 gives (-1 + 10) % 10 = 9.
    return kDefaultColourTable[static_cast<std::size_t>(((index % size) + size) % size)];
}
