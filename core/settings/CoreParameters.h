#pragma once

#include "core/settings/DetectionParameters.h"

// CoreParameters: the detection parameter block extended by the four values
// that only the experiment's settings use (average gels and the match-matrix
// mode). Copying through CopyFrom takes the extensions along when the other
// block has them, so that the settings' live, stored and default blocks stay
// whole when they are converted into each other.
class CoreParameters : public DetectionParameters {
public:
    CoreParameters() = default;
    CoreParameters(const CoreParameters&) = default;
    CoreParameters& operator=(const CoreParameters&) = default;
    ~CoreParameters() override = default;

    void CopyFrom(const DetectionParameters& other) override;

    bool operator==(const CoreParameters&) const = default;

    // Share of the gels of a group, in percent, that must hold a spot for the
    // average gel to get one.
    int AverageSpotPercentage = 50;
    bool CreateAverageGelImages = false;
    bool ArtificialAverageImage = false;
    // 0 keep the existing matches, 1 every gel with every gel, 2 within
    // groups, 3 groups with the first group, 4 each group with the previous.
    int MatchMatrixMode = 1;
};
