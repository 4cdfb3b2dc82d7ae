#include "compare/PairScatterLayout.h"

#include <algorithm>

PairScatterLayout ComputePairScatterLayout(int width, int height)
{
    constexpr int m = PairScatterLayout::kMargin;
    // 0.13333... is 2/15 as a double; the product is truncated toward zero.
    const int barHeight = std::max(static_cast<int>(height * 0.13333333333333333 - 2 * m), 1);
    const int barWidth = std::max((width - 3 * m) / 2, 1);

    PairScatterLayout layout;
    layout.barWidth = barWidth;
    layout.picker = {m, m, barWidth, barHeight};
    layout.bar = {barWidth + 2 * m, m, barWidth, barHeight};
    // From (m, bh + 2m) to (2m + 2bw, H - m), both corners included.
    const int top = barHeight + 2 * m;
    layout.plot = {m, top, std::max(2 * m + 2 * barWidth - m + 1, 1), std::max(height - m - top + 1, 1)};
    return layout;
}
