/*
 * Copies the shared detection values first, then the four extended ones only if a runtime cast
 * finds them in the source; otherwise they stay unchanged.
 */
#include "core/settings/CoreParameters.h"

void CoreParameters::CopyFrom(const DetectionParameters& other)
{
    DetectionParameters::CopyFrom(other);
    if (const auto* extended = dynamic_cast<const CoreParameters*>(&other)) {
        AverageSpotPercentage = extended->AverageSpotPercentage;
        CreateAverageGelImages = extended->CreateAverageGelImages;
        ArtificialAverageImage = extended->ArtificialAverageImage;
        MatchMatrixMode = extended->MatchMatrixMode;
    }
}
