#pragma once

#include "analysis/DerivedDetectionParameters.h"
#include "analysis/ScaleCandidates.h"
#include "analysis/SpotDetection.h"

#include "core/spot/DetailedSpot.h"
#include "core/settings/DetectionParameters.h"
#include "core/base/Image16.h"

#include <string>

// The scale-space spot detector, the alternative to RunSpotDetection that
// the detection driver runs when "Enable Spot Detection 3" (ENABLE_SD3) is
// set. Instead of seeds at the source's own resolution it follows spot tops
// through a scale space: the source is eroded by discs of radius 0 to 30,
// the flat local maxima of every eroded image become candidates, candidates
// are linked across scales and scored (ScaleCandidates.h), and each chosen
// candidate becomes a spot whose first radius is its scale + 1 (1 for tops
// below the middle of the grey range, (HstgLow + HstgHigh) / 2), with its
// path score as radius factor and its value as detection level. Domains,
// levels and quality limits then come from the shared quantification in
// disc mode, without intensity calibration: the noise and every limit are
// grey values.
//
// With crater detection on, crater seeds are the disc-4 minima of the source
// at or above the crater centre limit (CrtrMinLmt), as in the standard
// detector; they are crater spots (kCrater, and kCraterSeed for this
// detector's seeds), flooded and measured by the crater stage, and an
// accepted crater deactivates (kUnderCrater) every ordinary spot with a path
// score below 24 that lies within 1 pixel of one of its pixels.
//
// Images smaller than 61 pixels (the largest disc) in either direction, or
// larger than 32767 (outline points are 16-bit), give no spots; the derived
// limits are still reported. Parameters that are not finite count as their
// defaults. Cancel in the current ProgressScope, seen during the erosions,
// after them, in quantification and after it, leaves an empty list and
// `cancelled` set.
SpotDetectionResult RunSpotDetection3(const DetectionParameters& parameters, const Image16* quantificationImage,
                                      const Image16& source, DetailedSpotList& spots,
                                      std::string* derivedText = nullptr);

// The largest scale: erosion discs have radius 0 .. kLargestScale.
inline constexpr int kLargestScale = kScaleCount - 1;

// A coarse grid over the active spots of a list, for the crater stage's
// neighbour queries (see CandidateGrid).
class DetectionSpotGrid {
public:
    void Build(const DetailedSpotList& spots, int width, int height);
    // Calls visit(spot) for each active spot of the build within `radius` of
    // (x, y) (active when built; the visitor checks again).
    template <class Visit>
    void Query(float x, float y, int radius, Visit&& visit) const
    {
        grid_.Query(
            x, y, radius,
            [&](int i) {
                const DetailedSpot& s = *(*spots_)[static_cast<std::size_t>(i)];
                return std::pair<float, float>(s.x, s.y);
            },
            [&](int i) {
                visit(*(*spots_)[static_cast<std::size_t>(i)]);
                return true;
            });
    }

private:
    CandidateGrid grid_;
    const DetailedSpotList* spots_ = nullptr;
};

// Ordinary active spots whose path score is below this are taken for rim
// fragments when a crater covers them.
inline constexpr float kCraterProofScore = 24.0f;

// Deactivates (kUnderCrater) every active spot without kCrater whose radius
// factor is below kCraterProofScore and that lies within 1 pixel of one of
// the crater's pixels.
void DeactivateSpotsNearCrater(const DetailedSpot& crater, const DetectionSpotGrid& grid);

// The crater stage of this detector: the crater spots (kCrater) are flooded,
// measured in grey values and tested against the crater limits as in the
// standard detector, and each crater that stays active deactivates the spots
// near it (DeactivateSpotsNearCrater).
void QuantifyCraterSpots3(const DerivedDetectionParameters& derived, DetailedSpotList& spots, const Image16& source);
