#pragma once

// What the tests of stored-versus-shown state share: an experiment fixture
// (a database of one engine, the program's image readers, analysis and
// results routines installed for batch files) with the replicate gels
// written as TIFF files, batch runs on a core, a restart that opens the same
// database in a new core as a new program would, and the texts in which a
// session and a reopened experiment are compared.
#include "core/exchange/BatchRoutines.h"
#include "core/multimatch/GelComparison.h"
#include "model/results/AnalysisSetList.h"
#include "tests/core/experiment/ExperimentTestFixture.h"

#include <filesystem>
#include <memory>
#include <string>

namespace reopen {

std::string ReadText(const std::filesystem::path& path);
void WriteText(const std::filesystem::path& path, const std::string& text);
// The first line where two texts part, for a failure message that names it.
std::string FirstDifference(const std::string& inSession, const std::string& reopened);
// A number with every digit a float or double holds, as text.
std::string Exact(double value);

// Every gel of the experiment compared while it lives, as the batch's EXPORT
// compares them.
class AllGelsCompared {
public:
    explicit AllGelsCompared(Experiment& experiment);
    ~AllGelsCompared();
    AllGelsCompared(const AllGelsCompared&) = delete;
    AllGelsCompared& operator=(const AllGelsCompared&) = delete;

    GelComparison& Comparison() { return comparison_; }

private:
    GelComparison& comparison_;
};

// What the statistics columns give for every row and group, each group
// against the next one (the table's reference groups, set here), and each
// spot's normalized intensity, all with every digit.
std::string StatisticsText(AnalysisSetList& list);
// Each analysis set by name with the superspots it holds (per group for a
// disjunctive set).
std::string MembersText(AnalysisSetList& list);
// Analysis sets as a user makes them in the Analysis step: a filter on the
// regulation factor, one on the t-test, hand-picked members (the first three
// rows, selected), a union of two sets, and the bands of a factor
// threshold, each stored through its operation.
void MakeAnalysisSets(AnalysisSetList& list);
// "Create Average Gels" as the step bar runs it from "Average Gels" on to
// "Analysis", with the setting on: the step's operation, then the reached
// step stored under its id.
void MakeAverageGels(Experiment& experiment);

class ReopenFixture : public ExperimentFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the batch text (written to `name` in the output folder) on the
    // core; every message it gives fails the test. Its result.
    int Run(RecordingCore& core, const std::string& name, const std::string& text);
    // The batch that makes and processes an experiment of the two groups of
    // replicate gels, "Control" and "Treated"; the lines `more` before QUIT.
    std::string MakeAndProcess(const std::string& name, const std::string& more = "") const;
    // An MFA experiment as "New Experiment..." of type MFA makes it: the
    // groups IPS, A and B with the channel images, each gel's three channels
    // linked as a triplet; closed again.
    void MakeMfaExperiment(const std::string& name);
    // Closes the fixture's connection (the file engine lets one program in
    // at a time) and opens the same database in a second core, as the
    // program does when it starts again.
    RecordingCore& Restart();

    BatchRoutines programRoutines_;
    std::filesystem::path gels_;
    std::filesystem::path out_;
    std::unique_ptr<RecordingCore> reopened_;

private:
    BatchRoutines previous_;
    bool restore_ = false;
};

}  // namespace reopen
