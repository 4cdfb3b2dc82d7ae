#pragma once

#include "core/helpers/GroupColour.h"

// Colour-model conversions and shading for the windows' drawing, on the
// model's plain RgbColour (no window library). Hues of HSL are in degrees
// [0, 360); hues of HSV in turns [0, 1); the other fractions in [0, 1].

struct HslColour {
    double hue = 0.0;
    double lightness = 0.0;
    double saturation = 0.0;
};

struct HsvColour {
    double hue = 0.0;
    double saturation = 0.0;
    double value = 0.0;
};

HslColour RgbToHsl(int red, int green, int blue);
HsvColour RgbToHsv(int red, int green, int blue);
RgbColour HslToColour(double hue, double lightness, double saturation);
// One component of HslToColour: the hue is brought into range once.
double HslHueComponent(double m1, double m2, double hue);
RgbColour HsvToColour(double hue, double saturation, double value);

double GetColourLightness(const RgbColour& colour);
// Keeps hue and saturation, takes the given lightness.
RgbColour SetColourLightness(const RgbColour& colour, double lightness);
// Each component times the factor, truncated (so below 1 becomes 0) and
// held at 255.
RgbColour ScaleColour(const RgbColour& colour, double factor);
// The light edge of raised boxes: every non-zero component raised to at
// least trunc(1 / (1 - x)) and divided by x, at most 255; black becomes that
// floor as a grey, so black boxes still show an edge.
RgbColour LightenColour(const RgbColour& colour, double x);

// The colour as a pixel word of the views (red << 16 | green << 8 | blue).
unsigned PixelWordOf(const RgbColour& colour);
