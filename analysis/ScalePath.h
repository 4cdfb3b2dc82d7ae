#pragma once

#include "analysis/ScaleCandidates.h"

#include <array>
#include <cstdint>
#include <vector>

// ScalePath: one leaf-to-root path of a candidate tree, its candidates
// indexed by scale (kNoCandidate where the path skips a scale), with a flag
// word per scale that tells how the top moved there. Positions within
// squared distance 5 count as the same place. With P the path's candidate at
// scale i, A the one at i - 1 and B the one at i + 1:
// - P present: kFromBelow when A is at P's place, kToAbove when B is; with
//   both, kThrough as well; otherwise kAcross when A and B are at one place;
// - P absent: kBridged when A and B are at one place.
struct ScalePath {
    static constexpr uint8_t kFromBelow = 1;
    static constexpr uint8_t kToAbove = 2;
    static constexpr uint8_t kThrough = 4;
    static constexpr uint8_t kAcross = 8;
    static constexpr uint8_t kBridged = 16;

    std::array<int32_t, kScaleCount> candidate{};
    std::array<uint8_t, kScaleCount> flags{};
    bool valid = true;
    int rootScale = 0;
    int leafScale = 0;

    // The leaf and its parent chain up to the root, entered by scale.
    static ScalePath FromLeaf(const ScaleCandidateList& candidates, int32_t leaf);

    void ComputeFlags(const ScaleCandidateList& candidates);
    // Over scales n down to 0: 1 for kAcross or kBridged, 1 for kFromBelow or
    // kToAbove, 2 for kThrough. 0 for n < 0.
    int Continuity(int n) const;
    // Largest minus smallest candidate value over scales 0..n (0 without
    // spread).
    int ValueRange(const ScaleCandidateList& candidates, int n) const;
    // The path below the branch scale is significant when its values spread
    // by more than a tenth of the fall from its leaf to its root, or its
    // continuity there exceeds 9.
    bool IsSignificantBelow(const ScaleCandidateList& candidates, int branchScale) const;
    // From the leaf scale up: each candidate's link score times the product
    // of the weights of the candidates below it on the path.
    float Score(const ScaleCandidateList& candidates, int fromScale) const;
};

// The paths of the tree under `root`, one per leaf, depth first with
// children in order; flags computed.
void CollectPaths(const ScaleCandidateList& candidates, int32_t root, std::vector<ScalePath>& paths);

// Two paths of one tree: below the scale where they meet, a path that is not
// significant gives way. A significant first path invalidates a last one
// that is not; a first that is not is invalidated itself, and a last that is
// not either keeps only the shared part (its leaf moves up to where they
// meet).
void CompareScalePaths(const ScaleCandidateList& candidates, ScalePath& first, ScalePath& last);
