#pragma once

#include <span>

class IntensityCalibration;
struct DetailedSpot;

// The three limits the spot detection wizard lets the user move, applied to
// the candidates of one detection exactly as the detector applies them at
// the end of a detection, so that what the wizard shows is what storing the
// limits will produce.
struct WizardLimits {
    double intensity = 0;  // in units of the noise
    double contrast = 0;   // in units of the noise
    double radius = 0;     // pixels
    double noise = 1;
};

// Peak minus floor of a candidate in intensities: the domain's peak against
// the lower of the kept domain's minimum and the outline's peak level,
// converted through `calibration` when given.
double SpotContrast(const DetailedSpot& spot, const IntensityCalibration* calibration);

// Clears and sets again the three limit bits (below the intensity limit,
// below the radius limit, contrast too low) and the active state; other
// rejection bits stay as the detection set them.
void ApplyWizardLimits(std::span<DetailedSpot* const> candidates, const WizardLimits& limits,
                       const IntensityCalibration* calibration);
