#pragma once

#include "core/base/Image16.h"

#include <string>

class Gel;

// Whole-image transformations of a gel's 16-bit image: enlargement by a
// factor (a spot picker's camera image brought to the scale of the scanned
// gel) and the bilinear resampler under it. None of them fails or tests for
// Cancel; an empty source gives an empty target. Sizes and pixel offsets are
// computed in 64 bits. (The inversion of the grey values is the gel's own:
// Gel::InvertImage.)

// Enlarges `source` into `target` by `factor`; `effective` (in and out)
// reports the factor used. Exactly 1.0: `effective` becomes 1.0 and `target`
// is left as it is. 0.0 keeps the `effective` the caller passed (its own
// automatic choice); any other factor becomes the effective one. The progress
// text names `fileName` and the percentage (250% for 2.5). A factor that is
// negative, not finite, or would make an image wider or higher than the
// 32-bit limits gives an empty target.
void ScaleUpImage(const Image16& source, const std::string& fileName, Image16& target, double factor,
                  double& effective);
// The same on the gel's raw image, named by the gel's file name.
void ScaleUpImage(Gel& gel, Image16& target, double factor, double& effective);

// Resizes `source` into `target` (created with stride = width) to
// floor(width * fx + 0.5) x floor(height * fy + 0.5) pixels by bilinear
// interpolation; the last row and column of the source are repeated beyond
// the edge. A factor that is not a finite number above 0 gives an empty
// target.
void ResampleBilinear(const Image16& source, Image16& target, double fx, double fy);
