// A batch file run end to end on generated gels: NEW, GROUP, GEL dir/*.tif
// and PROCESS through the interpreter, with the real image readers, spot
// detection, pair matching and multi-matching registered, as the program
// runs a batch file with no one at the screen. The rows every step leaves
// are read back from the database.

#include "core/base/ProgressScope.h"
#include "core/exchange/BatchProcessor.h"
#include "core/exchange/BatchRoutines.h"
#include "core/database/PendingTakeBackRecord.h"
#include "core/journal/OperationScope.h"
#include "core/experiment/ExperimentStore.h"

#include "core/experiment/GelGroup.h"
#include "core/gel/GelLists.h"
#include "core/operation/OperationManager.h"
#include "core/base/MappedFile.h"
#include "core/base/ThreadStart.h"
#include "analysis/WorkerPool.h"

#include "tests/analysis/PurityGels.h"
#include "tests/core/experiment/ExperimentTestFixture.h"
#include "tests/support/FullDisk.h"
#include "tests/support/GelTiff.h"
#include "tests/support/ProgramAnalysisServices.h"
#include "tests/support/SyntheticGel.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const odbc::Diagnostic kFullDisk{"HY000", 13, "database or disk is full"};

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

    // The generated gels' size, spots and seeds.
    struct GelSetSpec {
        int rows = 260;
        int columns = 240;
        int spots = 30;
        int margin = 30;
        uint64_t seed = 5;
        uint64_t spotSeed = 17;
        uint64_t warpSeed = 40;
        uint64_t renderSeed = 60;
    };

    // Three gels of one sample, the second and third warped against the
    // first, as TIFF files in `folder`.
    void WriteGels(const fs::path& folder) { WriteGels(folder, GelSetSpec()); }
    void WriteGels(const fs::path& folder, const GelSetSpec& set)
    {
        fs::create_directories(folder);
        synthgel::GelSpec spec;
        spec.rows = set.rows;
        spec.columns = set.columns;
        spec.background = 1500;
        spec.noiseSigma = 25;
        spec.seed = set.seed;
        synthgel::SpotRanges ranges;
        ranges.minAmplitude = 3000;
        ranges.maxAmplitude = 30000;
        ranges.margin = set.margin;
        spec.spots = synthgel::RandomSpots(set.spots, spec.rows, spec.columns, set.spotSeed, ranges);
        WriteTiff(folder / "g1.tif", synthgel::Render(spec).image);
        for (int i = 2; i <= 3; ++i) {
            const synthgel::Warp warp(spec.rows, spec.columns, 3.0, set.warpSeed + static_cast<uint64_t>(i));
            WriteTiff(folder / ("g" + std::to_string(i) + ".tif"),
                      synthgel::Render(synthgel::WarpedSpec(spec, warp, set.renderSeed + static_cast<uint64_t>(i)))
                          .image);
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

// Faults of a PROCESS run and the rerun that repairs them. Three gels of
// many spots (more than one block of spot rows each), one experiment made
// and processed without a fault as the reference, and the experiment under
// test made by its own batch, so that each run opens it as a later batch
// would.
class ProcessFaultTest : public BatchProcessingTest {
protected:
    void SetUp() override
    {
        BatchProcessingTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        gels_ = scratch_->Dir() / "scans";
        GelSetSpec many;
        many.rows = 360;
        many.columns = 340;
        many.spots = 140;
        many.margin = 20;
        many.seed = 9;
        many.spotSeed = 23;
        many.warpSeed = 70;
        many.renderSeed = 80;
        WriteGels(gels_, many);
    }

    struct Outcome {
        int result = 0;
        int failedLines = 0;
        std::string protocol;
    };

    // Runs a batch as the program does: what the run would show a person
    // goes into its protocol.
    // The run's status dialog is `statusDialog` when given.
    Outcome RunBatch(const std::string& text, ProgressScope* statusDialog = nullptr)
    {
        const fs::path batch = scratch_->Dir() / "fault.bat";
        std::ofstream(batch, std::ios::binary) << text;
        Outcome outcome;
        {
            // The status dialog of the program's run: what stops the work
            // of a line reaches the run through it.
            std::optional<ProgressScope> ownDialog;
            if (statusDialog == nullptr)
                ownDialog.emplace();
            BatchProcessor processor(core_);
            processor.SetTakeBackPauses(takeBackPauses_);
            core_.tell = [&processor](const std::string& message) { processor.AddMessage(message); };
            outcome.result = processor.RunFile(batch.string());
            outcome.failedLines = processor.FailedLines();
            core_.tell = nullptr;
        }
        std::ifstream protocol(scratch_->Dir() / "fault.bat.out");
        outcome.protocol.assign(std::istreambuf_iterator<char>(protocol), std::istreambuf_iterator<char>());
        return outcome;
    }

    std::string MakeLines(const std::string& name)
    {
        return "NEW " + name + "\nGROUP control\nGEL " + (gels_ / "*.tif").string() + "\n";
    }

    int ExperimentId(const std::string& name) { return ExperimentStore(Db()).FindExperimentByName(&name, 0); }

    // What a processed experiment holds, in a form to compare.
    struct Counts {
        std::vector<std::string> spotsPerGel;  // "<gel position>:<current spot rows>"
        int vectors = 0;
        int superSpots = 0;
        int memberships = 0;  // current links of current spots to current superspots
        bool operator==(const Counts&) const = default;
    };
    Counts CountsOf(int id)
    {
        Counts c;
        c.spotsPerGel = Column("SELECT COUNT(s.id) FROM tqt_gels g LEFT JOIN tqt_spots s ON s.exper_id = g.exper_id AND "
                               "s.gel_id = g.id AND s.valid_to IS NULL WHERE g.exper_id = ? "
                               "GROUP BY g.id ORDER BY g.id",
                               {SqlParam::Int(id)});
        c.vectors = CountOf("SELECT COUNT(*) FROM tqt_vectors v JOIN tqt_matches m ON v.match_id = m.id"
                            " WHERE m.exper0_id = ? AND v.valid_to IS NULL",
                            id);
        c.superSpots = CountOf("SELECT COUNT(*) FROM tqt_superspot_sets WHERE exper_id = ? AND valid_to IS NULL", id);
        c.memberships = Count("SELECT COUNT(*) FROM tqt_spot_superspots l WHERE l.exper_id = ? AND l.valid_to IS NULL "
                              "AND l.ss_id IN (SELECT ss_id FROM tqt_superspot_sets WHERE exper_id = ? AND "
                              "valid_to IS NULL) AND EXISTS (SELECT 1 FROM tqt_spots s WHERE s.exper_id = l.exper_id "
                              "AND s.gel_id = l.gel_id AND s.id = l.spot_id AND s.valid_to IS NULL)",
                              {SqlParam::Int(id), SqlParam::Int(id)});
        return c;
    }

    // A PROCESS of the experiment with room and memory again runs clean and
    // ends with the counts of a run that never failed, each spot in one
    // superspot.
    void ExpectRerunRepairs(const std::string& name, int id, const Counts& reference)
    {
        const Outcome rerun = RunBatch("OPEN " + name + "\nPROCESS\nQUIT\n");
        EXPECT_EQ(rerun.failedLines, 0) << rerun.protocol;
        EXPECT_EQ(CountsOf(id), reference);
        ExpectEachSpotInOneSuperSpot(id);
    }

    // After a repair each current spot belongs to exactly one current
    // superspot.
    void ExpectEachSpotInOneSuperSpot(int id)
    {
        EXPECT_EQ(Count("SELECT COUNT(*) FROM (SELECT l.gel_id, l.spot_id FROM tqt_spot_superspots l WHERE "
                        "l.exper_id = ? AND l.valid_to IS NULL AND l.ss_id IN (SELECT ss_id FROM tqt_superspot_sets "
                        "WHERE exper_id = ? AND valid_to IS NULL) GROUP BY l.gel_id, l.spot_id HAVING COUNT(*) > 1) d",
                        {SqlParam::Int(id), SqlParam::Int(id)}),
                  0);
        EXPECT_EQ(CountsOf(id).memberships, CountOf("SELECT COUNT(*) FROM tqt_spots WHERE exper_id = ? AND "
                                                    "valid_to IS NULL",
                                                    id));
    }

    // After a run whose first PROCESS was refused and whose second one
    // worked: nothing waits to be taken back, the experiment holds what a
    // clean run stores, the refused detection left no trace in the history,
    // and every step operation carries the counts of its rows.
    void ExpectStoredAsACleanRunAfterTheRefusal(int id, const Counts& reference)
    {
        EXPECT_FALSE(Db().HasPendingDiscards());
        EXPECT_EQ(CountsOf(id), reference);
        ExpectEachSpotInOneSuperSpot(id);
        EXPECT_EQ(OperationsOf(id, "DETECT_SPOTS"), 1) << "the refused detection is not in the history";
        EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_operations o WHERE o.exper_id = ? AND o.oper_type IN "
                        "('DETECT_SPOTS','PAIRMATCH_GELS','MULTIMATCH_SPOTS') AND NOT EXISTS (SELECT 1 FROM "
                        "tqt_object_info i WHERE i.object_type = 'OPERATION' AND i.object_id = o.id)",
                        {SqlParam::Int(id)}),
                  0);
    }

    int OperationsOf(int id, const std::string& type)
    {
        return Count("SELECT COUNT(*) FROM tqt_operations WHERE exper_id = ? AND oper_type = ?",
                     {SqlParam::Int(id), SqlParam::Text(type)});
    }

    Counts Reference()
    {
        const Outcome outcome = RunBatch(MakeLines("reference") + "PROCESS\nQUIT\n");
        EXPECT_EQ(outcome.failedLines, 0) << outcome.protocol;
        const Counts counts = CountsOf(ExperimentId("reference"));
        EXPECT_EQ(counts.spotsPerGel.size(), 3u);
        for (const std::string& spots : counts.spotsPerGel)
            EXPECT_GT(std::stoi(spots), 50) << "more than one block of rows per gel";
        EXPECT_GT(counts.superSpots, 0);
        ExpectEachSpotInOneSuperSpot(ExperimentId("reference"));
        return counts;
    }

    fs::path gels_;
    // How the runs wait for a refused take-back before a line: by default
    // not at all (one try), so that each refusal a test arms meets one try.
    std::vector<std::chrono::milliseconds> takeBackPauses_;
};

