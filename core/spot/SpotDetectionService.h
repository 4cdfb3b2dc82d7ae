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
    // scope. False when the gel was not detected and stored (its image could
    // not be read, its rows were refused, the user refused or cancelled):
    // it is then left without spots, and the user was told why.
    std::function<bool(int operation, Gel& gel)> detectSpotsOnGels;
    // Recomputes the gel's normalization factor from its spots with the
    // current settings and stores it under the operation; false when there
    // was nothing to compute it from.
    std::function<bool(int operation, Gel& gel)> renormalizeSpots;
    // Names the gel that the next detectSpotsOnGels call of a run over
    // several gels takes (null: none), so that its source can be prepared
    // while the current gel is stored; it holds for that one call.
    std::function<void(Gel* next)> announceNextGel;
    // Ends such a run: whatever was prepared ahead and not taken is dropped.
    std::function<void()> endDetectionRun;
};

// Installs the routines and returns the previous ones (empty at start).
Services SetServices(Services services);

// Call the registered routine; without one they do nothing (false from
// RenormalizeSpots; true from DetectSpotsOnGels, as nothing failed).
[[nodiscard]] bool DetectSpotsOnGels(int operation, Gel& gel);
[[nodiscard]] bool RenormalizeSpots(int operation, Gel& gel);
void AnnounceNextGel(Gel* next);
void EndDetectionRun();

// Ends a run over several gels (EndDetectionRun) when it goes out of scope,
// whichever way the run stops.
class DetectionRun {
public:
    DetectionRun() = default;
    ~DetectionRun() { EndDetectionRun(); }
    DetectionRun(const DetectionRun&) = delete;
    DetectionRun& operator=(const DetectionRun&) = delete;
};

}  // namespace spotdetection
