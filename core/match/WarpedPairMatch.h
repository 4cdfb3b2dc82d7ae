#pragma once

#include "core/gel/Gel.h"
#include "core/match/OverlaySource.h"
#include "core/match/PairMatch.h"

class WarpedPairMatch;

// WarpedGel: a gel of the experiment that is not in any group and has no
// image file: its raw image is one gel of a match resampled onto the other
// gel's geometry (the second gel onto the first, or with `ontoSecondGel`
// the first onto the second), built on first access and dropped when the
// match changes.
class WarpedGel : public Gel {
public:
    WarpedGel(WarpedPairMatch& owner, GelGroup* group, bool ontoSecondGel = false)
        : Gel(group, 0), owner_(owner), ontoSecondGel_(ontoSecondGel)
    {
    }

    // Builds the warped image when it is missing; false when there is none
    // (the match has no meshes, a gel's image cannot be read).
    [[nodiscard]] bool AcquireImage() override;
    // The image stays until the match changes.
    void ReleaseImage() override {}
    // Empties the raw image and the spots.
    void Reset();

private:
    WarpedPairMatch& owner_;
    bool ontoSecondGel_;
};

// WarpedPairMatch: the private copy of a pair's match that the pair-match
// window works on, with the warped image of gel 1 (onto gel 0), the mirrored
// one of gel 0 (onto gel 1, through the inverse mesh), and the three
// overlays the window draws: gel 0 over the warped gel, gel 0 over gel 1,
// and the difference of gel 0 and the warped gel.
class WarpedPairMatch : public PairMatch {
public:
    WarpedPairMatch(Experiment* experiment, Gel* gel0, Gel* gel1);
    ~WarpedPairMatch() override;

    // Builds the meshes (computing them when none are stored) and then the
    // warped image when it is empty. False when there is still no image.
    [[nodiscard]] bool EnsureWarpedImage();
    // The same for the mirrored image of gel 0 on gel 1's geometry.
    [[nodiscard]] bool EnsureMirroredWarpedImage();
    void InvalidateWarpedImage() override;

    WarpedGel& GetWarpedGel() { return warped_; }
    // The warped image that lies on `gel`'s geometry: gel 1 warped onto
    // gel 0 for gel 0, gel 0 warped onto gel 1 for gel 1; null for any
    // other gel.
    WarpedGel* GetWarpedGelOnto(const Gel* gel);
    OverlaySource& WarpedOverlay() { return warpedOverlay_; }
    OverlaySource& PlainOverlay() { return plainOverlay_; }
    OverlaySource& DifferenceOverlay() { return differenceOverlay_; }

private:
    WarpedGel warped_;
    WarpedGel mirrored_;
    OverlaySource warpedOverlay_;
    OverlaySource plainOverlay_;
    OverlaySource differenceOverlay_;
};