// Restores mapping after a test that made it fail, however the test ends.
struct MapsFailing {
    explicit MapsFailing(int error) : previous(MappedFile::FailMapsWith(error)) {}
    ~MapsFailing() { MappedFile::FailMapsWith(previous); }
    int previous;
};

// A gel image that cannot be mapped (no address space left) fails the
// detection, its operation and the PROCESS line with the reason in the
// protocol; no later step runs on the spotless gels (no match, no superspot,
// no PAIRMATCH_GELS, MULTIMATCH_SPOTS or NORMALIZE_SPOTS in the history),
// and a rerun with memory gives the counts of a run that never failed.
TEST_P(ProcessFaultTest, AnImageThatCannotBeMappedFailsProcessAndARerunGivesTheCountsOfAClearRun)
{
    const Counts reference = Reference();
    Outcome made = RunBatch(MakeLines("short of memory") + "QUIT\n");
    ASSERT_EQ(made.failedLines, 0) << made.protocol;
    const int id = ExperimentId("short of memory");
    ASSERT_GT(id, 0);
    core_.askCalls.clear();
    {
        const MapsFailing failing(ENOMEM);
        const Outcome run = RunBatch("OPEN short of memory\nPROCESS\nQUIT\n");
        EXPECT_GT(run.failedLines, 0) << "the batch ends with exit status 1";
        const std::size_t process = run.protocol.find("] PROCESS \n");
        ASSERT_NE(process, std::string::npos) << run.protocol;
        const std::size_t reason = run.protocol.find("its image cannot be read (Cannot create map file view for '",
                                                     process);
        EXPECT_NE(reason, std::string::npos) << run.protocol;
        EXPECT_NE(run.protocol.find("error " + std::to_string(ENOMEM) + ")", process), std::string::npos)
            << run.protocol;
    }
    EXPECT_EQ(CountOf("SELECT COUNT(*) FROM tqt_spots WHERE exper_id = ?", id), 0);
    EXPECT_EQ(CountOf("SELECT COUNT(*) FROM tqt_matches WHERE exper0_id = ?", id), 0);
    EXPECT_EQ(CountOf("SELECT COUNT(*) FROM tqt_superspot_sets WHERE exper_id = ?", id), 0);
    for (const char* step : {"PAIRMATCH_GELS", "MULTIMATCH_SPOTS", "NORMALIZE_SPOTS"}) {
        SCOPED_TRACE(step);
        EXPECT_EQ(OperationsOf(id, step), 0);
    }
    // The attempt is journaled, but stored no spot.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_object_info i JOIN tqt_operations o ON i.object_id = o.id WHERE "
                    "i.object_type = 'OPERATION' AND i.info_type = 'INS_SPOTS' AND o.exper_id = ?",
                    {SqlParam::Int(id)}),
              0);

    ExpectRerunRepairs("short of memory", id, reference);
}

