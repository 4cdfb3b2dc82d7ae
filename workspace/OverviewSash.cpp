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
