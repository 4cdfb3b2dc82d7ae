#pragma once

#include "viewer/ReliefGeometry.h"

#include <functional>
#include <span>
#include <vector>

class SpotOutline;
struct Spot;

// The view options that decide which spots the 3-D view shows and how
// (the check items "Show Spots", "Show Only Active Spots", "Show Spot
// Outlines" and the frame's transparent mode).
struct Spot3DOptions {
    bool showSpots = true;
    bool onlyActive = true;
    bool outlines = false;
    bool transparent = false;
};

// Whether the 3-D view draws the spot: every spot with "Show Spots", else
// only selected ones; with "Show Only Active Spots" neither inactive spots
// nor spots of an inactive superspot; and only spots whose centre lies in
// the region (bounds inclusive).
bool IsSpotShownIn3D(const Spot& spot, const Spot3DOptions& options, const ReliefSampling& sampling);

// One spot as the 3-D view draws it. Positions are relief coordinates
// (before the list's centring translation).
struct SpotMark3D {
    enum class Kind { Marker, Cone, None };

    const Spot* spot = nullptr;
    Kind kind = Kind::None;
    bool selected = false;
    // Where the marker or cone stands: above the centre's height by 0.1 m
    // (marker) or 0.2 (cone).
    Vector3 position;
    uint32_t markerColour = 0;
    // Normal mode with outlines: a line strip at the outline's heights plus
    // the lift, then drop lines from each lifted point to its height.
    Mesh3D outline;
    // Transparent mode: the outline in sample coordinates for the spot mask
    // (empty otherwise), and the outline's background level.
    std::vector<Vector3> maskPolygon;
    int backgroundLevel = 0;
};

// The outline of a spot, loaded as needed; null or empty when it has none.
using OutlineOf = std::function<const SpotOutline*(const Spot& spot)>;

// The marks of the spots in list order, skipping those IsSpotShownIn3D
// rejects and centres outside the image (those give Kind::None and only
// their outline).
std::vector<SpotMark3D> BuildSpotMarks(std::span<const Spot* const> spots, const Spot3DOptions& options,
                                       const ReliefSampling& sampling, int imageWidth, int imageHeight,
                                       const GreyAt& grey, const OutlineOf& outlineOf);

// The centring translation of the spot list: the relief's middle at the
// origin.
Vector3 ReliefCentring(const ReliefSampling& sampling);

// The spot mask of transparent mode: one word per sample (columns x rows,
// row 0 at the top), 0 where no spot lies, else the spot's word: bit 17 for
// a selected spot (bit 16 otherwise) and its background level in the low 16
// bits.
uint32_t SpotMaskWord(bool selected, int backgroundLevel);
// Fills the polygon (sample coordinates) into the mask by the nonzero
// winding rule, at sample centres.
void FillSpotMask(std::vector<uint32_t>& mask, int columns, int rows, const std::vector<Vector3>& polygon,
                  uint32_t word);
// The volume columns of transparent mode: for every sample under a spot, a
// cell at the relief (each corner at the lowest of the four samples meeting
// there, 0.001 lower) with sides up or down to the spot's background level;
// red for selected spots, orange for the others.
Mesh3D BuildSpotColumns(const std::vector<uint32_t>& mask, const ReliefSampling& sampling, int imageWidth,
                        int imageHeight, const GreyAt& grey, const std::vector<Vector3>& normals);
