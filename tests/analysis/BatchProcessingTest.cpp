// A batch file run end to end on generated gels: NEW, GROUP, GEL dir/*.tif
// and PROCESS through the interpreter, with the real image readers, spot
// detection, pair matching and multi-matching registered, as the program
// runs a batch file with no one at the screen. The rows every step leaves
// are read back from the database.

#include "core/exchange/BatchProcessor.h"
#include "core/exchange/BatchRoutines.h"
#include "core/experiment/ExperimentStore.h"

#include "core/experiment/GelGroup.h"
#include "core/gel/GelLists.h"

#include "tests/analysis/PurityGels.h"
#include "tests/core/experiment/ExperimentTestFixture.h"
#include "tests/support/GelTiff.h"
#include "tests/support/ProgramAnalysisServices.h"
#include "tests/support/SyntheticGel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The gel as a 16-bit grey TIFF file.
void WriteTiff(const fs::path& path, const Image16& image)
{
    const std::string bytes = synthgel::TiffBytes(image);
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class BatchProcessingTest : public ExperimentFixture {
protected:
    void SetUp() override
    {
        ExperimentFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        previousRoutines_ = SetBatchRoutines(BuiltInBatchRoutines());
        // What a batch asks takes the answer that changes nothing.
        core_.defaultAnswer = false;
        restore_ = true;
    }
    void TearDown() override
    {
        if (!restore_)
            return;
        SetBatchRoutines(std::move(previousRoutines_));
    }

    // Three gels of one sample, the second and third warped against the
    // first, as TIFF files in `folder`.
    void WriteGels(const fs::path& folder)
    {
        fs::create_directories(folder);
        synthgel::GelSpec spec;
        spec.rows = 260;
        spec.columns = 240;
        spec.background = 1500;
        spec.noiseSigma = 25;
        spec.seed = 5;
        synthgel::SpotRanges ranges;
        ranges.minAmplitude = 3000;
        ranges.maxAmplitude = 30000;
        ranges.margin = 30;
        spec.spots = synthgel::RandomSpots(30, spec.rows, spec.columns, 17, ranges);
        WriteTiff(folder / "g1.tif", synthgel::Render(spec).image);
        for (int i = 2; i <= 3; ++i) {
            const synthgel::Warp warp(spec.rows, spec.columns, 3.0, 40 + static_cast<uint64_t>(i));
            WriteTiff(folder / ("g" + std::to_string(i) + ".tif"),
                      synthgel::Render(synthgel::WarpedSpec(spec, warp, 60 + static_cast<uint64_t>(i))).image);
        }
        // Not a gel of the pattern.
        std::ofstream(folder / "notes.txt") << "not an image\n";
    }

    int Run(const std::string& text)
    {
        const fs::path batch = scratch_->Dir() / "run.bat";
        std::ofstream(batch, std::ios::binary) << text;
        BatchProcessor processor(core_);
        return processor.RunFile(batch.string());
    }

    int CountOf(const std::string& sql, int experimentId) { return Count(sql, {SqlParam::Int(experimentId)}); }

    ProgramAnalysisServices analysis_;
    BatchRoutines previousRoutines_;
    bool restore_ = false;
};

TEST_P(BatchProcessingTest, NewGroupGelsAndProcessLeaveTheRowsOfEveryStep)
{
    const fs::path gels = scratch_->Dir() / "scans";
    WriteGels(gels);
    EXPECT_EQ(Run("NEW batch run\nGROUP control\nGEL " + (gels / "*.tif").string() + "\nPROCESS\nQUIT\n"), -1);
    for (const RecordingCore::AskCall& call : core_.askCalls)
        ADD_FAILURE() << "the batch was told: " << call.text;
    EXPECT_EQ(core_.Experiments().GetCount(), 0) << "the batch closes its experiment";

    const std::string name = "batch run";
    const int id = ExperimentStore(Db()).FindExperimentByName(&name, 0);
    ASSERT_GT(id, 0);
    EXPECT_EQ(CountOf("SELECT COUNT(*) FROM tqt_gels WHERE exper_id = ?", id), 3);
    // Spots on every gel.
    EXPECT_EQ(CountOf("SELECT COUNT(DISTINCT gel_id) FROM tqt_spots WHERE exper_id = ? AND valid_to IS NULL", id), 3);
    EXPECT_GE(CountOf("SELECT COUNT(*) FROM tqt_spots WHERE exper_id = ? AND valid_to IS NULL", id), 3 * 20);
    // Pair matches with their vectors: every match has some.
    const int matches = CountOf("SELECT COUNT(*) FROM tqt_matches WHERE exper0_id = ?", id);
    EXPECT_GE(matches, 2);
    EXPECT_EQ(CountOf("SELECT COUNT(DISTINCT m.id) FROM tqt_matches m JOIN tqt_vectors v ON v.match_id = m.id"
                      " WHERE m.exper0_id = ? AND v.valid_to IS NULL",
                      id),
              matches);
    EXPECT_GE(CountOf("SELECT COUNT(*) FROM tqt_vectors v JOIN tqt_matches m ON v.match_id = m.id"
                      " WHERE m.exper0_id = ? AND v.valid_to IS NULL",
                      id),
              2 * 15);
    // Superspots: a current set whose members link spots of all three gels.
    EXPECT_GE(CountOf("SELECT COUNT(*) FROM tqt_superspot_sets WHERE exper_id = ? AND valid_to IS NULL", id), 20);
    EXPECT_EQ(CountOf("SELECT COUNT(DISTINCT gel_id) FROM tqt_spot_superspots WHERE exper_id = ? AND valid_to IS NULL",
                      id),
              3);
    // Every step ran as its own journaled operation of the experiment.
    for (const char* step : {"DETECT_SPOTS", "PAIRMATCH_GELS", "MULTIMATCH_SPOTS", "NORMALIZE_SPOTS"}) {
        SCOPED_TRACE(step);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_operations WHERE exper_id = ? AND oper_type = ?",
                        {SqlParam::Int(id), SqlParam::Text(step)}),
                  1);
    }

    // The protocol names each command in order (GEL with its folder and the
    // number of files it added).
    std::ifstream protocol(scratch_->Dir() / "run.bat.out");
    std::string text((std::istreambuf_iterator<char>(protocol)), std::istreambuf_iterator<char>());
    std::size_t at = 0;
    for (const std::string& line : {std::string("] NEW batch run\n"), std::string("] GROUP control\n"),
                                    "] GEL " + gels.string() + " (3 files)\n", std::string("] PROCESS \n"),
                                    std::string("] QUIT \n")}) {
        SCOPED_TRACE(line);
        at = text.find(line, at);
        EXPECT_NE(at, std::string::npos) << text;
    }
}