// A detection that stored no spots (every gel's image unmappable) is taken
// back: the history holds no DETECT_SPOTS operation, no step-completed mark
// of it and no row that names an operation it lacks, the experiment's rows
// are those it had before the PROCESS; the rerun's detection is the one
// DETECT_SPOTS of the history.
TEST_P(ProcessFaultTest, ADetectionThatStoredNoSpotsLeavesNoOperationInTheHistory)
{
    const Outcome made = RunBatch(MakeLines("unmapped") + "QUIT\n");
    ASSERT_EQ(made.failedLines, 0) << made.protocol;
    const int id = ExperimentId("unmapped");
    ASSERT_GT(id, 0);
    const auto history = [&] {
        // Column by column: the engines concatenate differently.
        std::vector<std::string> rows;
        for (const char* column : {"id", "oper_type"})
            for (const std::string& value : Column(std::string("SELECT ") + column +
                                                       " FROM tqt_operations WHERE exper_id = ? ORDER BY id",
                                                   {SqlParam::Int(id)}))
                rows.push_back(column + std::string(" ") + value);
        for (const char* column : {"id", "info_type", "valid_from", "valid_to", "value_int"})
            for (const std::string& value : Column(std::string("SELECT ") + column +
                                                       " FROM tqt_object_info WHERE exper_id = ? ORDER BY id",
                                                   {SqlParam::Int(id)}))
                rows.push_back(column + std::string(" ") + value);
        return rows;
    };
    const std::vector<std::string> before = history();
    ASSERT_FALSE(before.empty());
    {
        const MapsFailing failing(ENOMEM);
        const Outcome run = RunBatch("OPEN unmapped\nPROCESS\nQUIT\n");
        EXPECT_GT(run.failedLines, 0) << run.protocol;
    }
    EXPECT_EQ(OperationsOf(id, "DETECT_SPOTS"), 0);
    EXPECT_EQ(history(), before);
    for (const char* column : {"valid_from", "valid_to"}) {
        SCOPED_TRACE(column);
        EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM tqt_object_info WHERE ") + column +
                            " NOT IN (SELECT id FROM tqt_operations)",
                        {}),
                  0);
    }

    const Outcome rerun = RunBatch("OPEN unmapped\nPROCESS\nQUIT\n");
    EXPECT_EQ(rerun.failedLines, 0) << rerun.protocol;
    EXPECT_EQ(OperationsOf(id, "DETECT_SPOTS"), 1);
    EXPECT_GT(CountOf("SELECT COUNT(*) FROM tqt_spots WHERE exper_id = ? AND valid_to IS NULL", id), 0);
}

// Spot rows that the database refuses in the middle of a gel (a full disk)
// are not kept in part: the line fails, the gel has no rows at all, and the
// next PROCESS detects it again, with the result of a run without the fault.
TEST_P(ProcessFaultTest, SpotRowsRefusedInTheMiddleOfAGelAreRolledBackAndARerunRepairsThem)
{
    const Counts reference = Reference();
    fakeodbc::Script& faults = ReopenWithFaults();
    ui_.errors.clear();
    faults.FailNth("INSERT INTO tqt_spots", 2, {"HY000", 13, "database or disk is full"});
    const Outcome run = RunBatch(MakeLines("full disk") + "PROCESS\nQUIT\n");
    EXPECT_GT(run.failedLines, 0) << run.protocol;
    // The program shows the database error in the protocol of an unattended
    // run; here the recording dialog holds it.
    ASSERT_FALSE(ui_.errors.empty());
    EXPECT_NE(ui_.errors.front().details.find("database or disk is full"), std::string::npos)
        << ui_.errors.front().details;
    const int id = ExperimentId("full disk");
    ASSERT_GT(id, 0);
    const Counts broken = CountsOf(id);
    for (std::size_t g = 0; g < broken.spotsPerGel.size(); ++g) {
        SCOPED_TRACE(g);
        EXPECT_TRUE(broken.spotsPerGel[g] == "0" || broken.spotsPerGel[g] == reference.spotsPerGel[g])
            << "all of a gel's rows or none: " << broken.spotsPerGel[g];
    }
    EXPECT_EQ(OperationsOf(id, "PAIRMATCH_GELS"), 0);

    ExpectRerunRepairs("full disk", id, reference);
}

