#pragma once

#include "analysis/PixelView.h"

#include <cstdint>

// The clamped linear intensity map: v becomes a * v + b, raised to `low` when
// below it and then lowered to `high` when above it (so `high` wins when the
// bounds cross), and finally kept inside 0..65535 so that it fits the pixel.
// Scaling (a = U, b = 0) and inversion (a = -1, b = M) of gel images use it.
inline uint16_t MapLinearClamped(uint16_t v, int64_t a, int64_t b, int64_t low, int64_t high)
{
    int64_t e = b + a * v;
    if (e < low)
        e = low;
    if (e > high)
        e = high;
    return static_cast<uint16_t>(e < 0 ? 0 : (e > 65535 ? 65535 : e));
}

// Applies MapLinearClamped to every pixel of the view, stripe by stripe,
// showing progress; it runs to the end even when cancelled. The padding
// between width and stride is not touched.
void MapIntensitiesLinear(MutableGrayView image, int a, int b, int low, int high);
