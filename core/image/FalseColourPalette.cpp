/*
 * Computes the false-colour scale from a few anchor colours and keeps it both as RGB entries and
 * as pixel words. The words are derived from the entries, so the two agree at every index. Each
 * table is a local static built on the first call, and callers share it by const reference.
 */
#include "core/image/FalseColourPalette.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Anchors of the scale, evenly spaced along it; the entries between them are
// interpolated linearly, so the scale has no steps.
constexpr PaletteColour kAnchors[] = {
    {255, 232, 193},  // warm light
    {200, 120, 60},   // amber
    {90, 40, 60},     // dark wine
    {20, 20, 60},     // dark blue
    {0, 120, 160},    // teal
    {60, 220, 230},   // cyan
    {200, 245, 240},  // pale
    {163, 163, 178},  // cool grey
};

std::array<PaletteColour, kFalseColourEntries> BuildPalette()
{
    constexpr std::size_t kSegments = std::size(kAnchors) - 1;
    std::array<PaletteColour, kFalseColourEntries> palette{};
    for (int i = 0; i < kFalseColourEntries; ++i) {
        // Runs from 0 to 7 across the eight anchors. Entry 1000 gives 7000 / 2279, about 3.07, so
        // it lies in segment 3 with f about 0.07.
        const double t = static_cast<double>(i) * kSegments / (kFalseColourEntries - 1);
        // The limit matters for the last entry, where t is 7 and no anchor follows. It becomes
        // segment 6 with f 1, which gives the last anchor exactly.
        const auto segment = std::min(static_cast<std::size_t>(t), kSegments - 1);
        const double f = t - static_cast<double>(segment);
        const PaletteColour& a = kAnchors[segment];
        const PaletteColour& b = kAnchors[segment + 1];
        const auto mix = [f](uint8_t x, uint8_t y) {
            return static_cast<uint8_t>(std::lround(x + (static_cast<double>(y) - x) * f));
        };
        palette[static_cast<std::size_t>(i)] = {mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
    }
    return palette;
}

}  // namespace

const std::array<PaletteColour, kFalseColourEntries>& FalseColourPalette()
{
    static const std::array<PaletteColour, kFalseColourEntries> palette = BuildPalette();
    return palette;
}

const std::array<uint32_t, kFalseColourEntries>& FalseColourPixelWords()
{
    static const std::array<uint32_t, kFalseColourEntries> words = [] {
        std::array<uint32_t, kFalseColourEntries> result{};
        const auto& palette = FalseColourPalette();
        for (std::size_t i = 0; i < result.size(); ++i)
            result[i] = (static_cast<uint32_t>(palette[i].red) << 16) |
                        (static_cast<uint32_t>(palette[i].green) << 8) | palette[i].blue;
        return result;
    }();
    return words;
}
