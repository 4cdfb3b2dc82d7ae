#pragma once

#include "analysis/MatchingInputs.h"
#include "core/settings/DetectionParameters.h"
#include "core/base/Image16.h"
#include "core/match/MatchVector.h"
#include "core/match/TransformMesh.h"

// Secondary vectors of a pair match: after the primary vectors and both
// meshes exist, every spot not yet in a vector is mapped through a mesh onto
// the other gel, and the nearby spot of similar intensity there becomes its
// partner; pairs that choose each other become secondary vectors (kind 0).
//
// As for the primary vectors, A is the match's first gel and B its second,
// and a vector holds its spot of B first. The forward mesh maps A onto B, the
// inverse mesh B onto A.
//
// A searcher is a spot that is active or carries kSearcherFlag and is in no
// vector yet; its candidates are the active spots of the other gel within
// SecondaryMaxDistortion (strictly) of its mapped position, scored by squared
// distance plus a weight times the intensity dissimilarity: the weight is
// SecondaryIntensityWeight from B to A and the fixed 15 from A to B. A best
// candidate that is already in a vector leaves the searcher without partner.
// Of a mutual pair with one inactive spot, that spot must have an outline
// quality of at least ReactivationLimit; it then gets kReactivatedFlag and
// becomes active. Only the images' sizes are used.
struct SecondaryVectorFlags {
    static constexpr uint32_t kSearcherFlag = 0x4;
    static constexpr uint32_t kReactivatedFlag = 0x8;
};

void IdentifySecondaryVectors(const DetectionParameters& parameters, const Image16& imageB, const Image16& imageA,
                              const MatchSpots& spotsB, const MatchSpots& spotsA, const TransformMesh& forward,
                              const TransformMesh& inverse, MatchVectorArray& vectors);
