#pragma once

// The overview page's sash as a fraction of the page's height, kept in the
// configuration as "P1".
inline constexpr const char* kOverviewSashKey = "P1";
inline constexpr double kDefaultSashRatio = 0.75;

// A stored ratio applied within 0.1 .. 0.9.
double ClampSashRatio(double ratio);
// The sash position for a page `height` pixels high: the clamped ratio of
// it, rounded; 0 means "leave the sash alone".
int SashPositionFor(int height, double storedRatio);
