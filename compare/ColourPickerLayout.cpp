/*
 * Derives all areas from the height: 300 x 140 gives c = 20, the field (10, 10) to (100, 120) and
 * strips from x = 120 to 280.
 */
#include "compare/ColourPickerLayout.h"

#include <cmath>

namespace {

int Round(double v)
{
    return static_cast<int>(std::lround(v));
}

}  // namespace

ColourPickerLayout LayOutColourPicker(int width, int height)
{
    ColourPickerLayout layout;
    const double c = height / 7.0;
    layout.c = c;
    // Below 70 pixels of height the field keeps only half of c as its lower margin, to stay
    // usable.
    if (c < 10) {
        const int t = Round(c / 2);
        layout.field = {t, t, Round(width / 3.0), Round(height - c / 2)};
    } else {
        const int t = static_cast<int>(std::floor((c + 1) / 2));
        layout.field = {t, t, Round(width / 3.0), Round(height - c)};
    }
    const double left = layout.field.right + c;
    layout.hue = {Round(left), Round(c), Round(width - c), Round(3 * c)};
    layout.brightness = {Round(left), Round(4 * c), Round(width - c), Round(6 * c)};
    return layout;
}
