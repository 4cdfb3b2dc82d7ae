#pragma once

#include "core/base/Image16.h"

class Gel;
class PairMatch;

// The road from a pair match to its vectors and meshes.
//
// ComputePairMatch estimates the rough offset of the two gels, recomputes
// the primary vector field and its filter (VectorField.h), rebuilds the
// forward mesh over gel 0 and the inverse mesh over gel 1 (MeshComputation.h),
// identifies secondary vectors (SecondaryVectors.h) and stores the match.
// The offset (dx, dy) is the displacement from gel 1 to gel 0 in whole
// pixels: a point p of gel 1 is expected near p + (dx, dy) on gel 0.
//
// Every step shows a progress text naming the gels ("Calculating vector
// field (<gel 1> -> <gel 0>) ...") and the work stops at the current progress
// scope's Cancel. Runs on the user-interface thread.

// Recomputes the match: with `recomputePrimary` every vector but the hand
// vectors goes and the primary vectors are found again, else only the
// secondary vectors go; with `meshesOnly` the vectors stay as they are and
// no secondary vectors are identified. Then both meshes and the secondary
// vectors. The match is stored (PairMatch::Save) when `operation` is not 0
// and both gels are stored, else only its counts are refreshed. False when
// cancelled before the meshes were rebuilt; a cancel during the primary
// vectors leaves the hand vectors only, and nothing is stored.
[[nodiscard]] bool ComputePairMatch(int operation, PairMatch& match, bool recomputePrimary, bool meshesOnly);

// The displacement from gel `a` to gel `b`, first rule that applies: both
// gels have puzzle gradient information (the difference of their shifts, a -
// b, with dy 0); both have their first landmark (b's - a's); both have active
// spots (b's spot centroid - a's). Otherwise dx and dy stay as they are.
void EstimateGelOffset(Gel& a, Gel& b, int& dx, int& dy);

// Warps gel 1's image through the forward mesh into an image of gel 0's
// size, or with `ontoSecondGel` gel 0's image through the inverse mesh into
// an image of gel 1's size. False, with `out` unchanged, when either image
// is not available.
[[nodiscard]] bool CreateWarpedImage(PairMatch& match, Image16& out, bool ontoSecondGel = false);

// Appends to the target gel's spot list a copy of every spot of `source`
// (one of the match's gels), moved through the match onto the other gel.
void TransferSpotsThroughMatch(PairMatch& match, Gel& source, Gel& target);

// Fills the warp gel with gel 1's image warped onto gel 0, gel 1's spots
// moved through the match, and gel 1's display range; with `ontoSecondGel`
// the same of gel 0 onto gel 1.
void ComputeWarpForMatch(PairMatch& match, Gel& warpGel, bool ontoSecondGel = false);

// Fills the core's pair-match slot (core/match/MatchAnalysis.h) with the routines
// above.
void RegisterPairMatching();
