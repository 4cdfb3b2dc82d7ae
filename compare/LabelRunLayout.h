#pragma once

#include <vector>

// Positions of label boxes along one side of a chart: each box of `size`
// pixels wishes to be centred on its `anchor`, all between `minimum` and
// `maximum`. Overlapping boxes are pushed apart when the side has room for
// them; otherwise they are stacked from the minimum one pixel apart, and
// those that would end at or past the maximum all take the position of the
// first one that did.
struct LabelRunItem {
    int anchor = 0;
    int size = 0;
};

struct LabelRunPlacement {
    int position = 0;     // where the box starts
    int leaderPoint = 0;  // where its leader line meets it
};

std::vector<LabelRunPlacement> LabelRunLayout(const std::vector<LabelRunItem>& items, int minimum, int maximum);
