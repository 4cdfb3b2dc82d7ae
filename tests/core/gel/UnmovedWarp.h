#pragma once

// A warp for the tests of average gels in place of the analysis layer's:
// gel 1's pixels on gel 0's frame, unmoved; 0 where gel 1 has none.
#include "core/base/Image16.h"
#include "core/gel/Gel.h"
#include "core/match/PairMatch.h"

#include <algorithm>

inline void WarpUnmoved(PairMatch& match, Gel& warped)
{
    const Image16& target = match.Gel0()->RawImage();
    const Image16& source = match.Gel1()->RawImage();
    Image16& out = warped.RawImage();
    EXPECT_TRUE(out.Create(target.height, target.width, target.width));
    out.Fill(0);
    for (int row = 0; row < std::min(out.height, source.height); ++row)
        for (int column = 0; column < std::min(out.width, source.width); ++column)
            *out.PixelAt(row, column) = *source.PixelAt(row, column);
}
