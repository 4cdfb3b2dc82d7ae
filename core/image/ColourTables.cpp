#include "core/image/ColourTables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Bar pixels per table entry of the built-in scheme's editor.
constexpr double kBuiltInScale = 4.0;

ColourTableEntries BuiltInEntries()
{
    ColourTableEntries entries{};
    RebuildColourTable(BuiltInSeparators(), kBuiltInScale, entries);
    return entries;
}

// Kept far inside 64 bits whatever a scheme file holds.
int64_t TableIndex(int position, double scale)
{
    return static_cast<int64_t>(std::clamp(std::floor(position * scale + 0.5), -1e15, 1e15));
}

}  // namespace

ColourTable& WorkingColourTable()
{
    static ColourTable table{kColourTableLevels, BuiltInEntries()};
    return table;
}

ColourTableEntries& CommittedColourTable()
{
    static ColourTableEntries entries = BuiltInEntries();
    return entries;
}

std::vector<int>& CommittedSeparatorIndices()
{
    static std::vector<int> indices = {128, 252, 380, 508, 1032, 1564, 1916};
    return indices;
}

ColourSeparatorList BuiltInSeparators()
{
    struct Stop {
        int position;
        PackedColour colour;
    };
    // Table indices 0, 128, 252, 380, 508, 1032, 1564, 1916 and 2280.
    static constexpr Stop kStops[] = {
        {0, PackColour(193, 232, 255)},   {32, PackColour(2, 0, 58)},       {63, PackColour(224, 204, 6)},
        {95, PackColour(255, 232, 0)},    {127, PackColour(160, 134, 0)},   {258, PackColour(198, 240, 255)},
        {391, PackColour(33, 11, 30)},    {479, PackColour(255, 255, 255)}, {570, PackColour(178, 163, 163)},
    };
    ColourSeparatorList separators;
    const std::size_t last = std::size(kStops) - 1;
    for (std::size_t i = 0; i <= last; ++i) {
        const PackedColour below = i == 0 ? kUnsetColour : kStops[i].colour;
        const PackedColour above = i == last ? kUnsetColour : kStops[i].colour;
        separators.push_back(std::make_unique<ColourSeparator>(kStops[i].position, below, above));
    }
    return separators;
}

void RebuildColourTable(const ColourSeparatorList& separators, double scale, ColourTableEntries& entries)
{
    if (separators.empty())
        return;
    int64_t b = TableIndex(separators.front()->position, scale);
    for (std::size_t i = 1; i < separators.size(); ++i) {
        const int64_t a = b;
        b = TableIndex(separators[i]->position, scale);
        if (a >= b)
            continue;
        const PackedColour from = separators[i - 1]->colourAbove;
        const PackedColour to = separators[i]->colourBelow;
        // b - a - 1 is 0 for neighbours one index apart: that one entry
        // takes the left colour instead of dividing by zero.
        const int64_t span = b - a - 1;
        // Only the indices inside the table are visited, whatever the span.
        const int64_t first = std::max<int64_t>(0, -a);
        const int64_t end = std::min<int64_t>(b - a, kColourTableLevels + 1 - a);
        for (int64_t k = first; k < end; ++k) {
            const int percent =
                span == 0 ? 0 : static_cast<int>(std::floor(static_cast<double>(k) * 100.0 / static_cast<double>(span) + 0.5));
            entries[static_cast<std::size_t>(a + k)] = TableEntryOf(BlendColours(percent, from, to));
        }
    }
}

void ResetWorkingColourTable()
{
    WorkingColourTable().entries = CommittedColourTable();
}

void CommitColourTable(const ColourSeparatorList& separators, double scale)
{
    CommittedColourTable() = WorkingColourTable().entries;
    auto& indices = CommittedSeparatorIndices();
    indices.clear();
    for (std::size_t i = 1; i + 1 < separators.size(); ++i)
        // Truncated, and held to int: a scheme file's far positions times
        // the scale do not fit (the indices outside the table are passed
        // over where they are read).
        indices.push_back(static_cast<int>(
            std::clamp(std::trunc(separators[i]->position * scale), -2147483648.0, 2147483647.0)));
}