// Spot rows refused for every gel (the disk full throughout) leave the
// detection taken back, with one message. What the gels got in memory went
// with it: the experiment, read again from what is stored (as the window
// and a batch do before anything builds on it), detects again with room and
// stores the notes with the spots, and the PROCESS after it gives the
// counts of a run that never failed.
TEST_P(ProcessFaultTest, SpotRowsRefusedForEveryGelLeaveNoDetectionAndTheNextOneStoresItWhole)
{
    const Counts reference = Reference();
    fakeodbc::Script& faults = ReopenWithFaults();
    const Outcome made = RunBatch(MakeLines("disk full") + "QUIT\n");
    ASSERT_EQ(made.failedLines, 0) << made.protocol;
    const int id = ExperimentId("disk full");
    ASSERT_GT(id, 0);
    Experiment* experiment = core_.OpenExperiment(id);
    ASSERT_NE(experiment, nullptr);
    experiment->SetAllOperationsAllowed(true);
    const std::vector<Gel*> gels = CollectExperimentGels(*experiment);
    ASSERT_EQ(gels.size(), reference.spotsPerGel.size());

    ui_.errors.clear();
    // Every statement that sends spot rows, however an engine sends them
    // (prepared and executed again, or one statement a block).
    faults.FailEvery("INSERT INTO tqt_spots", {"HY000", 13, "database or disk is full"});
    EXPECT_FALSE(OperationManager::DetectSpots(*experiment, gels));
    EXPECT_EQ(ui_.errors.size(), 1u) << "one refusal, one message";
    EXPECT_EQ(OperationsOf(id, "DETECT_SPOTS"), 0);
    EXPECT_EQ(CountOf("SELECT COUNT(*) FROM tqt_object_info WHERE exper_id = ? AND info_type = 'TECH_NOTES'", id), 0);
    EXPECT_TRUE(experiment->NeedsReload());

    faults.faults.clear();
    experiment->ReloadStoredState();
    const std::vector<Gel*> again = CollectExperimentGels(*experiment);
    ASSERT_EQ(again.size(), gels.size());
    EXPECT_TRUE(OperationManager::DetectSpots(*experiment, again));
    EXPECT_EQ(OperationsOf(id, "DETECT_SPOTS"), 1);
    EXPECT_EQ(CountOf("SELECT COUNT(*) FROM tqt_object_info WHERE exper_id = ? AND info_type = 'TECH_NOTES' AND "
                      "valid_to IS NULL",
                      id),
              static_cast<int>(again.size()));
    core_.Experiments().Remove(experiment, true);

    ExpectRerunRepairs("disk full", id, reference);
}

// A refused commit of the multi-match (the disk full for a moment) fails
// the line instead of leaving a few superspots and no memberships; the
// rerun stores the whole set.
TEST_P(ProcessFaultTest, ARefusedCommitOfTheMultiMatchFailsTheLineAndARerunStoresTheWholeSet)
{
    const Counts reference = Reference();
    fakeodbc::Script& faults = ReopenWithFaults();
    ui_.errors.clear();
    faults.FailCommitAfter("INSERT INTO tqt_superspot_sets");
    const Outcome run = RunBatch(MakeLines("brief full disk") + "PROCESS\nQUIT\n");
    EXPECT_GT(run.failedLines, 0) << run.protocol;
    ASSERT_FALSE(ui_.errors.empty());
    EXPECT_NE(ui_.errors.front().details.find("SQL command: COMMIT"), std::string::npos) << ui_.errors.front().details;
    const int id = ExperimentId("brief full disk");
    ASSERT_GT(id, 0);
    EXPECT_EQ(CountsOf(id).superSpots, 0) << "nothing of the refused set";
    EXPECT_EQ(OperationsOf(id, "NORMALIZE_SPOTS"), 0);

    ExpectRerunRepairs("brief full disk", id, reference);
}

