/*
 * Reduces spots, groups, meshes and vectors to single 64-bit numbers that tests can compare.
 * Values are fed to a Hash in a fixed order, so a reordered list changes the result as much as an
 * altered value. Spot and row pointers become list indexes first, because addresses differ between
 * runs. HashOnePhaseGroups and HashPairMatching also run the computation they hash, stage by
 * stage.
 */
#include "tests/analysis/ResultHash.h"

#include "analysis/MeshComputation.h"
#include "analysis/MultiMatchComputation.h"
#include "analysis/MultiMatchLinking.h"
#include "analysis/SecondaryVectors.h"
#include "analysis/VectorField.h"

#include <cmath>
#include <vector>

namespace resulthash {

namespace {

uint64_t HashVectors(const MatchVectorArray& vectors, const MatchSpots& spotsB, const MatchSpots& spotsA)
{
    Hash h;
    h.Add(vectors.Count());
    for (int32_t v = 0; v < vectors.Count(); ++v) {
        // spot1 has to belong to gel B and spot0 to gel A; each is looked up in its own list.
        h.Add(spotsB.IndexOf(vectors[v].spot1));
        h.Add(spotsA.IndexOf(vectors[v].spot0));
        h.Add(vectors[v].kind);
    }
    return h.Value();
}

uint64_t HashMesh(const TransformMesh& mesh)
{
    Hash h;
    // The dimensions go in as well, so equal nodes laid out in another grid hash differently.
    h.Add(mesh.rows);
    h.Add(mesh.columns);
    h.Add(mesh.stride);
    for (const MeshNode& node : mesh.nodes) {
        h.Add(node.mappedX);
        h.Add(node.mappedY);
        h.Add(node.gridX);
        h.Add(node.gridY);
    }
    return h.Value();
}

}  // namespace


// Adds field by field instead of the struct's bytes, which would bring in padding and pointers.
// The order and the type of each field are part of the hash: changing either invalidates the hex
// strings stored in the tests.
uint64_t HashSpots(const DetailedSpotList& spots)
{
    Hash h;
    h.Add(spots.size());
    for (const auto& s : spots) {
        h.Add(s->x), h.Add(s->y), h.Add(s->r), h.Add(s->flags), h.Add(s->active), h.Add(s->intensity);
        h.Add(s->weightedX), h.Add(s->weightedY), h.Add(s->pixelX), h.Add(s->pixelY);
        h.Add(s->detectionLevel), h.Add(s->scaledRadius);
        h.Add(s->minimumGray), h.Add(s->maximumGray), h.Add(s->domainMinimum), h.Add(s->domainPeak);
        h.Add(s->roughness), h.Add(s->borderMinimum), h.Add(s->borderMaximum), h.Add(s->borderLevel);
        h.Add(s->outline.backgroundLevel), h.Add(s->outline.secondBackgroundLevel), h.Add(s->outline.peakLevel);
        h.Add(s->outline.outlineFactor);
        h.Add(s->outline.points.size());
        for (const OutlinePoint& p : s->outline.points)
            h.Add(p.x), h.Add(p.y);
        h.Add(s->pointPairs.Count());
        for (int i = 0; i < s->pointPairs.Count(); ++i)
            h.Add(s->pointPairs[i]);
    }
    return h.Value();
}

uint64_t HashGroups(const MultiMatchTable& table, const MultiMatchResults& results)
{
    Hash h;
    h.Add(results.size());
    for (const auto& group : results) {
        h.Add(group->value), h.Add(group->conflictSum), h.Add(group->accepted);
        for (int c = 0; c < group->ColumnCount(); ++c) {
            const MultiMatchRow* row = group->MemberAt(c);
            // The distance from the column's first row is the index, so its third row gives 2.
            // This needs MemberAt(c) to point into column c.
            const int64_t index = row != nullptr ? row - table.Column(c).rows.data() : -1;
            h.Add(index);
        }
    }
    return h.Value();
}

uint64_t HashOnePhaseGroups(multimatchgels::GelSet& set)
{
    const int n = set.GelCount();
    MultiMatchTable table(n);
    for (int g = 0; g < n; ++g)
        table.InitGelColumn(g, set.GelAt(g));
    LinkAllPairs(table, [&set](int i, int j) { return set.Match(i, j); });
    MultiMatchResults results;
    RunMultiMatch(table, results, MultiMatchTable::kWithinGels);
    return HashGroups(table, results);
}

uint64_t HashPairMatching(const matchpairs::PairSpec& spec)
{
    matchpairs::Pair pair = matchpairs::MakePair(spec);
    const Image16 image = matchpairs::SizedImage(spec.width, spec.height);
    const MatchSpots a{pair.spotsA};
    const MatchSpots b{pair.spotsB};
    const DetectionParameters p;
    // Without a mapping the centre stays where it is and the shift is zero. A mapping that moves
    // the centre by (12, -7) gives dx = -12 and dy = 7, the direction from B to A.
    double cx = spec.width / 2.0, cy = spec.height / 2.0;
    if (spec.mapping)
        spec.mapping(spec.width / 2.0, spec.height / 2.0, cx, cy);
    const auto dx = static_cast<int32_t>(std::lround(spec.width / 2.0 - cx));
    const auto dy = static_cast<int32_t>(std::lround(spec.height / 2.0 - cy));
    MatchVectorArray vectors;
    ComputePrimaryVectors(p, image, image, b, a, dx, dy, vectors);
    FilterPrimaryVectors(p, vectors, dx, dy);
    Hash h;
    // Hashed before the secondary search, which extends this same array.
    h.Add(HashVectors(vectors, b, a));
    TransformMesh forward, inverse;
    // A refused mesh stays empty, which changes the hash the tests compare.
    static_cast<void>(ComputeTransformMesh(p, image, dx, dy, vectors, forward, false));
    // The opposite direction needs both the negated shift and the vectors turned round.
    static_cast<void>(ComputeTransformMesh(p, image, -dx, -dy, InverseVectors(vectors), inverse, true));
    h.Add(HashMesh(forward));
    h.Add(HashMesh(inverse));
    IdentifySecondaryVectors(p, image, image, b, a, forward, inverse, vectors);
    h.Add(HashVectors(vectors, b, a));
    for (const Spot& spot : pair.spotsB)
        h.Add(spot.flags);
    return h.Value();
}

}  // namespace resulthash
