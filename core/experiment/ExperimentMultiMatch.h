#pragma once

#include "core/multimatch/MultiMatch.h"

#include <string>

// ExperimentMultiMatch: the experiment's own superspots, which it embeds.
// They load from the database on first use (the superspots of the current
// set with their annotations, then the links of the spots) and are stored
// when recalculated or edited. Loading loads the experiment and its groups
// first and makes the gel set the experiment's gels.
class ExperimentMultiMatch : public MultiMatch {
public:
    explicit ExperimentMultiMatch(Experiment* experiment) : MultiMatch(experiment) {}

    // Recomputes every match of the matrix between two gels that are not
    // average gels, one at a time (each unloaded afterwards); stops on
    // Cancel.
    void RecomputeMatches(int operation, bool allVectors) override;

protected:
    [[nodiscard]] bool DoLoad() override;
};
