#include "analysis/PairMatchDriver.h"

#include "analysis/MatchingInputs.h"
#include "analysis/MeshComputation.h"
#include "analysis/SecondaryVectors.h"
#include "analysis/SpotDetectionDriver.h"
#include "analysis/VectorField.h"

#include "core/gel/Gel.h"
#include "core/match/MatchAnalysis.h"
#include "core/match/PairMatch.h"
#include "core/base/ProgressScope.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A gel's spots as the matchers read them, with the intensities that the
// user sees (the gel's and the experiment's factors applied per spot).
class GelMatchSpots {
public:
    explicit GelMatchSpots(Gel& gel)
    {
        spots_.spots = gel.Spots().Spots();
        intensities_.reserve(spots_.spots.size());
        for (const Spot& spot : spots_.spots)
            intensities_.push_back(spot.GetNormalizedIntensity());
        spots_.normalizedIntensity = intensities_;
    }
    const MatchSpots& Get() const { return spots_; }

private:
    MatchSpots spots_;
    std::vector<float> intensities_;
};

// Keeps the vectors the predicate accepts, in their order.
template <class Keep>
void KeepVectors(MatchVectorArray& vectors, Keep keep)
{
    MatchVector* end = std::stable_partition(vectors.begin(), vectors.end(), keep);
    vectors.Resize(static_cast<int32_t>(end - vectors.begin()));
}

bool IsHandVector(const MatchVector& vector)
{
    return vector.kind == MatchVector::kHand;
}

bool Cancelled()
{
    YieldForProgress();
    return !ProgressShouldContinue();
}

bool LandmarkSet(const Gel& gel)
{
    const GelLandmark* first = gel.Landmark(0);
    return first != nullptr && first->state != -2;
}

}  // namespace

void EstimateGelOffset(Gel& a, Gel& b, int& dx, int& dy)
{
    if (!a.GetPuzzleGradientInfo().empty() && !b.GetPuzzleGradientInfo().empty()) {
        // A gradient's shift places the gel in the common coordinates (x +
        // shift), so a feature at x on a lies at x + shift(a) - shift(b) on b.
        dx = a.GetPuzzleGradientValue() - b.GetPuzzleGradientValue();
        dy = 0;
        return;
    }
    if (LandmarkSet(a) && LandmarkSet(b)) {
        dx = b.Landmark(0)->x - a.Landmark(0)->x;
        dy = b.Landmark(0)->y - a.Landmark(0)->y;
        return;
    }
    // A gel without active spots reports its image centre, which says
    // nothing about where its spots lie: both centroids must be real.
    int ax = 0;
    int ay = 0;
    int bx = 0;
    int by = 0;
    if (a.GetSpotCentroid(ax, ay) > 0 && b.GetSpotCentroid(bx, by) > 0) {
        dx = bx - ax;
        dy = by - ay;
    }
}

