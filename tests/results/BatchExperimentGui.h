#pragma once

// A stored experiment made the way a user's batch makes it: two groups
// (Control, Treated) of two generated gels each, written as TIFF files,
// loaded and processed (detection, matching, superspots) by a batch run;
// then opened again with its comparison of all four gels and a results
// list. Window tests of the results and metadata windows build on it.
#include "core/exchange/BatchRoutines.h"
#include "core/multimatch/GelComparison.h"
#include "model/results/AnalysisSetList.h"
#include "tests/support/ExperimentGuiFixture.h"

#include <filesystem>
#include <memory>
#include <string>

class BatchExperimentGui : public ExperimentGuiFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the batch that makes an experiment of that name (its id).
    int MakeExperiment(const std::string& name);
    // Opens the stored experiment with every gel compared and a results
    // list over them (in list_).
    Experiment* OpenCompared(int experimentId);
    // Closes the experiment (its window would) and forgets every cached
    // annotation, as a new session would.
    void CloseExperiment(Experiment* experiment);

    int experimentId_ = 0;
    Experiment* experiment_ = nullptr;
    std::unique_ptr<AnalysisSetList> list_;

private:
    BatchRoutines previous_;
    bool restore_ = false;
    std::filesystem::path gels_;
};
