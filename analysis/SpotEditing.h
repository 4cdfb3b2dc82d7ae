#pragma once

#include "core/spot/EditablePolygon.h"

#include <string>
#include <vector>

class Gel;
struct DetailedSpot;
struct Spot;

// The model side of the gel viewer's spot tools: draw a new spot, move,
// stretch or shrink one, merge two, split one along a drawn segment. Each
// edit builds the changed spots as working copies from their outlines,
// quantifies them on their own gel's image, carries the change over to the
// other gels of an MFA set where the edit is one of the set's (adding,
// merging, splitting), and runs as one journaled operation of the operation
// manager. The spot lists change only when the operation ran: a refused or
// failed edit leaves every spot, outline, flag and selection as it was.
//
// Adding and splitting append to spot lists, which may move their records:
// a Spot pointer into a list that such an edit changed must be looked up
// again (by id) afterwards.
//
// Positions and outlines are gel pixels (x the column, y the row). Each
// edit returns whether it changed the gel; when it did not and `refusal` is
// given, that receives why, in words for the user (a refusal of the
// operation itself, read-only mode or the work-flow step, has been told to
// the user already and leaves it empty).
namespace spotediting {

// The viewer's limit for joining two spots: their outlines may be at most
// this many pixels apart.
inline constexpr float kViewerMergeDistance = 1.5f;

// Refusal texts.
inline constexpr const char* kNoSpot = "No spot was given.";
inline constexpr const char* kNoOutline = "The spot has no outline to edit.";
inline constexpr const char* kDegenerateOutline = "The outline has fewer than three corners or encloses no area.";
inline constexpr const char* kNoImage = "The gel image is not available, so the spot cannot be measured.";
inline constexpr const char* kNoExperiment = "The gel belongs to no open experiment.";
inline constexpr const char* kOutsideImage = "The spot cannot be moved outside the gel image.";
inline constexpr const char* kSameSpot = "A spot cannot be merged with itself.";
inline constexpr const char* kDifferentGels = "Only spots of one gel can be merged.";
inline constexpr const char* kTooFarApart = "The spots are too far apart to be merged.";
inline constexpr const char* kZeroLengthSegment = "The split line has no length.";
inline constexpr const char* kSecondaryMfaGel =
    "Spots of an MFA set are split on its IPS gel; the other gels of the set follow.";
inline constexpr const char* kNoIpsGel = "The MFA set of this gel has no IPS gel to link the new spots from.";

// Gives the working spot the polygon as its outline (the spot moves to the
// polygon's centre with `moveCentre`), makes it manually active and
// quantifies it inside the polygon on its own gel.
void ApplyOutlineToSpot(DetailedSpot& spot, EditablePolygon& polygon, bool moveCentre);

// The index of the first gel of the table that is its own MFA set's IPS
// gel, or -1.
int FindIpsGelIndex(const std::vector<Gel*>& gels);

// DRAW_SPOT: a new spot with the closed outline `polygon` at (x, y) on the
// gel and, for a gel of an MFA set, on every gel of the set, each measured
// on its own image and linked from the IPS gel's new spot by a primary
// vector. A set without an IPS gel is refused.
[[nodiscard]]
bool AddSpotToGels(Gel& gel, float x, float y, const SpotOutline& polygon, std::string* refusal = nullptr);

// MOVE_SPOT, STRETCH_SPOT or SHRINK_SPOT: with x or y negative the outline
// grows (`stretch`) or shrinks about its centre, kept on the image;
// otherwise it moves so that the centre of its points is (x, y), which must
// lie on the image. The spot is measured again.
[[nodiscard]] bool DrawSpot(Spot* spot, bool stretch, float x, float y, std::string* refusal = nullptr);

// MERGE_SPOTS: the two spots of one gel become one with the united outline
// and the sum of their intensities, kept in the brighter spot (b on equal
// normalized intensities; a spot that belongs to a superspot is kept rather
// than one that does not); the other becomes manually inactive. On a gel of
// an MFA set their partners on the other gels are merged alike. Refused when
// the outlines are more than `maxDistance` pixels apart.
[[nodiscard]] bool MergeSpots(Spot* a, Spot* b, float maxDistance, std::string* refusal = nullptr);

// SPLIT_SPOT: cuts the spot's outline along the segment from (x2, y2) to
// (x1, y1). The spot keeps the largest piece; each further piece becomes a
// new spot. The pieces share the spot's stored intensity in proportion to
// what they measure (by area when they measure nothing). On an MFA set's
// IPS gel the partners on the other gels are cut alike and their new spots
// linked from the IPS gel's by primary vectors; spots of the set's other
// gels are not split. A segment that cuts nothing off still runs the
// operation and keeps the shape.
[[nodiscard]] bool SplitSpot(Spot* spot, float x1, float y1, float x2, float y2, std::string* refusal = nullptr);

}  // namespace spotediting

// Fills the core's spot-editing slot (core/spot/SpotEditingServices.h) with the
// outline normalization and AddSpotToGels, and the core's MFA partner finder
// (core/spot/Spot.h) with FindMfaPartners.
void RegisterSpotEditing();
