#pragma once

#include "core/multimatch/MultiMatch.h"

class WarpedPairMatch;

// MatchWindowMultiMatch: the superspots the pair-match window shows for its
// two gels, computed in memory on every load from the pair matches (in one
// phase or group-wise, as the experiment's setting says) and completed with
// estimated positions where a gel lacks a superspot's spot. Nothing of it is
// stored: moving a spot between its superspots changes only the vectors of
// the pair matches.
class MatchWindowMultiMatch : public MultiMatch {
public:
    // The window's match is not owned; its two gels are the gel set.
    MatchWindowMultiMatch(Experiment* experiment, WarpedPairMatch& pairMatch);

    PairMatch* GetPairMatch() const override;
    // Recomputes the matrix match of the window's two gels, then unloads it,
    // the window's match and these superspots.
    void RecomputeMatches(int operation, bool allVectors) override;

protected:
    [[nodiscard]] bool DoLoad() override;

private:
    WarpedPairMatch& pairMatch_;
};
