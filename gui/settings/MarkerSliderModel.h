#pragma once

#include <array>
#include <string>

struct Spot;

// The state of one slider of the spot detection wizard: a value between a
// minimum and a maximum, the track length in pixels it is drawn on, and nine
// marker slots, each showing where one spot of interest lies on this
// slider's scale. Kept apart from the window so that the arithmetic can be
// tested without a display.
class MarkerSliderModel {
public:
    static constexpr int kSlots = 9;

    struct Marker {
        double value = -1;
        Spot* spot = nullptr;  // the candidate it shows; null for an empty slot
    };

    MarkerSliderModel(double minimum, double maximum);

    double Value() const { return value_; }
    double Minimum() const { return minimum_; }
    double Maximum() const { return maximum_; }
    double TrackLength() const { return trackLength_; }
    const std::array<Marker, kSlots>& Markers() const { return markers_; }

    // Clamps to [minimum, maximum].
    void SetValue(double value);
    // A new maximum above the minimum; the value is clamped again. A maximum
    // at or below the minimum would make the track run backwards or divide
    // by zero: it is refused (false) and the old one kept.
    bool SetMaximum(double maximum);
    void SetTrackLength(double length) { trackLength_ = length; }

    // trunc((v - minimum) / (maximum - minimum) x track length + 0.5); 0 on
    // a track of no length.
    int Position(double value) const;
    // The value under the window pixel x of a window `width` pixels wide
    // (the track starts 2 pixels in and is 8 pixels shorter than the window).
    double ValueAtPixel(int x, int width) const;
    // The value one track pixel to the left (-1) or right (+1).
    double StepValue(int direction) const;

    // The value as its text field shows it: "%.0f" above 1000 in magnitude,
    // else "%.4g".
    static std::string ValueText(double value);
    // The maximum that makes room for `value`: 1.2 x value rounded up to a
    // step of 5, 50 or 500 by its size; the maximum itself when the value
    // does not exceed it.
    static double ExtendedMaximum(double value, double maximum);

    // Places a spot's marker: with `extend`, first raises the maximum to make
    // room for the value; the value is clamped into the range.
    void PlaceMarker(Spot* spot, double value, bool extend);
    // A spot already shown keeps its marker while it is selected and loses it
    // otherwise (markers toggle); a new spot takes the first empty slot, or
    // when all nine are taken, the first spot is deselected, the others move
    // down and the new one becomes the ninth.
    void AddMarker(Spot* spot, double value);
    // Sets a marker's value directly (re-placing, no clamping or extension).
    void SetMarkerValue(int slot, double value);
    void ClearMarkers();

private:
    double value_ = 0;
    double minimum_ = 0;
    double maximum_ = 0;
    double trackLength_ = 0;
    std::array<Marker, kSlots> markers_{};
};
