#include "core/match/WarpedPairMatch.h"

#include "core/match/MatchAnalysis.h"

namespace {

bool HasPixels(const Image16& image)
{
    return image.pixels != nullptr && image.height > 0 && image.width > 0;
}

}  // namespace

bool WarpedGel::AcquireImage()
{
    return ontoSecondGel_ ? owner_.EnsureMirroredWarpedImage() : owner_.EnsureWarpedImage();
}

void WarpedGel::Reset()
{
    RawImage() = Image16();
    Spots().Reset(0);
}

WarpedPairMatch::WarpedPairMatch(Experiment* experiment, Gel* gel0, Gel* gel1)
    : PairMatch(experiment, gel0, gel1, true),
      warped_(*this, gel0->Group()),
      mirrored_(*this, gel1->Group(), true),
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
        // An empty mesh leaves the warped image empty, which the answer below tells.
        static_cast<void>(Recompute(0, false, true));
    if (warped_.RawImage().height == 0 || warped_.RawImage().width == 0)
        matchanalysis::ComputeWarpForMatch(Gel0()->GetCore(), *this, warped_);
    return HasPixels(warped_.RawImage());
}

bool WarpedPairMatch::EnsureMirroredWarpedImage()
{
    EnsureMeshes();
    if (InverseMesh().IsEmpty())
        // An empty mesh leaves the warped image empty, which the answer below tells.
        static_cast<void>(Recompute(0, false, true));
    if (mirrored_.RawImage().height == 0 || mirrored_.RawImage().width == 0)
        matchanalysis::ComputeMirroredWarpForMatch(Gel0()->GetCore(), *this, mirrored_);
    return HasPixels(mirrored_.RawImage());
}

WarpedGel* WarpedPairMatch::GetWarpedGelOnto(const Gel* gel)
{
    if (gel != nullptr && gel == Gel0())
        return &warped_;
    if (gel != nullptr && gel == Gel1())
        return &mirrored_;
    return nullptr;
}

void WarpedPairMatch::InvalidateWarpedImage()
{
    warped_.Reset();
    mirrored_.Reset();
}
