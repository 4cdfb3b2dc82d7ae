#pragma once

// The scale of a range slider: `steps` positions between the bounds lower
// and upper, linear or logarithmic. The logarithmic scale maps the fraction
// f of the range to ln(999 f + 1) / ln(1000), so it also works with a lower
// bound of 0. Degenerate scales (equal bounds, no positions) map everything
// to position 0 and back to the lower bound instead of dividing by zero.
struct RangeSliderScale {
    double lower = 0.0;
    double upper = 1.0;
    bool logarithmic = false;
    int steps = 0;

    // The position of a value: the integer part of f n + 0.5.
    int PositionOf(double value) const;
    // The value of a position, at full precision.
    double ValueAt(int position) const;
    // The scale position under client x of a control `width` pixels wide
    // (its track runs 8 pixels shorter); none when the width is 8 or less
    // or the bounds are equal.
    bool PositionAtPixel(int x, int width, int& position) const;
    // The x of a handle at `position` on a control `width` pixels wide; 0
    // when the scale has a single position.
    int PixelOf(int position, int width) const;
};
