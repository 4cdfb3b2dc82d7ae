#pragma once

// A stored experiment with gels whose spots are stored, for the tests of the
// experiment's superspots on every engine.
#include "core/experiment/Experiment.h"
#include "core/multimatch/SuperSpot.h"

#include "tests/core/experiment/ExperimentTestFixture.h"

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

class MultiMatchStoreFixture : public ExperimentFixture {
protected:
    // One group of `gels` gels with `spots` stored spots each (positions
    // 10 x id, 5), unloaded again so that they read their rows.
    void MakeExperiment(int gels, int spots);
    void StoreSpots(Gel& gel, int spots);

    Spot* SpotOf(int gel, int id);
    // A superspot of (gel index, spot id) pairs, not added anywhere.
    std::unique_ptr<SuperSpot> Made(std::initializer_list<std::pair<int, int>> members);
    // Stores the superspots as a new set under a new MULTIMATCH_SPOTS
    // operation and commits; the operation.
    int StoreSet(const std::vector<SuperSpot*>& superSpots);
    // The experiment's multi-match, unloaded and loaded again from the rows.
    MultiMatch& Reloaded();

    Experiment* experiment_ = nullptr;
    std::vector<Gel*> gels_;
};
