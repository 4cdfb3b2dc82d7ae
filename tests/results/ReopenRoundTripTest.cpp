// What a session shows is what the stored experiment gives back: an
// experiment made and processed by a batch run, its full results table
// exported while the run still holds it, then opened by a new program (a
// new Core on the same database) and exported again. The two files must be
// the same byte for byte.

#include "analysis/GelImageAnalysisServices.h"
#include "core/exchange/BatchProcessor.h"
#include "core/exchange/BatchRoutines.h"
#include "core/experiment/ExperimentStore.h"
#include "results/model/ResultsBatchRoutines.h"
#include "scanfile/ScanFileImport.h"
#include "tests/core/experiment/ExperimentTestFixture.h"
#include "tests/support/GelTiff.h"
#include "tests/support/SyntheticGel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ReopenRoundTripTest : public ExperimentFixture {
protected:
    void SetUp() override
    {
        ExperimentFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        previous_ = GetBatchRoutines();
        restore_ = true;
        RegisterScanFileReaders();
        RegisterGelImageAnalysis();
        InstallResultsBatchRoutines();
        gels_ = scratch_->Dir() / "gels";
        out_ = scratch_->Dir() / "out";
        fs::create_directories(out_);
        WriteGels();
    }
    void TearDown() override
    {
        if (restore_)
            SetBatchRoutines(previous_);
    }

    // Two groups of three gels of one sample, each warped and with noise of
    // its own; the second group's first spots stronger, and every gel
    // brighter or darker as a whole, so that normalization has work to do.
    void WriteGels()
    {
        synthgel::GelSpec base;
        base.rows = 220;
        base.columns = 200;
        base.background = 1500;
        base.noiseSigma = 20;
        synthgel::SpotRanges ranges;
        ranges.minAmplitude = 4000;
        ranges.maxAmplitude = 20000;
        ranges.minSigma = 2.5;
        ranges.maxSigma = 4.0;
        ranges.margin = 30;
        base.spots = synthgel::RandomSpots(18, base.rows, base.columns, 11, ranges);
        const double gains[] = {1.0, 0.9, 1.12, 1.05, 0.85, 1.2};
        for (int i = 0; i < 6; ++i) {
            const fs::path folder = gels_ / (i < 3 ? "control" : "treated");
            fs::create_directories(folder);
            synthgel::GelSpec spec =
                synthgel::WarpedSpec(base, synthgel::Warp(base.rows, base.columns, 1.5, 300 + i), 400 + i);
            for (std::size_t s = 0; s < spec.spots.size(); ++s)
                spec.spots[s].amplitude *= gains[i] * (i >= 3 && s < 4 ? 2.0 : 1.0);
            std::ofstream out(folder / ("g" + std::to_string(i % 3 + 1) + ".tif"), std::ios::binary);
            const std::string bytes = synthgel::TiffBytes(synthgel::Render(spec).image);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
    }

    int Run(RecordingCore& core, const std::string& name, const std::string& text)
    {
        const fs::path batch = out_ / name;
        std::ofstream(batch) << text;
        BatchProcessor processor(core);
        return processor.RunFile(batch.string());
    }

    // Closes the fixture's connection (the file engine lets one program in
    // at a time) and opens the same database in a second core, as the
    // program does when it starts again.
    RecordingCore& Restart()
    {
        core_.Experiments().DeleteAll();
        core_.SetDatabase(nullptr);
        reopened_ = std::make_unique<RecordingCore>();
        reopened_->OpenDatabase(true);
        EXPECT_TRUE(reopened_->Database() != nullptr && reopened_->Database()->IsOpen());
        reopened_->askCalls.clear();
        return *reopened_;
    }

    BatchRoutines previous_;
    bool restore_ = false;
    fs::path gels_;
    fs::path out_;
    std::unique_ptr<RecordingCore> reopened_;
};

TEST_P(ReopenRoundTripTest, TheResultsTableOfANormalizedExperimentIsTheSameAfterOpeningItAgain)
{
    const std::string made = "NEW twice\n"
                             "GROUP Control\n"
                             "GEL " + (gels_ / "control").string() + "/*.tif\n"
                             "GROUP Treated\n"
                             "GEL " + (gels_ / "treated").string() + "/*.tif\n"
                             "PROCESS\n"
                             "EXPORT " + (out_ / "first.csv").string() + "\n"
                             "QUIT\n";
    ASSERT_EQ(Run(core_, "made.txt", made), -1);
    for (const RecordingCore::AskCall& call : core_.askCalls)
        ADD_FAILURE() << "the batch said: " << call.text;

    RecordingCore& core = Restart();
    ASSERT_EQ(Run(core, "opened.txt", "OPEN twice\nEXPORT " + (out_ / "second.csv").string() + "\nQUIT\n"), -1);
    const std::string first = ReadText(out_ / "first.csv");
    const std::string second = ReadText(out_ / "second.csv");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, second);
}

TQ_INSTANTIATE_ENGINES(ReopenRoundTripTest);

}  // namespace
