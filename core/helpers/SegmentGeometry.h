#pragma once

// Where two segments cross, for outline splitting and the clipping of lines
// and labels at a box. Points are (x, y); a crossing exactly at an end point
// does not count.
struct IntPoint {
    int x = 0;
    int y = 0;
};

// The crossing of segment A (x1, y1)-(x2, y2) with segment B
// (x3, y3)-(x4, y4), truncated to integers: false for parallel segments or
// when the crossing lies outside B (or, with `testA`, outside A; a segment A
// that is a single point then never crosses).
bool IntersectSegments(IntPoint& point, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                       bool testA);

// The crossings of the segment with a vertical side of the box (left, else
// right) and with a horizontal side (top, else bottom); true only when both
// are found. The box covers columns x .. x + width - 1 and rows
// y .. y + height - 1.
bool IntersectSegmentWithRect(int x, int y, int width, int height, float x1, float y1, float x2, float y2,
                              IntPoint& verticalSide, IntPoint& horizontalSide, bool testSegment);
