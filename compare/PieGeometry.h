#pragma once

#include <string>
#include <vector>

// The slices of a pie chart for a client size, without drawing: the first
// slice starts at the upper right (-pi/4) and slices follow clockwise on
// screen, each shrunk by a gap of 0.03 radians at both ends and drawn around
// an apex moved outward along its bisector. A slice narrower than 0.095
// radians is not drawn; one wider than 0.38 radians shows its percentage.
struct PiePoint {
    double x = 0.0;
    double y = 0.0;
};

struct PieSlice {
    double angle = 0.0;     // radians
    PiePoint start;         // rim point at the start (after the gap)
    PiePoint end;           // rim point at the end (before the gap)
    PiePoint apex;          // the centre moved outward along the bisector
    PiePoint middle;        // rim point on the bisector
    bool drawn = false;
    std::string percentText;  // empty when the slice is too narrow
    PiePoint percentAt;       // centre of the percentage text
};

struct PieGeometry {
    static constexpr double kGap = 0.03;
    static constexpr double kLabelAngle = 0.38;
    static constexpr double kStartAngle = -0.7853981633974484;
    static constexpr int kShadowOffset = 3;

    PieGeometry(int width, int height);

    // The slices of the values with every point moved by `offset` in both
    // directions. A total of 0 gives slices of angle 0, none drawn.
    std::vector<PieSlice> Slices(const std::vector<double>& values, int offset) const;

    // Font sizes in points, growing with the pie: 0.14 x radius for the
    // percentages, 0.11 x radius for the label boxes and the title, at least
    // 1. They stop growing at kMaxPercentPoints and kMaxLabelPoints: on an
    // enlarged chart area the texts otherwise grew to headline size and the
    // label boxes covered the pie.
    static constexpr int kMaxPercentPoints = 16;
    static constexpr int kMaxLabelPoints = 12;
    int PercentFontPoints() const;
    int LabelFontPoints() const;

    int width;
    int height;
    double radius;
    int boxX, boxY, boxSide;  // the square around the pie with the shadow margin
};
