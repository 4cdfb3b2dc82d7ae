#pragma once

// The overview page's sash as a fraction of the page's height, kept in the
// configuration as "P1".
inline constexpr const char* kOverviewSashKey = "P1";
inline constexpr double kDefaultSashRatio = 0.75;
// Height the chart pane keeps under the default ratio: the spot table's two
// header rows, about a dozen superspot rows and the page tabs.
inline constexpr int kDefaultChartPaneHeight = 340;

// A stored ratio applied within 0.1 .. 0.9.
double ClampSashRatio(double ratio);
// The sash position for a page `height` pixels high: the clamped ratio of
// it, rounded; 0 means "leave the sash alone".
int SashPositionFor(int height, double storedRatio);
// The sash position while the user has not placed the sash: the default
// ratio, raised so that the chart pane below keeps kDefaultChartPaneHeight
// pixels as long as the zoom view above keeps half of the page; 0 for a
// page of no height.
int DefaultSashPositionFor(int height);
