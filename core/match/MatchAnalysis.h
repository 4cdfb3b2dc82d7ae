#pragma once

#include <functional>

class CoreServices;
class Gel;
class PairMatch;

// The road from pair matches to the vector field and mesh computations of
// the analysis layer, which lies above the core: the analysis layer fills
// this slot at start-up (SetServices) and tests fill it with doubles.
namespace matchanalysis {

struct Services {
    // Recomputes a match: unless `meshesOnly`, drops its automatic vectors
    // (all of them with `allVectors`, else the secondary ones) and computes
    // them again; then both meshes; then stores the match under the
    // operation (PairMatch::Save) when it is not 0 and both gels are stored,
    // else only recounts it. False when the user cancelled.
    std::function<bool(CoreServices* core, int operation, PairMatch& match, bool allVectors, bool meshesOnly)>
        computePairMatch;
    // Writes into the warped gel's raw image the match's second gel
    // resampled onto the first gel's geometry, building the meshes first
    // when they are missing.
    std::function<void(CoreServices* core, PairMatch& match, Gel& warpedGel)> computeWarpForMatch;
    // The mirror of the above: the match's first gel resampled onto the
    // second gel's geometry through the inverse mesh.
    std::function<void(CoreServices* core, PairMatch& match, Gel& warpedGel)> computeMirroredWarpForMatch;
};

// Installs the routines and returns the previous ones (empty at start).
Services SetServices(Services services);

// Calls the registered routine. Without one nothing is computed: the match
// keeps its vectors and meshes and is stored or recounted as the routine
// would end, and the result is whether the progress scope lets work go on;
// the warped image stays empty.
[[nodiscard]] bool ComputePairMatch(CoreServices* core, int operation, PairMatch& match, bool allVectors, bool meshesOnly);
void ComputeWarpForMatch(CoreServices* core, PairMatch& match, Gel& warpedGel);
void ComputeMirroredWarpForMatch(CoreServices* core, PairMatch& match, Gel& warpedGel);

}  // namespace matchanalysis