// A commit refused while the detection stores its spots (the disk full for
// a moment just after the detection began; the engine ends the transaction
// itself, as SQLite does) fails that PROCESS line with its reason and takes
// the whole detection back: no operation of the history lacks its rows. The
// next PROCESS of the same run, with room again, stores what a run without
// the fault stores, and "no transaction is active" appears nowhere. The
// moment may last: the take-back of the detection, and its second try after
// the line, can meet the full disk too; neither ends the run.
TEST_P(ProcessFaultTest, ARefusedCommitFailsItsProcessLineAndTheNextProcessOfTheRunStoresWhatACleanRunDoes)
{
    const Counts reference = Reference();
    fakeodbc::Script& faults = ReopenWithFaults();
    struct Row {
        const char* name;
        int refusedCommits;  // in a row, the first one the detection's own
    };
    const Row rows[] = {
        {"room again at once", 1},
        {"the take-back refused too", 2},
        {"the take-back and its second try refused", 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = std::string("moment full ") + std::to_string(row.refusedCommits);
        const Outcome made = RunBatch(MakeLines(name) + "QUIT\n");
        ASSERT_EQ(made.failedLines, 0) << made.protocol;
        const int id = ExperimentId(name);
        ASSERT_GT(id, 0);
        ui_.errors.clear();
        faults.commitFaults.clear();
        faults.FailCommitAfter("INSERT INTO tqt_spots", {"HY000", 13, "database or disk is full"}, true);
        // Each later refusal fails the commit after the one before it.
        for (int k = 1; k < row.refusedCommits; ++k)
            faults.FailCommitAfter("INSERT INTO tqt_spots");
        const Outcome run = RunBatch("OPEN " + name + "\nPROCESS\nOPEN " + name + "\nPROCESS\nQUIT\n");
        EXPECT_EQ(run.failedLines, 1) << run.protocol;
        EXPECT_EQ(run.protocol.find("Batch processing cancelled."), std::string::npos) << run.protocol;
        ASSERT_EQ(ui_.errors.size(), 1u) << "one refusal, one message";
        EXPECT_NE(ui_.errors[0].details.find("database or disk is full"), std::string::npos)
            << ui_.errors[0].details;
        EXPECT_EQ(run.protocol.find("no transaction is active"), std::string::npos) << run.protocol;
        ExpectStoredAsACleanRunAfterTheRefusal(id, reference);
    }
}

// The status dialog of a run, watched: the test acts on the texts the run
// shows, at the moment it shows them.
class WatchedStatusDialog : public ProgressScope {
public:
    void ShowText(const std::string& text) override
    {
        if (onText)
            onText(text);
    }
    std::function<void(const std::string&)> onText;
};

// The same on a real disk that fills for a moment: the database file on a
// small file system that the test fills just after the detection began (at
// the first or the second gel) and empties again at the refusal's report or
// only when the next line begins, so that the take-back of the detection
// meets the full disk too. In every case the refused PROCESS line fails
// with its reason, the run goes on, the next PROCESS of the same run stores
// what a clean run does, and the file is whole.
TEST_P(ProcessFaultTest, ADiskFullForAMomentFailsOnlyTheProcessLineItHitWhenEverRoomComesBack)
{
    if (!IsSqlite())
        GTEST_SKIP() << "the database file of a server is not ours to put on a small disk";
    const Counts reference = Reference();
    testenv::SmallTmpfs disk(64 << 20);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Reason() << " (the refusals of the fake driver cover this)";
    core_.Experiments().Clear();
    core_.SetDatabase(nullptr);
    config_.WriteString("Access file path", (disk.Path() / "tq_data.db").string());
    core_.QueueAnswer(true);  // an empty database file is made there
    ASSERT_TRUE(core_.OpenDatabase(true)) << (ui_.errors.empty() ? std::string() : ui_.errors.back().details);
    ASSERT_TRUE(Db().IsOpen());
    // The images stay on the large disk, apart from those of the first
    // database: the fault under test is the database's.
    const fs::path images = images_ / "small disk";
    fs::create_directories(images);
    Db().SetDefaultImagesPath(images.string());
    ASSERT_TRUE(Db().Commit());

    const fs::path filler = disk.Path() / "filler";
    const auto fill = [&filler] {
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        const std::string block(1 << 16, '\0');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    };
    enum class Room { AtTheReport, AtTheNextLine };
    struct Row {
        const char* name;
        const char* fullAt;  // the detection's text at which the disk fills
        Room room;
    };
    const Row rows[] = {
        {"full at the first gel, room at the report", "Detect spots [1]", Room::AtTheReport},
        {"full at the second gel, room at the report", "Detect spots [2]", Room::AtTheReport},
        {"full at the first gel, room at the next line", "Detect spots [1]", Room::AtTheNextLine},
        {"full at the second gel, room at the next line", "Detect spots [2]", Room::AtTheNextLine},
    };
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = "moment " + std::to_string(++number);
        const Outcome made = RunBatch(MakeLines(name) + "QUIT\n");
        ASSERT_EQ(made.failedLines, 0) << made.protocol;
        const int id = ExperimentId(name);
        ASSERT_GT(id, 0);

        bool full = false;
        bool filled = false;
        const auto room = [&] {
            if (full)
                fs::remove(filler);
            full = false;
        };
        WatchedStatusDialog dialog;
        dialog.onText = [&](const std::string& text) {
            if (!filled && text == row.fullAt) {
                fill();
                full = filled = true;
            } else if (row.room == Room::AtTheNextLine && text.rfind("OPEN ", 0) == 0) {
                room();
            }
        };
        ui_.errors.clear();
        if (row.room == Room::AtTheReport)
            ui_.onError = room;
        const Outcome run = RunBatch("OPEN " + name + "\nPROCESS\nOPEN " + name + "\nPROCESS\nQUIT\n", &dialog);
        ui_.onError = nullptr;
        room();
        EXPECT_TRUE(filled) << "the detection showed no \"" << row.fullAt << "\"";

        EXPECT_EQ(run.failedLines, 1) << run.protocol;
        EXPECT_EQ(run.protocol.find("Batch processing cancelled."), std::string::npos) << run.protocol;
        EXPECT_EQ(run.protocol.find("no transaction is active"), std::string::npos) << run.protocol;
        // The program shows the database error in the protocol of an
        // unattended run; here the recording dialog holds it.
        ASSERT_FALSE(ui_.errors.empty());
        EXPECT_NE(ui_.errors[0].details.find("database or disk is full"), std::string::npos)
            << ui_.errors[0].details;
        for (const RecordingDatabaseUi::ErrorDialog& error : ui_.errors)
            EXPECT_EQ(error.details.find("no transaction is active"), std::string::npos) << error.details;
        ExpectStoredAsACleanRunAfterTheRefusal(id, reference);
        EXPECT_EQ(Column("PRAGMA integrity_check", {}), std::vector<std::string>{"ok"});
    }
    core_.Experiments().Clear();
    core_.SetDatabase(nullptr);
}

// A GEL line whose commit the database refuses (the disk full for a
// moment) fails with the reason and leaves nothing of its gel: no ADD_GEL
// in the history, no gel row, no copy of its image in the experiment's
// folder. The next GEL line of the run adds its gel as usual.
TEST_P(ProcessFaultTest, AGelLineWhoseCommitIsRefusedLeavesNeitherItsJournalRowNorItsImageCopy)
{
    fakeodbc::Script& faults = ReopenWithFaults();
    ui_.errors.clear();
    faults.FailCommitAfter("INSERT INTO tqt_gels", {"HY000", 13, "database or disk is full"}, true);
    const Outcome run = RunBatch("NEW refused gel\nGROUP control\nGEL " + (gels_ / "g1.tif").string() +
                                 "\nGEL " + (gels_ / "g2.tif").string() + "\nQUIT\n");
    EXPECT_EQ(run.failedLines, 1) << run.protocol;
    EXPECT_EQ(ui_.errors.size(), 1u);
    const int id = ExperimentId("refused gel");
    ASSERT_GT(id, 0);
    EXPECT_EQ(OperationsOf(id, "ADD_GEL"), 1);
    EXPECT_EQ(CountOf("SELECT COUNT(*) FROM tqt_gels WHERE exper_id = ?", id), 1);
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(images_ / ("exp" + std::to_string(id))))
        files.push_back(entry.path().filename().string());
    ASSERT_EQ(files.size(), 1u) << "the refused gel's image copy stayed";
    EXPECT_EQ(files[0].rfind("g2.", 0), 0u) << files[0];
}

