#pragma once

#include <span>
#include <string>
#include <vector>

// The geometry of one bar chart of the bar charts window, in pixels
// relative to the chart's top left: group columns from x 40 with gaps of 5,
// bars inside a column with gaps of 3, bars standing on row 205 of a chart
// 260 pixels high.
struct BarGroupGeometry {
    int bars = 0;       // one per gel, or one in average view
    int barWidth = 0;   // at least kMinBarWidth
    int groupWidth = 0; // bars x (barWidth + 3) - 3
    int x = 0;          // left edge of the column
    int firstGel = 0;   // the group's first gel among the compared gels
};

struct BarChartGeometry {
    static constexpr int kChartHeight = 260;
    static constexpr int kGap = 5;
    static constexpr int kFirstColumn = 40;
    static constexpr int kBarBase = 205;
    static constexpr int kMinBarWidth = 15;
    // The width the bar width setting adds to.
    static constexpr int kBaseWidth = 60;

    std::vector<BarGroupGeometry> groups;
    int width = kFirstColumn;  // 40 + the sum of (group width + 5)
    // Some bar was narrower than kMinBarWidth and was widened to it.
    bool raised = false;
    bool averageView = false;

    // The x of bar `bar` of group `group`.
    int BarX(int group, int bar) const;
    // The compared gel whose bar lies under (dx, dy): only below the number
    // rows (104 < dy <= 230); a pointer in the gap after a bar counts for
    // that bar; -1 outside every column and in average view.
    int HitGel(int dx, int dy) const;
};

// The layout of charts for groups of `gelsPerGroup` gels with the window's
// bar width setting (bars are setting + 60 pixels per group wide in all).
BarChartGeometry ComputeBarChartGeometry(std::span<const int> gelsPerGroup, int barWidthSetting, bool averageView);

// A bar's height in pixels for a value at a scale (pixels per unit).
int BarHeight(double value, double scale);

// A chart number: "%3.2f" for 0.001 <= |x| < 10000, else "%3.2e" with a
// short exponent (1.50e5, 2.00e-4, 0.00e0).
std::string FormatBarValue(double value);

// The number of chart columns: the chosen count, else as many charts
// (width + 5 each) as fit beside a 5-pixel margin, at least one.
int BarChartColumns(int chosenColumns, int clientWidth, int chartWidth);
