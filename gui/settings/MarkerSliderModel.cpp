/*
 * Holds a slider's value, range and markers and does the arithmetic between values and track
 * pixels. The constructor and SetMaximum keep the maximum above the minimum, so the divisions by
 * their difference never meet zero. The pixel conversions also need SetTrackLength to have been
 * called; until then they return a fixed fallback. Spots are referred to, not owned, and must
 * outlive their markers.
 */
#include "gui/settings/MarkerSliderModel.h"

#include "core/spot/Spot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

MarkerSliderModel::MarkerSliderModel(double minimum, double maximum)
    : value_(minimum), minimum_(minimum), maximum_(maximum > minimum ? maximum : minimum + 1)
{
}

void MarkerSliderModel::SetValue(double value)
{
    // std::clamp would let NaN through, and it would then stay as the value.
    if (std::isnan(value))
        return;
    value_ = std::clamp(value, minimum_, maximum_);
}

bool MarkerSliderModel::SetMaximum(double maximum)
{
    // Written as a negation so that NaN is refused too.
    if (!(maximum > minimum_) || !std::isfinite(maximum))
        return false;
    maximum_ = maximum;
    SetValue(value_);
    return true;
}

int MarkerSliderModel::Position(double value) const
{
    if (trackLength_ <= 0)
        return 0;
    return static_cast<int>(std::trunc((value - minimum_) / (maximum_ - minimum_) * trackLength_ + 0.5));
}

double MarkerSliderModel::ValueAtPixel(int x, int width) const
{
    const int usable = width - 8;
    if (usable <= 0 || trackLength_ <= 0)
        return minimum_;
    // Whole track pixels: at width 208, length 200 and a scale of 0 to 100, x = 52 gives position
    // 50 and the value 25.
    const int position = (x - 2) * static_cast<int>(trackLength_) / usable;
    return minimum_ + position / trackLength_ * (maximum_ - minimum_);
}

double MarkerSliderModel::StepValue(int direction) const
{
    if (trackLength_ <= 0)
        return value_;
    return minimum_ + (Position(value_) + direction) / trackLength_ * (maximum_ - minimum_);
}

std::string MarkerSliderModel::ValueText(double value)
{
    char buffer[64];
    if (std::fabs(value) > 1000)
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
    else
        std::snprintf(buffer, sizeof buffer, "%.4g", value);
    return buffer;
}

double MarkerSliderModel::ExtendedMaximum(double value, double maximum)
{
    if (!(value > maximum))
        return maximum;
    // Worked values: 20 gives 24 and then 25; 90 gives 108 and then 150; 2000 gives 2400 and then
    // 2500.
    const double raised = 1.2 * value;
    if (raised > 1000)
        return std::trunc(raised * 0.002 + 1) * 500;
    if (raised > 100)
        return std::trunc(raised * 0.02 + 1) * 50;
    return std::trunc(raised * 0.2 + 1) * 5;
}

void MarkerSliderModel::PlaceMarker(Spot* spot, double value, bool extend)
{
    if (extend)
        SetMaximum(ExtendedMaximum(value, maximum_));
    AddMarker(spot, std::clamp(value, minimum_, maximum_));
}

void MarkerSliderModel::AddMarker(Spot* spot, double value)
{
    for (Marker& marker : markers_) {
        // For a spot already shown, the value passed in is ignored.
        if (marker.spot == spot && spot != nullptr) {
            if (!spot->selected)
                marker = Marker{};
            return;
        }
    }
    for (Marker& marker : markers_) {
        if (marker.spot == nullptr) {
            marker = Marker{value, spot};
            return;
        }
    }
    if (markers_.front().spot != nullptr)
        markers_.front().spot->selected = false;
    // Shifts slots 2 to 9 down by one, leaving the last free to overwrite.
    std::move(markers_.begin() + 1, markers_.end(), markers_.begin());
    markers_.back() = Marker{value, spot};
}

void MarkerSliderModel::SetMarkerValue(int slot, double value)
{
    if (slot >= 0 && slot < kSlots)
        markers_[static_cast<std::size_t>(slot)].value = value;
}

void MarkerSliderModel::ClearMarkers()
{
    markers_.fill(Marker{});
}