// Vector rows of a pair match that the database refuses (a full disk) fail
// the match and with it the line: no step after the pair matching runs on a
// match short of its vectors, and the rerun matches the pair.
TEST_P(ProcessFaultTest, RefusedVectorRowsOfAPairMatchFailTheLineAndARerunMatchesThePair)
{
    const Counts reference = Reference();
    fakeodbc::Script& faults = ReopenWithFaults();
    ui_.errors.clear();
    faults.FailNth("INSERT INTO tqt_vectors", 1, {"HY000", 13, "database or disk is full"});
    const Outcome run = RunBatch(MakeLines("vectors refused") + "PROCESS\nQUIT\n");
    EXPECT_GT(run.failedLines, 0) << run.protocol;
    ASSERT_FALSE(ui_.errors.empty());
    EXPECT_NE(ui_.errors.front().details.find("database or disk is full"), std::string::npos)
        << ui_.errors.front().details;
    const int id = ExperimentId("vectors refused");
    ASSERT_GT(id, 0);
    EXPECT_EQ(OperationsOf(id, "MULTIMATCH_SPOTS"), 0);

    ExpectRerunRepairs("vectors refused", id, reference);
}

// The steps of PROCESS, for faults armed when one of them begins.
enum class Stage { Detection, PairMatching, MultiMatching, Normalization };

// The built-in routines, with `before` called as a step begins.
BatchRoutines RoutinesCalling(const std::function<void(Stage)>& before)
{
    BatchRoutines routines = BuiltInBatchRoutines();
    routines.detectSpots = [before, inner = routines.detectSpots](Experiment& e, const std::vector<Gel*>& gels) {
        before(Stage::Detection);
        return inner(e, gels);
    };
    routines.pairmatchGels = [before, inner = routines.pairmatchGels](Experiment& e) {
        before(Stage::PairMatching);
        return inner(e);
    };
    routines.multimatchSpots = [before, inner = routines.multimatchSpots](Experiment& e) {
        before(Stage::MultiMatching);
        return inner(e);
    };
    routines.normalizeSpots = [before, inner = routines.normalizeSpots](Experiment& e, bool standard) {
        before(Stage::Normalization);
        return inner(e, standard);
    };
    return routines;
}

// A step whose commit the database refuses (the disk full when its journal
// row was written), and whose take-back meets the full disk again after its
// line and at the OPEN that follows: the take-back is done when the next
// PROCESS line begins, the batch reads the experiment again itself, and that
// line runs. A batch that waits before a line (as the program's does) tries
// the take-back again over its pauses, and the OPEN after the refusal already
// finds it done. Nothing is refused because of the take-back: only the line
// of the refusal fails, and the experiment ends as a clean run ends it.
TEST_P(ProcessFaultTest, ATakeBackRefusedAfterTheLineAndAtTheOpenIsDoneBeforeTheNextLineWhichRuns)
{
    const Counts reference = Reference();
    fakeodbc::Script& faults = ReopenWithFaults();
    struct Row {
        const char* name;
        Stage stage;
        int takeBackRefusals;  // without pauses: in End, after the line, before OPEN, in OPEN
        int pauses;            // before a line, between the tries of the take-back
    };
    const Row rows[] = {
        {"pair matching, the take-back refused four times", Stage::PairMatching, 4, 0},
        {"multi-matching, the take-back refused four times", Stage::MultiMatching, 4, 0},
        {"normalization, the take-back refused four times", Stage::Normalization, 4, 0},
        {"detection, the take-back refused four times", Stage::Detection, 4, 0},
        {"pair matching, room again at once", Stage::PairMatching, 0, 0},
        {"pair matching, refused twelve times, the OPEN waits for it", Stage::PairMatching, 12, 15},
        {"multi-matching, refused twelve times, the OPEN waits for it", Stage::MultiMatching, 12, 15},
    };
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Pauses of no length: the tries are what counts, not the time.
        takeBackPauses_.assign(static_cast<std::size_t>(row.pauses), std::chrono::milliseconds(0));
        const std::string name = "refused step " + std::to_string(++number);
        const Outcome made = RunBatch(MakeLines(name) + "QUIT\n");
        ASSERT_EQ(made.failedLines, 0) << made.protocol;
        const int id = ExperimentId(name);
        ASSERT_GT(id, 0);

        bool armed = false;
        SetBatchRoutines(RoutinesCalling([&](Stage stage) {
            if (armed || stage != row.stage)
                return;
            armed = true;
            // The step's journal row is committed; its next commit is refused.
            faults.FailCommitEndingTransaction(2);
            faults.FailCommitsOfTransactionsWith("DELETE FROM tqt_operations", row.takeBackRefusals);
        }));
        ui_.errors.clear();
        const Outcome run = RunBatch("OPEN " + name + "\nPROCESS\nOPEN " + name + "\nPROCESS\nQUIT\n");
        SetBatchRoutines(BuiltInBatchRoutines());
        faults.commitFaults.clear();
        faults.repeatedCommitFaults.clear();
        EXPECT_TRUE(armed);
        EXPECT_EQ(run.failedLines, 1) << run.protocol;
        EXPECT_EQ(run.protocol.find(kNotReloadedRefusal), std::string::npos) << run.protocol;
        EXPECT_EQ(run.protocol.find("Batch processing cancelled."), std::string::npos) << run.protocol;
        if (row.takeBackRefusals > 0) {
            EXPECT_NE(run.protocol.find("could not be taken back yet either"), std::string::npos) << run.protocol;
        }
        if (row.pauses > 0) {
            EXPECT_EQ(run.protocol.find(PendingTakeBackRefusal(Db()).substr(0, 40)), std::string::npos)
                << "a line after the refusal met the take-back still waiting: " << run.protocol;
        }
        ASSERT_FALSE(ui_.errors.empty());
        EXPECT_EQ(ui_.errors.size(), 1u) << "one refusal, one message";
        ExpectStoredAsACleanRunAfterTheRefusal(id, reference);
    }
    takeBackPauses_.clear();
}

