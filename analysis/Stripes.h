#pragma once

#include "core/base/ProgressScope.h"

#include <algorithm>

// Long loops over an image walk it in stripes of whole rows of about 64K
// pixels: large enough that starting a stripe (and a yield to the event loop)
// costs little next to the work in it, small enough that progress shows and
// Cancel acts promptly (a 28 MP gel gives about 430 stripes).
inline constexpr int kStripePixels = 1 << 16;

inline int StripeRows(int columns)
{
    return std::max(1, kStripePixels / std::max(columns, 1));
}

// What a loop does when the current progress scope is cancelled: stop after
// the stripe in hand (loops that only read, whose caller then checks
// ProgressShouldContinue), or finish (loops that rewrite an image, which must
// not be left half done).
enum class OnCancel { Stop, Finish };

// Calls visit(firstRow, endRow) for consecutive stripes covering [0, rows),
// reporting the fraction done to the current progress scope after each.
// Returns false when the scope was cancelled.
template <class Visit>
[[nodiscard]] bool ForEachStripe(int rows, int columns, Visit&& visit, OnCancel onCancel = OnCancel::Stop)
{
    const int step = StripeRows(columns);
    bool goOn = true;
    for (int first = 0; first < rows;) {
        const int end = first + std::min(step, rows - first);
        visit(first, end);
        first = end;
        goOn = ProgressStep(static_cast<double>(end) / rows) && goOn;
        if (!goOn && onCancel == OnCancel::Stop)
            return false;
    }
    return goOn;
}
