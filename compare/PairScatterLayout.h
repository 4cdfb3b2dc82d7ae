#pragma once

#include "compare/ScatterMapping.h"

// Where the scatter page of the pair-match window puts its three parts in a
// client area of width x height pixels, with a 10-pixel margin: the colour
// picker and the colour bar side by side along the top, each half of the
// width less the margins and 2/15 of the height less two margins high, and
// the plot below them over both columns down to the bottom margin.
//
// A page so low that the bar would have no height keeps bars 1 pixel high
// (and every part at least 1 x 1), so that the bar never gets a size of
// zero or less.
struct PairScatterLayout {
    static constexpr int kMargin = 10;

    ScatterRect picker;
    ScatterRect bar;
    ScatterRect plot;
    // The bar width the separators are placed on.
    int barWidth = 1;
};

PairScatterLayout ComputePairScatterLayout(int width, int height);