// The database refuses every write from a step on to the end of the run:
// the refused step's take-back waits, the protocol says so and where it is
// kept, and the next run, with room again, takes it back before its OPEN
// reads the experiment. That run's PROCESS then stores what a clean run
// stores, with no trace of the refused step.
TEST_P(ProcessFaultTest, ATakeBackRefusedUntilTheRunEndsIsDoneByTheNextRun)
{
    const Counts reference = Reference();
    testenv::TempDir records;
    PendingTakeBackRecord::SetFolder(records.Path());
    fakeodbc::Script& faults = ReopenWithFaults();
    const std::string name = "full to the end";
    const Outcome made = RunBatch(MakeLines(name) + "QUIT\n");
    ASSERT_EQ(made.failedLines, 0) << made.protocol;
    const int id = ExperimentId(name);
    ASSERT_GT(id, 0);
    const int before = Count("SELECT MAX(id) FROM tqt_operations");

    bool armed = false;
    SetBatchRoutines(RoutinesCalling([&](Stage stage) {
        if (armed || stage != Stage::PairMatching)
            return;
        armed = true;
        faults.FailCommitEndingTransaction(2);
        faults.FailCommitsOfTransactionsWith("DELETE FROM tqt_operations", 1000);
    }));
    const Outcome run = RunBatch("OPEN " + name + "\nPROCESS\nQUIT\n");
    SetBatchRoutines(BuiltInBatchRoutines());
    EXPECT_TRUE(armed);
    EXPECT_GT(run.failedLines, 0) << run.protocol;
    EXPECT_NE(run.protocol.find("is taken back when the program opens the database next"), std::string::npos)
        << run.protocol;
    ASSERT_TRUE(Db().HasPendingDiscards());
    const int refused = Db().PendingDiscards().front().operation;
    EXPECT_GT(refused, before);

    // The program ends; room again; the next start.
    faults.commitFaults.clear();
    faults.repeatedCommitFaults.clear();
    core_.Experiments().Clear();
    core_.SetDatabase(nullptr);
    ASSERT_TRUE(core_.OpenDatabase(true));
    EXPECT_FALSE(Db().HasPendingDiscards());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_operations WHERE id = ?", {SqlParam::Int(refused)}), 0);
    const Outcome next = RunBatch("OPEN " + name + "\nPROCESS\nQUIT\n");
    EXPECT_EQ(next.failedLines, 0) << next.protocol;
    ExpectStoredAsACleanRunAfterTheRefusal(id, reference);
    EXPECT_EQ(OperationsOf(id, "PAIRMATCH_GELS"), 1);
    PendingTakeBackRecord::SetFolder({});
}

// The database refuses every write from a step on to the end of the run,
// and the settings folder takes no record of the waiting take-back either:
// the protocol says that the next start does not know of it, never that it
// is recorded.
TEST_P(ProcessFaultTest, ATakeBackThatCannotBeRecordedIsNotSaidToBeRecorded)
{
    testenv::TempDir records;
    std::ofstream(records.Path() / "a file") << "not a folder";
    PendingTakeBackRecord::SetFolder(records.Path() / "a file" / "settings");
    fakeodbc::Script& faults = ReopenWithFaults();
    const std::string name = "not recorded";
    ASSERT_EQ(RunBatch(MakeLines(name) + "QUIT\n").failedLines, 0);

    bool armed = false;
    SetBatchRoutines(RoutinesCalling([&](Stage stage) {
        if (armed || stage != Stage::PairMatching)
            return;
        armed = true;
        faults.FailCommitEndingTransaction(2);
        faults.FailCommitsOfTransactionsWith("DELETE FROM tqt_operations", 1000);
    }));
    const Outcome run = RunBatch("OPEN " + name + "\nPROCESS\nQUIT\n");
    SetBatchRoutines(BuiltInBatchRoutines());
    faults.commitFaults.clear();
    faults.repeatedCommitFaults.clear();
    EXPECT_TRUE(armed);
    EXPECT_TRUE(Db().HasPendingDiscards());
    EXPECT_EQ(run.protocol.find("is taken back when the program opens the database next"), std::string::npos)
        << run.protocol;
    EXPECT_NE(run.protocol.find("could not be recorded"), std::string::npos) << run.protocol;
    // With room again the same session still takes it back.
    EXPECT_TRUE(core_.TakeBackPendingOperations());
    EXPECT_FALSE(Db().HasPendingDiscards());
    PendingTakeBackRecord::SetFolder({});
}

// A GEL line whose gel the database refuses, and keeps refusing to take
// back until the run ends: the next start takes the gel back, its row and
// the copy of its image in the experiment's folder.
TEST_P(ProcessFaultTest, AGelRefusedUntilTheRunEndsLeavesNeitherRowNorImageAfterTheNextStart)
{
    testenv::TempDir records;
    PendingTakeBackRecord::SetFolder(records.Path());
    fakeodbc::Script& faults = ReopenWithFaults();
    const std::string name = "gel to the end";
    ASSERT_EQ(RunBatch("NEW " + name + "\nGROUP control\nGEL " + (gels_ / "g1.tif").string() + "\nQUIT\n")
                  .failedLines,
              0);
    const int id = ExperimentId(name);
    ASSERT_GT(id, 0);
    const fs::path folder = images_ / ("exp" + std::to_string(id));
    const auto files = [&] {
        std::size_t n = 0;
        for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(folder))
            ++n;
        return n;
    };
    ASSERT_EQ(files(), 1u);

    faults.FailCommitAfter("INSERT INTO tqt_gels", kFullDisk, true);
    faults.FailCommitsOfTransactionsWith("DELETE FROM tqt_operations", 1000);
    const Outcome run = RunBatch("OPEN " + name + "\nGROUP treated\nGEL " + (gels_ / "g2.tif").string() + "\nQUIT\n");
    EXPECT_GT(run.failedLines, 0) << run.protocol;
    ASSERT_TRUE(Db().HasPendingDiscards()) << run.protocol;

    faults.commitFaults.clear();
    faults.repeatedCommitFaults.clear();
    core_.Experiments().Clear();
    core_.SetDatabase(nullptr);
    ASSERT_TRUE(core_.OpenDatabase(true));
    EXPECT_FALSE(Db().HasPendingDiscards());
    EXPECT_EQ(CountOf("SELECT COUNT(*) FROM tqt_gels WHERE exper_id = ?", id), 1);
    EXPECT_EQ(files(), 1u) << "the refused gel's image copy went with it";
    PendingTakeBackRecord::SetFolder({});
}

