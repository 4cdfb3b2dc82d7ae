/*
 * Judges already detected candidates again against three movable limits, rewriting their limit
 * flags in place and then their active state, so that no new detection is needed.
 */
#include "gui/settings/WizardLimits.h"

#include "analysis/IntensityCalibration.h"
#include "core/spot/DetailedSpot.h"

#include <algorithm>

namespace {

double Intensity(const IntensityCalibration* calibration, uint16_t gray)
{
    return calibration != nullptr ? calibration->ToIntensity(gray) : static_cast<double>(gray);
}

constexpr uint32_t kLimitBits = Spot::kBelowIntensityLimit | DetailedSpot::kSmallRadius | DetailedSpot::kLowContrast;

}  // namespace

double SpotContrast(const DetailedSpot& spot, const IntensityCalibration* calibration)
{
    return Intensity(calibration, spot.domainPeak) -
           Intensity(calibration, std::min(spot.minimumGray, spot.outline.peakLevel));
}

void ApplyWizardLimits(std::span<DetailedSpot* const> candidates, const WizardLimits& limits,
                       const IntensityCalibration* calibration)
{
    for (DetailedSpot* spot : candidates) {
        uint32_t flags = spot->flags & ~kLimitBits;
        if (spot->intensity < limits.noise * limits.intensity)
            flags |= Spot::kBelowIntensityLimit;
        if (spot->r < limits.radius)
            flags |= DetailedSpot::kSmallRadius;
        // Unlike the two tests above, this one also rejects equality: with noise 2 and both limits
        // at 3, an intensity of 6 passes while a contrast of 6 is too low.
        if (limits.noise * limits.contrast >= SpotContrast(*spot, calibration))
            flags |= DetailedSpot::kLowContrast;
        spot->flags = flags;
        spot->UpdateActive();
    }
}
