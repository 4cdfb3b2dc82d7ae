/*
 * Places the bar groups of a chart from left to right, finds the gel under a point of the chart
 * and turns values into bar heights and short texts. ComputeBarChartGeometry fills the groups that
 * BarX and HitGel read; all three rely on the same 3-pixel gap between bars, so it has to change
 * in all of them together.
 */
#include "compare/BarChartGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

int BarChartGeometry::BarX(int group, int bar) const
{
    const BarGroupGeometry& g = groups[static_cast<std::size_t>(group)];
    return g.x + bar * (g.barWidth + 3);
}

int BarChartGeometry::HitGel(int dx, int dy) const
{
    if (averageView || dy <= 104 || dy > 230)
        return -1;
    for (const BarGroupGeometry& g : groups) {
        if (dx < g.x || dx >= g.x + g.groupWidth)
            continue;
        // Searching from the right finds the last bar that starts at or before dx, so a gap counts
        // to the bar on its left.
        for (int bar = g.bars - 1; bar >= 0; --bar) {
            if (dx >= g.x + bar * (g.barWidth + 3))
                return g.firstGel + bar;
        }
    }
    return -1;
}

BarChartGeometry ComputeBarChartGeometry(std::span<const int> gelsPerGroup, int barWidthSetting, bool averageView)
{
    BarChartGeometry geometry;
    geometry.averageView = averageView;
    const int base = barWidthSetting + BarChartGeometry::kBaseWidth;
    int x = BarChartGeometry::kFirstColumn;
    int firstGel = 0;
    for (const int gels : gelsPerGroup) {
        BarGroupGeometry group;
        // An empty group still takes the space of one bar, which also keeps the division below
        // from dividing by zero.
        group.bars = averageView ? 1 : std::max(gels, 1);
        // Shares the base width among the bars after taking off the gaps. With a base of 100 and 3
        // bars, 94 / 3 rounds to 31, and the group becomes 3 * 34 - 3 = 99 wide.
        group.barWidth = static_cast<int>(static_cast<double>(base - 3 * group.bars + 3) / group.bars + 0.5);
        if (group.barWidth < BarChartGeometry::kMinBarWidth) {
            group.barWidth = BarChartGeometry::kMinBarWidth;
            geometry.raised = true;
        }
        group.groupWidth = group.bars * (group.barWidth + 3) - 3;
        group.x = x;
        group.firstGel = firstGel;
        firstGel += gels;
        x += group.groupWidth + BarChartGeometry::kGap;
        geometry.groups.push_back(group);
    }
    geometry.width = x;
    return geometry;
}

int BarHeight(double value, double scale) { return static_cast<int>(value * scale + 0.5); }

std::string FormatBarValue(double value)
{
    char text[64];
    const double magnitude = std::fabs(value);
    if (magnitude >= 0.001 && magnitude < 10000.0) {
        std::snprintf(text, sizeof text, "%3.2f", value);
        return text;
    }
    // Shortens the exponent that printf pads: 12345 goes from "1.23e+04" to "1.23e4", and 0.0005
    // becomes "5.00e-4".
    std::snprintf(text, sizeof text, "%3.2e", value);
    std::string formatted = text;
    const std::size_t e = formatted.find('e');
    if (e == std::string::npos)
        return formatted;  // inf or nan
    std::string mantissa = formatted.substr(0, e);
    std::string exponent = formatted.substr(e + 1);
    std::string sign;
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
        if (exponent[0] == '-')
            sign = "-";
        exponent.erase(0, 1);
    }
    // An exponent of zeros only, as for the value 0, keeps a single "0".
    const std::size_t digits = exponent.find_first_not_of('0');
    exponent = digits == std::string::npos ? "0" : exponent.substr(digits);
    return mantissa + "e" + sign + exponent;
}

int BarChartColumns(int chosenColumns, int clientWidth, int chartWidth)
{
    if (chosenColumns > 0)
        return chosenColumns;
    // Allows 5 pixels beside each chart and one more margin: 1000 pixels and charts of 200 give
    // 995 / 205 = 4 columns.
    return std::max((clientWidth - 5) / (chartWidth + 5), 1);
}
