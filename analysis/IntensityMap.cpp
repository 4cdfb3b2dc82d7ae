#include "analysis/IntensityMap.h"

#include "analysis/Stripes.h"

#include <algorithm>
#include <cstdlib>

namespace {

// When every result of the map fits in 32 bits the loop works in int32, which
// the compiler vectorises; the general rule needs 64 bits.
bool FitsInt32(int64_t a, int64_t b)
{
    constexpr int64_t kLimit = int64_t(1) << 31;
    return std::llabs(a) * 65535 + std::llabs(b) < kLimit;
}

void MapRows32(MutableGrayView image, int firstRow, int endRow, int32_t a, int32_t b, int32_t low, int32_t high)
{
    // The rule's bounds and the pixel range folded into one pair: high wins
    // over low as in the rule, and both stay inside 0..65535.
    const int32_t floorValue = std::clamp(std::min(low, high), int32_t{0}, int32_t{65535});
    const int32_t hi = std::clamp(high, int32_t{0}, int32_t{65535});
    for (int r = firstRow; r < endRow; ++r) {
        uint16_t* row = image.RowAt(r);
        for (int c = 0; c < image.columns; ++c) {
            int32_t e = b + a * row[c];
            e = e < floorValue ? floorValue : e;
            e = e > hi ? hi : e;
            row[c] = static_cast<uint16_t>(e);
        }
    }
}

}  // namespace

void MapIntensitiesLinear(MutableGrayView image, int a, int b, int low, int high)
{
    if (image.IsEmpty())
        return;
    const bool narrow = FitsInt32(a, b);
    // Half a mapped image is worth less than the rest of the pass: finish.
    // The pass finishes; a cancel reaches the caller through ProgressShouldContinue.
    static_cast<void>(ForEachStripe(image.rows, image.columns, [&](int firstRow, int endRow) {
        if (narrow) {
            MapRows32(image, firstRow, endRow, a, b, low, high);
            return;
        }
        for (int r = firstRow; r < endRow; ++r) {
            uint16_t* row = image.RowAt(r);
            for (int c = 0; c < image.columns; ++c)
                row[c] = MapLinearClamped(row[c], a, b, low, high);
        }
    }, OnCancel::Finish));
}