// A second PROCESS of an experiment that is processed already, and one
// stopped (SIGTERM's way: every long operation stops) during the
// multi-match, leave no operation without rows in the history.
TEST_P(ProcessFaultTest, AProcessThatStoresNothingLeavesNoEmptyOperation)
{
    const std::string name = "twice";
    const Outcome made = RunBatch(MakeLines(name) + "PROCESS\nQUIT\n");
    ASSERT_EQ(made.failedLines, 0) << made.protocol;
    const int id = ExperimentId(name);
    ASSERT_GT(id, 0);
    const auto emptyOperations = [&] {
        return Count("SELECT COUNT(*) FROM tqt_operations o WHERE o.exper_id = ? AND o.oper_type IN "
                     "('DETECT_SPOTS','PAIRMATCH_GELS','MULTIMATCH_SPOTS','NORMALIZE_SPOTS') AND NOT EXISTS (SELECT 1 "
                     "FROM tqt_object_info i WHERE i.valid_from = o.id OR i.valid_to = o.id) AND NOT EXISTS (SELECT 1 "
                     "FROM tqt_vectors v WHERE v.valid_from = o.id OR v.valid_to = o.id) AND NOT EXISTS (SELECT 1 FROM "
                     "tqt_spots s WHERE s.valid_from = o.id OR s.valid_to = o.id) AND NOT EXISTS (SELECT 1 FROM "
                     "tqt_superspot_sets t WHERE t.valid_from = o.id OR t.valid_to = o.id)",
                     {SqlParam::Int(id)});
    };
    const Outcome again = RunBatch("OPEN " + name + "\nPROCESS\nQUIT\n");
    EXPECT_EQ(again.failedLines, 0) << again.protocol;
    EXPECT_EQ(emptyOperations(), 0) << "a step with nothing to do adds nothing to the history";

    const std::string stopped = "stopped";
    ASSERT_EQ(RunBatch(MakeLines(stopped) + "QUIT\n").failedLines, 0);
    const int stoppedId = ExperimentId(stopped);
    SetBatchRoutines(RoutinesCalling([](Stage stage) {
        if (stage == Stage::MultiMatching)
            ProgressScope::StopAll();
    }));
    const Outcome cut = RunBatch("OPEN " + stopped + "\nPROCESS\nQUIT\n");
    ProgressScope::StopAll(false);
    SetBatchRoutines(BuiltInBatchRoutines());
    EXPECT_GT(cut.failedLines, 0) << cut.protocol;
    EXPECT_EQ(OperationsOf(stoppedId, "MULTIMATCH_SPOTS"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_operations o WHERE o.exper_id = ? AND NOT EXISTS (SELECT 1 FROM "
                    "tqt_object_info i WHERE i.valid_from = o.id OR i.valid_to = o.id) AND o.oper_type <> "
                    "'CREATE_EXPERIMENT'",
                    {SqlParam::Int(stoppedId)}),
              0)
        << "no step without rows";
}

// One refusal of the database, one message: the error box of the refusal
// (the protocol of a program's run) and nothing more under the line, which
// fails.
TEST_P(ProcessFaultTest, ARefusedLineGivesOneMessage)
{
    fakeodbc::Script& faults = ReopenWithFaults();
    struct Row {
        const char* name;
        std::function<void()> arm;
        std::string lines;
    };
    const Row rows[] = {
        {"NEW, its commit refused", [&] { faults.FailCommitAfter("INSERT INTO tqt_experiments", kFullDisk, true); },
         "NEW refused new\nQUIT\n"},
        {"NEW, its name refused", [&] { faults.FailNth("INSERT INTO tqt_object_info", 1, kFullDisk);
                                        faults.FailNth("INSERT INTO tqt_object_info", 1, kFullDisk); },
         "NEW refused name\nQUIT\n"},
        {"GROUP, its commit refused", [&] { faults.FailCommitAfter("INSERT INTO tqt_groups", kFullDisk, true); },
         "OPEN messages\nGROUP control\nQUIT\n"},
    };
    ASSERT_EQ(RunBatch("NEW messages\nQUIT\n").failedLines, 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ui_.errors.clear();
        row.arm();
        const Outcome run = RunBatch(row.lines);
        faults.faults.clear();
        faults.commitFaults.clear();
        EXPECT_EQ(run.failedLines, 1) << run.protocol;
        std::size_t indented = 0;
        for (std::size_t at = run.protocol.find("\n    "); at != std::string::npos;
             at = run.protocol.find("\n    ", at + 1))
            ++indented;
        EXPECT_EQ(ui_.errors.size() + indented, 1u) << run.protocol;
    }
}

// Restores thread starts after a test that refused them.
struct ThreadsRefused {
    explicit ThreadsRefused(int count) : previous(RefuseThreadStarts(count)) {}
    ~ThreadsRefused() { RefuseThreadStarts(previous); }
    int previous;
};

// Without a thread to be had (no memory or no threads left) every step does
// its work on fewer threads: the run ends normally with the counts of a run
// that had them, and no exception reaches the program.
TEST_P(ProcessFaultTest, ARunThatCannotStartAThreadGivesTheCountsOfARunThatCould)
{
    const Counts reference = Reference();
    const int previousThreads = AnalysisThreadCount();
    // A size the pool has not had, so that it starts its workers again.
    SetAnalysisThreadCount(previousThreads + 3);
    {
        const ThreadsRefused refused(-1);
        const Outcome run = RunBatch(MakeLines("no threads") + "PROCESS\nQUIT\n");
        EXPECT_EQ(run.failedLines, 0) << run.protocol;
    }
    SetAnalysisThreadCount(0);
    EXPECT_EQ(CountsOf(ExperimentId("no threads")), reference);
}

TQ_INSTANTIATE_ENGINES(BatchProcessingTest);
TQ_INSTANTIATE_ENGINES(ProcessFaultTest);

}  // namespace
