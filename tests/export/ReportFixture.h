#pragma once

// An experiment made in memory for the HTML report's tests: two groups of
// gels with generated images on disk, spots with and without outlines,
// superspots over them, a pair match that places a superspot on a gel
// without its spot, and the analysis-set list of the compared gels.
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/multimatch/SuperSpot.h"
#include "model/results/AnalysisSetList.h"
#include "tests/model/results/ResultsTableFixture.h"
#include "tests/support/ProgramAnalysisServices.h"
#include "tests/support/RecordingCore.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

class ReportFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A group appended to the experiment.
    GelGroup& AddGroup(int id, const std::string& name, RgbColour colour);
    // A gel of the group with a generated image of `width` x `height`
    // pixels written as "<name>.tif"; compared unless `excluded` (then it
    // is left out of the analysis).
    Gel& AddGel(GelGroup& group, int id, const std::string& name, bool excluded = false, int width = 300,
                int height = 200);
    // A spot appended to the gel, selected; its index in the gel's list.
    int AddSpot(Gel& gel, float x, float y, float r, float intensity, bool withOutline);
    // A superspot of (gel, spot index) pairs.
    SuperSpot& AddSuperSpot(int id, std::vector<std::pair<Gel*, int>> members);
    // Builds the analysis-set list once every gel, spot and superspot exists.
    AnalysisSetList& MakeList();

    // Two groups: "A&B <é>" (gels a1, a2 and a3, a2 left out of the
    // analysis) and "Treated" (t1, t2); superspots 5 (on all compared gels,
    // with outlines), 9 (a1 and t1, missing on a3 and t2; a match a1 -> t2
    // places it there), 11 (only t2; not selected, so not in the report).
    void MakeStandardExperiment();
    // Monday 4 January 2027, 14:03:09: a January report.
    static std::tm ReportTime();

    // The gels' TIFF files are read and shown as the program reads and shows
    // them.
    ProgramAnalysisServices analysis_;
    testenv::TempDir dir_;
    RecordingCore core_;
    Experiment* experiment_ = nullptr;
    std::unique_ptr<MemoryMultiMatch> multiMatch_;
    std::vector<Gel*> compared_;
    std::unique_ptr<AnalysisSetList> list_;
};

// Writes an executable shell script to be set as the report's transformer:
// for "-o OUT SRC XSL" it runs `body` with $OUT, $SRC and $XSL set; the
// script's path.
std::filesystem::path WriteTransformerScript(const std::filesystem::path& folder, const std::string& body);
