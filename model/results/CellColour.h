#pragma once

#include "core/helpers/GroupColour.h"
#include "core/helpers/ColourModels.h"

#include <string>

class GelGroup;

// Colours of the results table's cells, in the plain RGB form the model
// keeps. The table shades group colours to a light tint for data cells and
// darkens selected and sorted cells, so that the plain colour stays for the
// header row.

inline constexpr RgbColour kWhiteColour{255, 255, 255};
// The colour of a cell that belongs to no group.
inline constexpr RgbColour kNoGroupColour{220, 220, 219};

// The group's colour; kNoGroupColour for no group or a group without one.
RgbColour GetGroupColour(const GelGroup* group);

// The colour with the same HSL hue and saturation at the given lightness
// (clamped to 0..1): the light tint of data cells at the default.
RgbColour MakeShadedColour(const RgbColour& colour, double lightness = 0.92);

// "#RRGGBB" with upper-case hexadecimal digits, red first.
std::string FormatHtmlColour(const RgbColour& colour);
