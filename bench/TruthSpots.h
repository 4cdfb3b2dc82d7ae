#pragma once

// A generated gel's true spot as a detected spot of the model: centre,
// radius two standard deviations across, volume as intensity.
#include "core/spot/Spot.h"
#include "tests/support/SyntheticGel.h"

namespace bench {

inline Spot SpotOfTruth(const synthgel::Spot& truth, int id)
{
    Spot spot;
    spot.id = id;
    spot.x = static_cast<float>(truth.x);
    spot.y = static_cast<float>(truth.y);
    spot.r = static_cast<float>(2 * truth.sigmaX);
    spot.intensity = static_cast<float>(truth.Volume());
    spot.UpdateActive();
    return spot;
}

}  // namespace bench
