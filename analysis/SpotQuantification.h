#pragma once

#include "analysis/DerivedDetectionParameters.h"
#include "analysis/PixelView.h"
#include "analysis/IntensityCalibration.h"
#include "analysis/SpotFitData.h"
#include "analysis/WindowMask.h"

#include "core/spot/DetailedSpot.h"
#include "core/settings/DetectionParameters.h"
#include "core/spot/EditablePolygon.h"
#include "core/base/Image16.h"

#include <cstdint>
#include <span>
#include <vector>

// Spot quantification, the second half of both detectors: every active
// working spot that is no crater gets its domain (the pixels that belong to
// it), its outline, its base, cut and peak levels, radius, calibrated
// intensity, intensity-weighted centre and border levels; then the quality
// limits decide whether it stays active.
//
// A domain is what a spot reaches from its start pixels along paths that
// never rise, within 60 pixels of its seed position, where no other spot's
// seed is nearer along such a path. The spot keeps the brightest pixels of
// its domain, those above 1/e of the height between its base (the value at
// rank 95 %) and its peak, with the holes they enclose. Radii are
// sqrt(area / 3.14).

// Where a domain starts: the seed position alone (the standard detector), or
// the disc of the spot's radius around its rounded position (the
// scale-space detector; a zero radius falls back to the seed).
enum class DomainMode { SeedPoint, Disc };

// One pixel of a domain: gel column and row and its grey value.
struct SpotPixel {
    int32_t x = 0;
    int32_t y = 0;
    uint16_t value = 0;
};

// Squared distance limit of a domain pixel from its seed (60 pixels).
inline constexpr int kDomainReach2 = 3600;

// Scratch of one spot's measurement, reused from spot to spot.
struct DomainScratch {
    WindowMask mask;
    std::vector<SpotPixel> pixels;
    std::vector<uint16_t> ring;
    std::vector<uint16_t> quantificationValues;
    std::vector<int32_t> queue;
    SpotFitData fit;
    EditablePolygon polygon;
    Image8 traceMask;
};

// The whole stage. The list is first sorted by maximum grey value (the heap
// sort, so equal keys take its order), then each active non-crater spot
// claims its domain in `domains` (the source's size, every pixel 0xFFFF; a
// claimed pixel holds floor(d^2 / 4), d its distance from the nearest seed
// that claimed it), and then each is measured. A quantification image other
// than the source gives the final levels and intensity. In seed-point mode a
// claimed spot's radius becomes 1 until it is measured. A spot is measured
// once every spot that could reach its surroundings has claimed: threads
// with no claim to run measure such spots while others still claim, and
// the rest are measured on all threads after the last claim. Progress "Find
// spot domains..." (after the claims); returns false when cancelled (the
// spots not yet measured keep their seed values and no outline).
[[nodiscard]]
bool QuantifySpots(const DetectionParameters& parameters, const DerivedDetectionParameters& derived,
                   DetailedSpotList& spots, const Image16* quantificationImage, const Image16& source,
                   const IntensityCalibration* intensityCalibration, const IntensityCalibration* levelCalibration,
                   DomainMode mode);

// Claims pixels for the spot in the domain image (see QuantifySpots);
// `pixels` is the work list.
void ClaimSpotDomain(const DetailedSpot& spot, GrayView source, DomainMode mode, MutableGrayView domains,
                     std::vector<SpotPixel>& pixels);

// The pixels the spot owns: its start pixels and what it reaches from them
// where its own distance is the nearest (ties count for both spots). They are
// marked in the mask (window position = offset from the seed + 63).
void CollectDomainPixels(WindowMask& mask, const DetailedSpot& spot, GrayView source, DomainMode mode,
                         GrayView domains, std::vector<SpotPixel>& pixels);

// From fit.values (sorted from the brightest, n of them): with n >= 10, base
// B = values[ceil(0.95 n) - 1], peak P = values[0], cut level L = the grey
// value of 0.367879 I(P) + 0.632121 I(B); the cut count m is the number of
// leading values above L (n - 1 when all are); with strict rotation
// independence it takes in the following values equal to values[m]. The
// spot's radius becomes sqrt(m / 3.14), its levels base B, cut
// values[cut count] and peak P. With n < 10 the cut count stays 0.
void ComputePeakPlateau(const DetectionParameters& parameters, SpotFitData& fit, DetailedSpot& spot,
                        const IntensityCalibration* levelCalibration);

// Adds to `pixels` every pixel that they enclose (not reachable from the
// border of their bounding box through 4-neighbours outside them). Leaves
// the mask holding the pixels and the holes.
void FillDomainHoles(WindowMask& mask, const DetailedSpot& spot, GrayView source, std::vector<SpotPixel>& pixels,
                     std::vector<int32_t>& queue);

// Minimum, maximum and level of the border samples. The level is the
// highest sample, outside w = n / 6 positions on either side of the highest
// one, that no sample within w positions exceeds: the top of the border
// apart from its highest hill. Rings of 11 or fewer samples keep their
// minimum as level; an empty ring takes `emptyValue` for all three.
struct RingLevels {
    uint16_t minimum = 0;
    uint16_t maximum = 0;
    uint16_t level = 0;
};
RingLevels MeasureRing(std::span<const uint16_t> ring, uint16_t emptyValue);

// Minimum and maximum grey value of the pixels, the border levels, the
// intensity sum(I) - I(base level) N (at least 0), the weighted centre and
// the radius sqrt(N / 3.14). A crater spot weighs each pixel by I(maximum) -
// I; others by I - I(base). A centre whose weights sum to 0 or less is the
// spot's position.
void MeasureSpotDomain(DetailedSpot& spot, std::span<const uint16_t> ring, std::span<const SpotPixel> pixels,
                       const IntensityCalibration* calibration);

// The quality limits of the detection parameters, relative to the noise;
// each failed one adds its flag and deactivates the spot.
void ApplySpotQualityLimits(const DerivedDetectionParameters& derived, DetailedSpot& spot,
                            const IntensityCalibration* calibration, const DetectionParameters& parameters);

// Levels and intensity from a second image: `values` are its grey values at
// the domain's pixels (sorted from the brightest); the kept pixels that lie
// inside it give the sum.
void MeasureOnQuantificationImage(std::span<const uint16_t> values, GrayView quantification, DetailedSpot& spot,
                                  std::span<const SpotPixel> pixels, const IntensityCalibration* calibration);

// Measures one claimed spot: collect, plateau, ring, cut, holes, outline,
// measure, limits (steps of QuantifySpots after claiming).
void MeasureClaimedSpot(const DetectionParameters& parameters, const DerivedDetectionParameters& derived,
                        DetailedSpot& spot, const Image16* quantificationImage, GrayView source, GrayView domains,
                        const IntensityCalibration* intensityCalibration,
                        const IntensityCalibration* levelCalibration, DomainMode mode, DomainScratch& scratch);

// Traces the outline of the mask's region into the spot (gel coordinates),
// without the closing point, roundness stale. An empty mask or a single
// pixel leaves the outline empty.
void TraceSpotOutline(const WindowMask& mask, DetailedSpot& spot, DomainScratch& scratch);
