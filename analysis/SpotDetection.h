#pragma once

#include "analysis/DerivedDetectionParameters.h"
#include "analysis/IntensityCalibration.h"

#include "core/spot/DetailedSpot.h"
#include "core/settings/DetectionParameters.h"
#include "core/base/Image16.h"

#include <chrono>
#include <string>
#include <vector>

// The standard spot detector. Given a prepared gel image (bright spots on a
// darker background) it fills a list with one working spot per detected
// spot, active or not, with position, radius, outline, intensity, levels and
// flags, and reports the limits it derived from the image. Every limit is
// relative to the image's noise level, so the same settings serve images of
// different scanners and contrasts.
//
// The steps: noise level; the cumulative histogram of the central quarter
// and the crater limits from it; local maxima (and, with crater detection,
// minima) within a disc of radius 4; the local background, the source eroded
// by a disc of radius 15; seed spots from the maxima that stand above their
// background, then crater seeds; seeds joined where no valley lies between
// them; quantification of the spots; crater quantification; spot links
// resolved. Seeds within 15 pixels of an edge never become spots, so images
// of 30 or fewer rows or columns give no spots.
//
// Progress goes to the current ProgressScope; a Cancel seen before
// quantification leaves the list empty, one seen during quantification
// leaves spots without domains and outlines (`cancelled` tells the caller
// to discard them).

// The wall-clock time of one step of a run, so that a benchmark can show
// where the time goes.
struct DetectionStep {
    const char* name;
    double milliseconds;
};

struct SpotDetectionResult {
    DerivedDetectionParameters derived;
    bool cancelled = false;
    std::vector<DetectionStep> steps;  // in run order; a cancelled run stops early
};

// Appends a step to `steps` each time Mark is called: the time since the
// previous mark (or since it was made).
class DetectionStepClock {
public:
    explicit DetectionStepClock(std::vector<DetectionStep>& steps) : steps_(steps) {}
    void Mark(const char* name)
    {
        const auto now = std::chrono::steady_clock::now();
        steps_.push_back({name, std::chrono::duration<double, std::milli>(now - last_).count()});
        last_ = now;
    }

private:
    std::vector<DetectionStep>& steps_;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// `source` is searched; `quantificationImage` (null or the same image: the
// source) gives the final levels and intensities. The level calibration
// serves the peak-plateau levels, the intensity calibration the noise
// estimate and the intensities (null: grey values are intensities). The
// list is emptied first. `derivedText`, when given, receives the "DPAR"
// block. Parameters that are not finite count as their defaults. Images
// wider or higher than 32767 pixels, whose outlines would not fit their
// 16-bit points, give no spots.
SpotDetectionResult RunSpotDetection(const DetectionParameters& parameters, const Image16* quantificationImage,
                                     const Image16& source, const IntensityCalibration* levelCalibration,
                                     const IntensityCalibration* intensityCalibration, DetailedSpotList& spots,
                                     std::string* derivedText = nullptr);

// Steps of the run that the scale-space detector shares.

// The noise level: the manual one when it is not 0, else estimated by the
// law of the calibration.
float DetectionNoiseLevel(const DetectionParameters& parameters, const Image16& source,
                          const IntensityCalibration* calibration);

// HstgLow, HstgHigh and the limits derived from them and the noise (which
// `derived` already holds), from the central quarter of the source. Results
// that would leave 0..65535 are clamped to it.
void DeriveDetectionLimits(const DetectionParameters& parameters, const Image16& source,
                           DerivedDetectionParameters& derived);