// PROCESS step by step through the routines a batch uses.
class BatchRoutineSteps : public ProcessingOperations {
public:
    bool DetectSpots(Experiment& experiment, const std::vector<Gel*>& gels) override
    {
        return GetBatchRoutines().detectSpots(experiment, gels);
    }
    bool PairmatchGels(Experiment& experiment) override { return GetBatchRoutines().pairmatchGels(experiment); }
    bool MultimatchSpots(Experiment& experiment) override { return GetBatchRoutines().multimatchSpots(experiment); }
    bool NormalizeSpots(Experiment& experiment, bool standard) override
    {
        return GetBatchRoutines().normalizeSpots(experiment, standard);
    }
};

// The same steps, measuring the primary vectors of each match before and
// after their filter as soon as the gels are pair-matched, while the spots
// are as the matchers saw them.
class PurityMeasuringSteps : public BatchRoutineSteps {
public:
    PurityMeasuringSteps(const std::vector<Gel*>& gels, const std::vector<puritygels::GelTruth>& truth)
        : gels_(gels), truth_(truth)
    {
    }
    bool PairmatchGels(Experiment& experiment) override
    {
        const bool done = BatchRoutineSteps::PairmatchGels(experiment);
        stages = puritygels::ReplayPairStages(experiment, gels_, truth_);
        return done;
    }
    puritygels::PairStages stages;

private:
    const std::vector<Gel*>& gels_;
    const std::vector<puritygels::GelTruth>& truth_;
};

// How many superspots of a processed experiment join spots of one protein
// only: six generated gels of one master of 900 spots in two groups, each
// shifted by up to 20 pixels and warped by about 7, 8 % of the spots missing
// on each gel. Printed with the right and wrong vectors of each stage and
// the cause of each impure superspot.
TEST_P(BatchProcessingTest, SuperSpotsOfGeneratedGelsJoinTheSpotsOfOneProteinEach)
{
    if (GetParam() != dbtest::Engine::SQLite)
        GTEST_SKIP() << "the figures do not depend on the engine; measured once";
    const puritygels::Spec spec;
    const std::vector<puritygels::GelTruth> truth = puritygels::MakeGels(spec);
    Experiment& experiment = Create("purity");
    for (int group = 0; group < 2; ++group) {
        GelGroup* gelGroup = experiment.CreateGroup();
        ASSERT_NE(gelGroup, nullptr);
        for (int g = group * spec.gels / 2; g < (group + 1) * spec.gels / 2; ++g) {
            const fs::path file = scratch_->Dir() / ("purity" + std::to_string(g) + ".tif");
            WriteTiff(file, truth[static_cast<std::size_t>(g)].gel.image);
            ASSERT_NE(gelGroup->AddGelForFile(file.string()), nullptr);
        }
    }
    const std::vector<Gel*> gels = CollectExperimentGels(experiment);
    ASSERT_EQ(gels.size(), truth.size());
    PurityMeasuringSteps steps(gels, truth);

    experiment.RunRemainingSteps(1, steps);

    const puritygels::Report report = puritygels::Measure(experiment, gels, truth, steps.stages);
    std::printf("[ figures  ] %s\n", report.Text().c_str());
    EXPECT_GT(report.purity.counted, spec.spots / 2);
    // The replay runs on the spots the matches were made of.
    EXPECT_GT(report.stages.matches, 0);
    EXPECT_EQ(report.stages.replayDiffers, 0);
    // The filter keeps more right vectors than wrong ones it lets through.
    EXPECT_LE(report.stages.filtered.WrongShare(), report.stages.found.WrongShare());
    // 0.9478 measured (727 of 767); the floor keeps it from sliding back.
    EXPECT_GE(report.purity.Share(), 0.945);
    // Every impure superspot measured holds a true spot that the detector
    // merged into a neighbour on some gel; apart from those the matchers
    // joined nothing wrong (1.0 measured).
    EXPECT_GE(report.purity.ShareUnmerged(), 0.995);
}

TQ_INSTANTIATE_ENGINES(BatchProcessingTest);

}  // namespace
