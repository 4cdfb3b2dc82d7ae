#pragma once

#include <span>
#include <string>

class Image16;
struct Spot;

// The pieces of an average gel's image that need no experiment: its file
// name, the pixel mean of the warped gels, and the artificial image painted
// from its spots.

// Replaces every character a file name may not hold ('"' -> ';', '\'' -> ',',
// '*' -> 'x', '/' and '\\' -> '+', ':' -> '#', '<' -> '(', '>' -> ')',
// '?' -> '.', '|' -> 'I') and returns how many it replaced. "a/b:c?" becomes
// "a+b#c." (3).
int SanitizeFileName(std::string& text);

// Adds one gel's share of the pixel mean: every pixel of `sum` that also lies
// inside `warped` grows by the warped pixel divided by `gelCount` (integer
// division, so each gel contributes its truncated share: 10, 10 and 11 over
// three gels give 3 + 3 + 3 = 9). Sums saturate at 65535. Nothing for a
// gel count below 1.
void AddMeanShare(Image16& sum, const Image16& warped, int gelCount);

// Adds a Gaussian bump of height `height` centred at (cx, cy) (column, row)
// with widths sx and sy: within 4 widths of the centre (clipped to the
// image), each pixel grows by floor(min(cap, v) + 0.5) with
// v = height * exp(-(((column - cx) / sx)^2 + ((row - cy) / sy)^2)); sums
// outside 0..65535 are clamped. Nothing for widths that are not above 0 or
// values that are not finite.
void AddGaussianSpotToImage(Image16& image, double cx, double cy, double sx, double sy, double height,
                            double cap);

// The artificial average image: grey 125 everywhere, then one bump per spot
// of non-zero radius r at the spot's position with both widths r, scaled so
// that the spot with the largest normalized intensity / r^2 peaks 32000 above
// the background. Nothing for an empty image or no spots; when no spot has
// an intensity above 0 the image stays the flat background.
void RenderSpotsImage(Image16& image, std::span<const Spot* const> spots);
