// Any bytes given as a colour-scheme file end in a refused file or a scheme
// that the editor can fit to its bar, turn into the colour table, brighten
// and darken and save again to the same bytes, never in a crash.

#include "bench/fuzz/FuzzFile.h"
#include "core/image/ColourSchemeFile.h"
#include "core/image/ColourSeparator.h"
#include "core/image/ColourTables.h"

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size > kMaxFuzzInputBytes)
        return -1;
    std::optional<ColourSeparatorList> separators = ReadColourSchemeFile(WriteFuzzInput(data, size, ".tqc"));
    if (!separators)
        return 0;
    // What was read is written back unchanged.
    const std::vector<uint8_t> again = EncodeColourScheme(*separators);
    if (again != std::vector<uint8_t>(data, data + size))
        std::abort();
    // The editor's bar at its usual scale (4 table levels a pixel), and a
    // narrow one.
    constexpr double kScale = 4.0;
    const int barWidth = static_cast<int>(kColourTableLevels / kScale + 6.5);
    for (const int width : {barWidth, 7}) {
        ColourSeparatorList copy;
        for (const auto& separator : *separators)
            copy.push_back(std::make_unique<ColourSeparator>(*separator));
        FitSchemeToWidth(copy, width);
        RebuildColourTable(copy, kScale, WorkingColourTable().entries);
        CommitColourTable(copy, kScale);
        ResetWorkingColourTable();
        CollectSegmentColours(copy);
        AdjustSeparatorBrightness(copy, 0.25);
        AdjustSeparatorBrightness(copy, 1.0);
        for (int x = -1; x <= width + 1; x += std::max(1, width / 8)) {
            FindSeparatorNear(copy, x);
            FindSegment(copy, x);
            FindInsertionSegment(copy, x);
        }
        RescaleSeparators(copy, width, width * 2);
        EncodeColourScheme(copy);
    }
    return 0;
}
