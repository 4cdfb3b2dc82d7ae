#include "core/match/WarpedPairMatch.h"

#include "core/match/MatchAnalysis.h"

bool WarpedGel::AcquireImage()
{
    return owner_.EnsureWarpedImage();
}

void WarpedGel::Reset()
{
    RawImage() = Image16();
    Spots().Reset(0);
}

WarpedPairMatch::WarpedPairMatch(Experiment* experiment, Gel* gel0, Gel* gel1)
    : PairMatch(experiment, gel0, gel1, true),
      warped_(*this, gel0->Group()),
      warpedOverlay_(*gel0, warped_, false),
      plainOverlay_(*gel0, *gel1, false),
      differenceOverlay_(*gel0, warped_, true)
{
}

// The warped gel goes before the match part: nothing may reach it after.
WarpedPairMatch::~WarpedPairMatch() = default;

bool WarpedPairMatch::EnsureWarpedImage()
{
    EnsureMeshes();
    if (ForwardMesh().IsEmpty())
        Recompute(0, false, true);
    if (warped_.RawImage().height == 0 || warped_.RawImage().width == 0)
        matchanalysis::ComputeWarpForMatch(Gel0()->GetCore(), *this, warped_);
    return true;
}

void WarpedPairMatch::InvalidateWarpedImage()
{
    warped_.Reset();
}
