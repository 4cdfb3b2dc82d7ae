#pragma once

#include "core/gel/Gel.h"
#include "core/match/OverlaySource.h"
#include "core/match/PairMatch.h"

class WarpedPairMatch;

// WarpedGel: a gel of the experiment that is not in any group and has no
// image file: its raw image is the second gel of a match resampled onto the
// first gel's geometry, built on first access and dropped when the match
// changes.
class WarpedGel : public Gel {
public:
    WarpedGel(WarpedPairMatch& owner, GelGroup* group) : Gel(group, 0), owner_(owner) {}

    // Builds the warped image when it is missing; always true.
    bool AcquireImage() override;
    // The image stays until the match changes.
    void ReleaseImage() override {}
    // Empties the raw image and the spots.
    void Reset();

private:
    WarpedPairMatch& owner_;
};

// WarpedPairMatch: the private copy of a pair's match that the pair-match
// window works on, with the warped image of gel 1 and the three overlays the
// window draws: gel 0 over the warped gel, gel 0 over gel 1, and the
// difference of gel 0 and the warped gel.
class WarpedPairMatch : public PairMatch {
public:
    WarpedPairMatch(Experiment* experiment, Gel* gel0, Gel* gel1);
    ~WarpedPairMatch() override;

    // Builds the meshes (computing them when none are stored) and then the
    // warped image when it is empty. Always true.
    bool EnsureWarpedImage();
    void InvalidateWarpedImage() override;

    WarpedGel& GetWarpedGel() { return warped_; }
    OverlaySource& WarpedOverlay() { return warpedOverlay_; }
    OverlaySource& PlainOverlay() { return plainOverlay_; }
    OverlaySource& DifferenceOverlay() { return differenceOverlay_; }

private:
    WarpedGel warped_;
    OverlaySource warpedOverlay_;
    OverlaySource plainOverlay_;
    OverlaySource differenceOverlay_;
};
