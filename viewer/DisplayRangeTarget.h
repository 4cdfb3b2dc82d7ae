#pragma once

class Gel;

// DisplayRangeTarget: where the histogram dialog sends a new display range
// or colour mode: the gel view set, which applies it to the gel (or to every
// gel it shows while colours are synchronised) and repaints the views. A
// negative argument leaves that value as it is.
class DisplayRangeTarget {
public:
    virtual ~DisplayRangeTarget() = default;

    virtual void SetDisplayRange(int colourMode, int minimum, int maximum, Gel* gel) = 0;
    // The check item cmd::kSynchronizeColorScheme "Synchronize Color Scheme".
    virtual bool IsSynchronizeColours() const = 0;
    virtual void SetSynchronizeColours(bool on) = 0;
};
