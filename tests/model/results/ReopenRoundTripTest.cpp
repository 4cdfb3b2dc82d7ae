// What a session shows is what the stored experiment gives back. An
// experiment is made and processed by a batch run; while the run still holds
// it, its full results table is exported, analysis sets are made and their
// members and the table's statistics are written down. Then a new program (a
// new Core on the same database) opens it with a batch of its own and writes
// the same three files again: they must be the same byte for byte. The
// statistics and the per-spot intensities are written with every digit a
// float holds, so that a difference the table's rounding hides shows too.

#include "core/exchange/BatchRoutines.h"
#include "core/operation/OperationManager.h"
#include "model/results/AnalysisSetList.h"
#include "tests/model/results/ReopenFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace reopen;

// What one case does to the experiment besides processing it.
struct Case {
    const char* name;
    // Made in the windows as an MFA experiment: the groups IPS, A and B,
    // each gel of IPS with its A and B gel linked as a triplet (one gel
    // scanned in three channels); then processed by a batch run.
    bool mfa = false;
    // After the processing, in the batch's session: average gels, made in
    // their step as the step bar makes them, then on to Analysis.
    bool averageGels = false;
};

class ReopenRoundTripTest : public reopen::ReopenFixture {
protected:
    // The program's batch routines with the case's own work at EXPORT:
    // average gels and analysis sets made before the table is written, and
    // the statistics and members written down beside it.
    void InstallSessionRoutines(const Case& row, bool makeSets, const std::string& suffix)
    {
        BatchRoutines routines = programRoutines_;
        routines.exportResultsTable = [this, row, makeSets, suffix,
                                       write = programRoutines_.exportResultsTable](Experiment& experiment,
                                                                                    const std::string& path) {
            if (makeSets && row.averageGels)
                MakeAverageGels(experiment);
            {
                AllGelsCompared compared(experiment);
                AnalysisSetList list(compared.Comparison());
                if (makeSets)
                    MakeAnalysisSets(list);
                WriteText(out_ / ("statistics" + suffix), StatisticsText(list));
                WriteText(out_ / ("members" + suffix), MembersText(list));
            }
            return write(experiment, path);
        };
        SetBatchRoutines(std::move(routines));
    }

    void CheckRoundTrip(const Case& row)
    {
        const std::string name = std::string("round trip ") + row.name;
        InstallSessionRoutines(row, true, ".first");
        const std::string exportLine = "EXPORT " + (out_ / "table.first.csv").string() + "\n";
        std::string made = MakeAndProcess(name, exportLine);
        if (row.mfa) {
            MakeMfaExperiment(name);
            if (HasFatalFailure())
                return;
            made = "OPEN " + name + "\nPROCESS\n" + exportLine + "QUIT\n";
        }
        ASSERT_EQ(Run(core_, "made.txt", made), -1);

        RecordingCore& core = Restart();
        InstallSessionRoutines(row, false, ".second");
        ASSERT_EQ(Run(core, "opened.txt", "OPEN " + name + "\nEXPORT " + (out_ / "table.second.csv").string() +
                                              "\nQUIT\n"),
                  -1);

        for (const std::string file : {"table.%.csv", "statistics.%", "members.%"}) {
            SCOPED_TRACE(file);
            const auto named = [&](const std::string& which) {
                std::string path = file;
                return out_ / path.replace(path.find('%'), 1, which);
            };
            const std::string first = ReadText(named("first"));
            const std::string second = ReadText(named("second"));
            EXPECT_GT(std::count(first.begin(), first.end(), '\n'), 5) << "too little to compare";
            EXPECT_TRUE(first == second) << FirstDifference(first, second);
        }
    }
};

TEST_P(ReopenRoundTripTest, TwoNormalizedGroupsGiveTheSameResultsAfterOpeningAgain)
{
    CheckRoundTrip({"two groups"});
}

TEST_P(ReopenRoundTripTest, MfaGelsGiveTheSameResultsAfterOpeningAgain)
{
    CheckRoundTrip({"mfa", true});
}

TEST_P(ReopenRoundTripTest, AverageGelsGiveTheSameResultsAfterOpeningAgain)
{
    CheckRoundTrip({"average gels", false, true});
}

TQ_INSTANTIATE_ENGINES(ReopenRoundTripTest);

}  // namespace
