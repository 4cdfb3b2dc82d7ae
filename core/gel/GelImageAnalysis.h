#pragma once

#include <functional>

class Image16;

// The road from gel loading up to the image statistics of
// the analysis layer, which lies above the core: the core holds two slots
// that the analysis layer fills at start-up (RegisterGelImageAnalysis) and
// that tests may fill with doubles.
//
// Without a registered routine a loaded image is neither scaled nor
// inverted, but its display range has no stand-in: asking for it stops the
// program with a message naming the missing routine.
namespace gelanalysis {

// The display range of an image: the 0.1 % and 99.9 % percentiles of the
// central half window, mirrored (maximum - value) when the image was inverted
// because its background was bright.
struct DisplayRange {
    int low = 0;
    int high = 0;
    bool inverted = false;
};

struct Services {
    // Scales an uncalibrated image to 16 bits (with `scale`: by the manual
    // factor, or for factor 0 by 2^(16 - b) with b the bit count of the
    // largest value, at least 8) and inverts it when `invert` is set and its
    // background is bright.
    std::function<void(Image16& image, int factor, bool scale, bool invert)> computeDisplayRange;
    // The display range, inverting the image first when `invert` is allowed
    // and its background is bright.
    std::function<DisplayRange(Image16& image, bool invert)> computeDisplayRangeAutoInvert;
};

// Installs the routines and returns the previous ones (empty at start).
Services SetServices(Services services);

// Call the registered routine; without one, do what the header says.
void ComputeDisplayRange(Image16& image, int factor, bool scale, bool invert);
DisplayRange ComputeDisplayRangeAutoInvert(Image16& image, bool invert);

}  // namespace gelanalysis
