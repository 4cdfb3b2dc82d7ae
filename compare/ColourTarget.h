#pragma once

#include "core/image/ColourSeparator.h"

// What receives the colours a colour picker sends: in this program the
// colour bar beside it. `notify` asks the receiver to tell its own owner
// (a drag reports live without it, and once more with it at its end).
class ColourTarget {
public:
    virtual ~ColourTarget() = default;
    // A packed colour, or kUnsetColour for "no colour".
    virtual void SetColour(PackedColour colour, bool notify) = 0;
    // A factor from 0 to 1; 0.5 leaves the colours as last set.
    virtual void AdjustBrightness(double factor, bool notify) = 0;
};