bool ComputePairMatch(int operation, PairMatch& match, bool recomputePrimary, bool meshesOnly)
{
    Gel* gel0 = match.Gel0();
    Gel* gel1 = match.Gel1();
    if (gel0 == nullptr || gel1 == nullptr)
        return false;
    match.EnsureMeshes();
    if (Cancelled())
        return false;

    int dx = 0;
    int dy = 0;
    EstimateGelOffset(*gel1, *gel0, dx, dy);
    const DetectionParameters parameters = GelProcessor::GetGelDetectionParameters(*gel0);
    // The computations read only the images' sizes, which come with the
    // images; a gel whose image is missing gives empty meshes.
    GelImageLock image0(*gel0);
    GelImageLock image1(*gel1);
    const Image16& raw0 = gel0->RawImage();
    const Image16& raw1 = gel1->RawImage();
    const std::string name0 = gel0->GetName();
    const std::string name1 = gel1->GetName();
    MatchVectorArray& vectors = match.Vectors();

    if (!meshesOnly) {
        if (recomputePrimary) {
            KeepVectors(vectors, IsHandVector);
            SetProgressText("Calculating vector field (" + name1 + " -> " + name0 + ") ...");
            const GelMatchSpots spots0(*gel0);
            const GelMatchSpots spots1(*gel1);
            ComputePrimaryVectors(parameters, raw1, raw0, spots1.Get(), spots0.Get(), dx, dy, vectors);
            FilterPrimaryVectors(parameters, vectors, dx, dy);
            if (Cancelled()) {
                // The user's hand vectors are the one thing a recomputation
                // cannot bring back.
                KeepVectors(vectors, IsHandVector);
                return false;
            }
        } else {
            KeepVectors(vectors, [](const MatchVector& vector) { return vector.kind != MatchVector::kSecondary; });
        }
    }
    if (Cancelled())
        return false;

    // The forward mesh lies over gel 0 and maps it onto gel 1; the inverse
    // mesh lies over gel 1.
    SetProgressText("Calculating transformation mesh (" + name1 + ") ...");
    // False only for a grid size the settings' range refuses.
    static_cast<void>(ComputeTransformMesh(parameters, raw0, dx, dy, vectors, match.ForwardMesh(), false));
    SetProgressText("Calculating inverse transformation mesh (" + name1 + ") ...");
    // False only for a grid size the settings' range refuses.
    static_cast<void>(
        ComputeTransformMesh(parameters, raw1, -dx, -dy, InverseVectors(vectors), match.InverseMesh(), true));

    YieldForProgress();
    if (!meshesOnly) {
        SetProgressText("Identifying spots (" + name1 + ") ...");
        const GelMatchSpots spots0(*gel0);
        const GelMatchSpots spots1(*gel1);
        IdentifySecondaryVectors(parameters, raw1, raw0, spots1.Get(), spots0.Get(), match.ForwardMesh(),
                                 match.InverseMesh(), vectors);
    }
    // A cancel from here on stops the caller, not this match: its meshes
    // and vectors are complete.
    YieldForProgress();
    // A match whose rows were refused is not done: the caller's operation
    // fails and keeps none of them.
    if (operation != 0 && gel0->DatabaseId() > 0 && gel1->DatabaseId() > 0)
        return match.Save(operation);
    match.RecountVectors(-1);
    return true;
}

bool CreateWarpedImage(PairMatch& match, Image16& out, bool ontoSecondGel)
{
    Gel* gel0 = match.Gel0();
    Gel* gel1 = match.Gel1();
    if (gel0 == nullptr || gel1 == nullptr)
        return false;
    match.EnsureMeshes();
    GelImageLock image1(*gel1);
    GelImageLock image0(*gel0);
    if (gel1->HasLoadError() || gel0->HasLoadError() || !image1.Ok() || !image0.Ok())
        return false;
    // The inverse mesh lies over gel 1 and points into gel 0.
    Gel& source = ontoSecondGel ? *gel0 : *gel1;
    Gel& target = ontoSecondGel ? *gel1 : *gel0;
    const TransformMesh& mesh = ontoSecondGel ? match.InverseMesh() : match.ForwardMesh();
    Image16 warped;
    if (!WarpImageThroughMesh(source.RawImage(), target.RawImage(), mesh, warped))
        return false;
    out = std::move(warped);
    return true;
}

void TransferSpotsThroughMatch(PairMatch& match, Gel& source, Gel& target)
{
    SpotList& list = target.Spots();
    for (const Spot& spot : source.Spots().Spots()) {
        Spot copy(spot);
        double x = copy.x;
        double y = copy.y;
        match.TransformPoint(x, y, &source);
        copy.x = static_cast<float>(x);
        copy.y = static_cast<float>(y);
        list.AppendSpot(std::move(copy), true);
    }
}

void ComputeWarpForMatch(PairMatch& match, Gel& warpGel, bool ontoSecondGel)
{
    Gel* source = ontoSecondGel ? match.Gel0() : match.Gel1();
    if (source == nullptr)
        return;
    // False when a gel's image cannot be had: the warped gel stays empty and shows so.
    static_cast<void>(CreateWarpedImage(match, warpGel.RawImage(), ontoSecondGel));
    TransferSpotsThroughMatch(match, *source, warpGel);
    warpGel.CopyIntensityRange(source);
}

void RegisterPairMatching()
{
    matchanalysis::Services services;
    services.computePairMatch = [](CoreServices*, int operation, PairMatch& match, bool allVectors, bool meshesOnly) {
        return ComputePairMatch(operation, match, allVectors, meshesOnly);
    };
    services.computeWarpForMatch = [](CoreServices*, PairMatch& match, Gel& warpedGel) {
        ComputeWarpForMatch(match, warpedGel);
    };
    services.computeMirroredWarpForMatch = [](CoreServices*, PairMatch& match, Gel& warpedGel) {
        ComputeWarpForMatch(match, warpedGel, true);
    };
    matchanalysis::SetServices(std::move(services));
}
