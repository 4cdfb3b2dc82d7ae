/*
 * Holds the label style shared by the whole program and turns it, with the mode bits and a scale,
 * into plain pen and brush values. ComputeLabelPaint reads only its arguments, so it needs no
 * device context.
 */
#include "viewer/SpotLabelStyle.h"

#include "gui/WindowConstants.h"

#include <algorithm>
#include <cmath>

SpotLabelStyle SpotLabelStyle::Defaults()
{
    SpotLabelStyle style;
    style.font = window_constants::SpotLabelFont();
    return style;
}

SpotLabelStyle& CurrentSpotLabelStyle()
{
    static SpotLabelStyle style = SpotLabelStyle::Defaults();
    return style;
}

LabelPaint ComputeLabelPaint(const SpotLabelStyle& style, int mode, float scale)
{
    const bool highlighted = (mode & label_mode::kHighlighted) != 0;
    const wxColour colour = highlighted ? style.highlightedBorderColour : style.borderColour;
    // At least 1, so that scaling down never loses a visible line: width 1 at scale 0.3 rounds to
    // 0 and becomes 1.
    const auto scaled = [scale](int width) { return std::max(1, static_cast<int>(std::lround(width * scale))); };
    LabelPaint paint;
    if ((mode & label_mode::kArrow) != 0) {
        // A switched-off arrow returns with neither pen nor brush; the border and background
        // settings play no part in arrow mode.
        if (style.arrowWidth == 0 || style.noArrow)
            return paint;
        paint.penShown = true;
        paint.penColour = colour;
        paint.penWidth = scaled(style.arrowWidth);
        paint.brushShown = true;
        paint.brushColour = colour;
        return paint;
    }
    if (style.borderWidth != 0 && !style.noBorder) {
        paint.penShown = true;
        paint.penColour = colour;
        paint.penWidth = scaled(style.borderWidth);
    }
    if (!style.transparentBackground) {
        paint.brushShown = true;
        paint.brushColour = highlighted ? style.highlightedBackgroundColour : style.backgroundColour;
    }
    return paint;
}
