// The experiment's one-phase recalculation with the pairs linked on the
// linker's thread while their matches are read, against the same
// recalculation filling and linking on the calling thread: the stored
// superspots are the same, with pairs missing, on every engine; and a Cancel
// while the vectors are fetched still stores nothing.
#include "analysis/MultiMatchComputation.h"
#include "analysis/MultiMatchLinking.h"
#include "core/base/ProgressScope.h"
#include "core/experiment/Experiment.h"
#include "core/multimatch/MultiMatch.h"
#include "core/multimatch/MultiMatchAnalysis.h"
#include "tests/analysis/MultiMatchExperiment.h"
#include "tests/core/experiment/ExperimentTestFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Cancels at the n-th progress text that starts with `prefix`.
class CancelAtText : public ProgressScope {
public:
    CancelAtText(std::string prefix, int nth) : ProgressScope(false), prefix_(std::move(prefix)), left_(nth) {}
    void ShowText(const std::string& text) override
    {
        if (text.rfind(prefix_, 0) == 0 && --left_ == 0)
            Cancel();
    }

private:
    std::string prefix_;
    int left_;
};

class MultiMatchProgramTest : public ExperimentFixture {
protected:
    void SetUp() override
    {
        ExperimentFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        previousComputation_ = multimatchanalysis::SetServices({});
        RegisterMultiMatchComputation();
        previousLinker_ = MultiMatch::SetPairLinkerMaker({});
    }
    void TearDown() override
    {
        multimatchanalysis::SetServices(std::move(previousComputation_));
        MultiMatch::SetPairLinkerMaker(std::move(previousLinker_));
    }

    // A stored experiment of the generated gels, pairs missing as asked.
    Experiment& Stored(const multimatchgels::Spec& spec, int missingEvery)
    {
        Experiment* experiment = multimatchexperiment::CreateOnePhaseExperiment(core_, "program path");
        if (experiment == nullptr)
            throw std::runtime_error("experiment not created");
        multimatchgels::GelSet set(spec);
        gels_ = multimatchexperiment::Store(Db(), *experiment, set, missingEvery);
        return *experiment;
    }

    // Recalculates under a new operation, with or without the linker; its
    // answer (false after a cancel).
    bool Recalculate(Experiment& experiment, bool threaded)
    {
        MultiMatch::SetPairLinkerMaker(threaded ? MultiMatch::PairLinkerMaker(MakeThreadPairLinker)
                                                : MultiMatch::PairLinkerMaker());
        const bool stored = experiment.GetMultiMatch().Recalculate(Begin("MULTIMATCH_SPOTS", experiment.DatabaseId()));
        MultiMatch::SetPairLinkerMaker({});
        return stored;
    }

    uint64_t StoredHash(Experiment& experiment, bool withIds)
    {
        return multimatchexperiment::HashSuperSpots(experiment.GetMultiMatch(), gels_, withIds);
    }

    std::vector<Gel*> gels_;
    multimatchanalysis::Services previousComputation_;
    MultiMatch::PairLinkerMaker previousLinker_;
};

multimatchgels::Spec SpecOf(int gels, int proteins, bool allPairs, uint64_t seed)
{
    multimatchgels::Spec spec;
    spec.gels = gels;
    spec.proteins = proteins;
    spec.wrongVectors = 0.1;
    spec.inactivePerGel = 3;
    spec.allPairs = allPairs;
    spec.seed = seed;
    return spec;
}

TEST_P(MultiMatchProgramTest, TheThreadedPathStoresTheSuperSpotsOfTheCallingThreadsPath)
{
    struct Row {
        const char* name;
        multimatchgels::Spec spec;
        int missingEvery;
    };
    const Row rows[] = {
        {"every pair", SpecOf(6, 80, true, 3), 0},
        {"every third pair missing", SpecOf(7, 90, true, 4), 3},
        {"matched to gel 0 only, some missing", SpecOf(6, 70, false, 5), 4},
        {"no stored match", SpecOf(4, 40, true, 6), 1},
        {"one gel", SpecOf(1, 30, true, 7), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Experiment& experiment = Stored(row.spec, row.missingEvery);
        EXPECT_TRUE(Recalculate(experiment, false));
        const uint64_t sequential = StoredHash(experiment, true);
        const int count = experiment.GetMultiMatch().GetSuperSpotCount();
        ASSERT_GT(count, 0);
        // Every superspot the same as the stored one keeps its stored id, so
        // equal hashes with ids mean that every superspot came out the same.
        EXPECT_TRUE(Recalculate(experiment, true));
        EXPECT_EQ(StoredHash(experiment, true), sequential);
        EXPECT_EQ(experiment.GetMultiMatch().GetSuperSpotCount(), count);
    }
}

TEST_P(MultiMatchProgramTest, ACancelWhileFetchingVectorsStoresNothing)
{
    Experiment& experiment = Stored(SpecOf(6, 60, true, 8), 5);
    EXPECT_TRUE(Recalculate(experiment, true));
    const uint64_t before = StoredHash(experiment, true);
    const auto storedRows = [&] {
        return Count("SELECT COUNT(*) FROM tqt_superspot_sets") + Count("SELECT COUNT(*) FROM tqt_spot_superspots");
    };
    const int rowsBefore = storedRows();
    for (bool threaded : {false, true}) {
        SCOPED_TRACE(threaded ? "threaded" : "calling thread");
        CancelAtText cancel("Fetching vectors", 3);
        EXPECT_FALSE(Recalculate(experiment, threaded));
        EXPECT_FALSE(cancel.ShouldContinue());
        EXPECT_EQ(storedRows(), rowsBefore);
        EXPECT_EQ(StoredHash(experiment, true), before);
    }
}

TQ_INSTANTIATE_ENGINES(MultiMatchProgramTest);

}  // namespace
