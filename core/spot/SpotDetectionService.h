#pragma once

#include <functional>

class Gel;

// The spot detection that the core's operations run lies in the analysis
// layer above the core: the core holds a slot that the analysis layer fills
// at start-up and that tests may fill with doubles. Without a registered
// routine nothing is detected and no factor changes.
namespace spotdetection {

struct Services {
    // Detects, quantifies, stores and commits the spots of the gel (and of
    // the other gels of its MFA triplet) under the operation; a gel that has
    // spots is left alone. A refusal or Cancel cancels the current progress
    // scope.
    std::function<void(int operation, Gel& gel)> detectSpotsOnGels;
    // Recomputes the gel's normalization factor from its spots with the
    // current settings and stores it under the operation; false when there
    // was nothing to compute it from.
    std::function<bool(int operation, Gel& gel)> renormalizeSpots;
};

// Installs the routines and returns the previous ones (empty at start).
Services SetServices(Services services);

// Call the registered routine; without one they do nothing (false).
void DetectSpotsOnGels(int operation, Gel& gel);
bool RenormalizeSpots(int operation, Gel& gel);

}  // namespace spotdetection
