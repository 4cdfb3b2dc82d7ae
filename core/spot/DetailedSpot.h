#pragma once

#include "core/base/DynArray.h"
#include "core/base/RecordStream.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotLink.h"
#include "core/spot/SpotOutline.h"

#include <cstdint>
#include <memory>
#include <vector>

// DetailedSpot: the working form of a spot in detection and editing. It
// begins with the fields of Spot and adds the outline, the levels and
// features that quantification measures, and the working state of a
// detection run. Grey values are those of the detection source (0..65535);
// positions are pixels of that image.
//
// During seed merging x, y and r are running sums (see the detectors); once
// quantified, x and y are the centroid of the spot's seed pixels and the
// intensity-weighted centre is kept apart in weightedX and weightedY.
//
// A working spot is owned by its list and never moves (the links of
// neighbouring spots point at it), so it cannot be moved; a copy is a fresh
// spot without gel, links or working state. Destroying it lets go of its
// links. Its record part always shows the embedded outline, so code that
// takes a Spot reaches the same outline.
//
// Stored features: domainMinimum and domainPeak travel as the features E and
// F of the data record, roughness as feature G.
struct DetailedSpot : Spot {
    // Rejection reasons and kinds set by the detectors; each reason bit also
    // clears the active state.
    static constexpr uint32_t kCrater = 0x400;             // a crater spot (saturated, lighter centre)
    static constexpr uint32_t kSmallRadius = 0x800;        // radius below the radius limit
    static constexpr uint32_t kLowContrast = 0x2000;       // peak too little above the spot's floor
    static constexpr uint32_t kLowBorderContrast = 0x4000; // border too high against the peak
    static constexpr uint32_t kUnderCrater = 0x8000;       // covered by an accepted crater spot
    static constexpr uint32_t kCraterSeed = 0x40000;       // a crater seed of the scale-space detector
    static constexpr uint32_t kOffCentre = 0x1000000;      // weighted centre farther than the radius

    DetailedSpot() { ShowEmbeddedOutline(&outline); }
    // An empty spot of the gel (shown, stale roundness).
    explicit DetailedSpot(Gel* owner) : DetailedSpot() { gel = owner; }
    // A new working spot: active, shown, at (x, y) with radius r; the seed
    // position is (x, y) truncated toward zero (saturated to int16), the
    // radius factor is kept as the outline factor and scaledRadius = r *
    // radiusFactor.
    DetailedSpot(Gel* owner, float x, float y, float r, int32_t detectionLevel, float radiusFactor);
    // Copies the spot's record, outline, levels, features and crater pixels;
    // the copy has no gel, is unselected and has no links and no working
    // state.
    DetailedSpot(const DetailedSpot& other);
    DetailedSpot& operator=(const DetailedSpot&) = delete;
    DetailedSpot(DetailedSpot&&) = delete;
    DetailedSpot& operator=(DetailedSpot&&) = delete;
    ~DetailedSpot();

    // Copies the fields of a compact spot record (id through gel); when the
    // spot has an outline, the embedded outline becomes a copy of it.
    void AssignFromSpot(const Spot& spot);

    // Writes or reads the spot's data record (SpotDataStream.h) through the
    // stream, in the stream's direction. False for a record that cannot be
    // read; the spot is then incomplete and should be discarded.
    [[nodiscard]] bool Serialize(RecordStream& stream);

    // Removes a link from the spot's list by moving the last entry into its
    // place. Returns the index where it was, the count when it is absent, 0
    // for an empty list. The link itself lives on while the other spot
    // holds it.
    int RemoveSubSpot(const SpotLink* link);

    // Sets a rejection reason: the bits join the flags and the spot becomes
    // inactive.
    void Reject(uint32_t reason)
    {
        flags |= reason;
        active = false;
    }

    float RadiusFactor() const { return outline.outlineFactor; }

    SpotOutline outline;        // points in gel pixels; levels: base, cut and peak grey value
    int32_t detectionLevel = 0; // the scale-space detector's candidate value
    float scaledRadius = 0.0f;  // r * radius factor when made by the value constructor
    int32_t legacyWord = 0;     // only old stored records fill these two
    uint32_t legacySetMask = 0;
    float weightedX = 0.0f;     // intensity-weighted centre
    float weightedY = 0.0f;
    int16_t pixelX = 0;         // the seed position: column and row of the first seed pixel
    int16_t pixelY = 0;
    uint16_t minimumGray = 0;   // of the kept domain
    uint16_t maximumGray = 0;
    uint16_t domainMinimum = 0; // lowest and highest grey value of the whole domain
    uint16_t domainPeak = 0;
    int16_t roughness = 0;
    int16_t featureH = 0;
    int16_t featureI = 0;
    int16_t featureJ = 0;
    uint16_t borderMinimum = 0; // grey values along the domain's boundary: lowest, highest,
    uint16_t borderMaximum = 0; // and the robust border level
    uint16_t borderLevel = 0;
    int16_t featureK = 0;
    // The crater pixel list: positions packed as column | row << 16.
    DynArray<int32_t> pointPairs;
    SpotLinkNode links;

    // Working state of one detection run, not copied.
    int32_t listIndex = 0;  // position in the list when the spot was created
};

// The working spots of one detection, owned by the list.
using DetailedSpotList = std::vector<std::unique_ptr<DetailedSpot>>;

// Packs and unpacks crater pixel positions (columns and rows 0..65535).
inline int32_t PackPosition(int column, int row)
{
    return static_cast<int32_t>((static_cast<uint32_t>(column) & 0xFFFFu) | (static_cast<uint32_t>(row) << 16));
}
inline int PackedColumn(int32_t packed)
{
    return static_cast<int>(static_cast<uint32_t>(packed) & 0xFFFFu);
}
inline int PackedRow(int32_t packed)
{
    return static_cast<int>(static_cast<uint32_t>(packed) >> 16);
}
