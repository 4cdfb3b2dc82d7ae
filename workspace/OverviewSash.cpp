#include "workspace/OverviewSash.h"

#include <algorithm>

double ClampSashRatio(double ratio)
{
    // A damaged configuration value must not hide either pane.
    if (!(ratio == ratio))
        return kDefaultSashRatio;
    return std::clamp(ratio, 0.1, 0.9);
}

int SashPositionFor(int height, double storedRatio)
{
    return static_cast<int>(height * ClampSashRatio(storedRatio) + 0.5);
}

int DefaultSashPositionFor(int height)
{
    const int byRatio = SashPositionFor(height, kDefaultSashRatio);
    if (height <= 0)
        return byRatio;
    // On a page of ordinary screen height a quarter leaves the table a
    // handful of rows; the zoom view gives up height down to half the page.
    return std::min(byRatio, std::max(height / 2, height - kDefaultChartPaneHeight));
}
