// "Detect Spots" end to end on every engine: generated gels written as PNG
// files, added to a stored experiment, detected through the operation
// manager and the driver this layer registers with the core.

#include "analysis/SpotDetectionDriver.h"

#include "core/gel/Gel.h"
#include "core/gel/GelLists.h"
#include "core/journal/OperationScope.h"
#include "core/match/MatchMatrix.h"
#include "core/match/PairMatch.h"
#include "core/operation/OperationManager.h"
#include "core/spot/SpotDetectionService.h"
#include "core/spot/SpotRowStore.h"

#include "tests/analysis/ResultHash.h"
#include "tests/core/experiment/ExperimentTestFixture.h"
#include "tests/core/image/ImageFileWriters.h"
#include "tests/support/ProgramAnalysisServices.h"
#include "tests/support/RecordingProgressScope.h"
#include "tests/support/SyntheticGel.h"
#include "tests/support/TestEnv.h"

#include "core/image/CommonImageFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>

namespace {

namespace fs = std::filesystem;

// The image as a 16-bit grey PNG file; its path.
std::string WritePng(const fs::path& path, const Image16& image)
{
    const std::vector<uint8_t> bytes = imagefiles::Png(image.width, image.height, {0, 16, false}, [&](int row, int column) {
        const uint16_t v = *image.PixelAt(row, column);
        return imagefiles::Rgb{v, v, v};
    });
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

// A dark gel with bright spots, as a PNG file.
std::string WriteGelFile(const fs::path& path, int rows, int columns, int spots, uint64_t seed)
{
    synthgel::GelSpec spec;
    spec.rows = rows;
    spec.columns = columns;
    spec.background = 1500;
    spec.noiseSigma = 25;
    spec.seed = seed;
    synthgel::SpotRanges ranges;
    ranges.minAmplitude = 3000;
    ranges.maxAmplitude = 30000;
    ranges.margin = 30;
    if (spots > 0)
        spec.spots = synthgel::RandomSpots(spots, rows, columns, seed, ranges);
    return WritePng(path, synthgel::Render(spec).image);
}

class DetectSpotsOnGelsTest : public ExperimentFixture {
protected:
    void SetUp() override
    {
        ExperimentFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        sources_ = scratch_->Dir() / "sources";
        fs::create_directories(sources_);
    }

    // A stored experiment with one group of generated gels.
    std::vector<Gel*> GelsOf(Experiment& experiment, int count, int rows = 260, int columns = 240, int spots = 12)
    {
        GelGroup* group = experiment.CreateGroup();
        if (group == nullptr)
            throw std::runtime_error("group not created");
        for (int i = 0; i < count; ++i) {
            const fs::path file = sources_ / ("gel" + std::to_string(i) + ".png");
            if (group->AddGelForFile(WriteGelFile(file, rows, columns, spots, 11 + static_cast<uint64_t>(i))) == nullptr)
                throw std::runtime_error("gel not added");
        }
        return CollectExperimentGels(experiment);
    }

    // Every operation runs whatever the work-flow step.
    static Experiment& Allowed(Experiment& experiment)
    {
        experiment.SetAllOperationsAllowed(true);
        return experiment;
    }

    static int Shown(const RecordingProgressScope& scope, const std::string& text)
    {
        return static_cast<int>(std::count(scope.texts.begin(), scope.texts.end(), text));
    }

    // The ids of the gel's current spot rows, in id order.
    std::vector<std::string> SpotRowIds(Experiment& experiment, Gel& gel)
    {
        return Column("SELECT id FROM tqt_spots WHERE exper_id = ? AND gel_id = ? AND valid_to IS NULL ORDER BY id",
                      {SqlParam::Int(experiment.DatabaseId()), SqlParam::Int(gel.DatabaseId())});
    }

    // What the gel stored, as a hash: its spot rows loaded again (ids,
    // records, outlines, levels), its normalization factor and its notes.
    static uint64_t StoredHash(Experiment& experiment, Gel& gel)
    {
        DetailedSpotList spots;
        SpotRowStore(*experiment.GetOpenDatabase()).LoadSpots(experiment.DatabaseId(), gel.DatabaseId(), spots);
        resulthash::Hash h;
        for (const auto& spot : spots)
            h.Add(spot->id);
        h.Add(resulthash::HashSpots(spots));
        h.Add(gel.Info().GelNormFactor());
        h.Bytes(gel.Info().TechNotes().data(), gel.Info().TechNotes().size());
        return h.Value();
    }

    fs::path sources_;

private:
    ProgramAnalysisServices analysis_;
};

TEST_P(DetectSpotsOnGelsTest, ThreeGelsAreDetectedAndStoredUnderOneOperation)
{
    Experiment& experiment = Allowed(Create("three gels"));
    std::vector<Gel*> gels = GelsOf(experiment, 3);
    ASSERT_EQ(gels.size(), 3u);
    experiment.Settings().Live().BorderToAdd = 40;
    experiment.Settings().Live().MedianFilterRadius = 3;
    RecordingProgressScope scope;

    EXPECT_TRUE(OperationManager::DetectSpots(experiment, gels));

    const std::vector<std::string> operations = OperationsOfType("DETECT_SPOTS");
    ASSERT_EQ(operations.size(), 1u);
    for (size_t i = 0; i < gels.size(); ++i) {
        SCOPED_TRACE(i);
        Gel& gel = *gels[i];
        ASSERT_FALSE(gel.HasLoadError()) << *gel.LoadError();
        EXPECT_TRUE(gel.HasSpots());
        EXPECT_GE(gel.SpotCount(), 6);
        const std::vector<std::string> notes = Values(experiment.DatabaseId(), "GEL", gel.DatabaseId(), "TECH_NOTES");
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes[0].find("DPAR"), std::string::npos);
        EXPECT_EQ(Values(experiment.DatabaseId(), "GEL", gel.DatabaseId(), "NORM_FACTOR_GEL").size(), 1u);
        const std::string name = gel.GetName();
        for (int j = 0; j < gel.SpotCount(); ++j)
            EXPECT_EQ(gel.Spots()[j].id, j + 1);
        EXPECT_EQ(Shown(scope, "Detect spots [" + std::to_string(i + 1) + "]"), 1);
        EXPECT_EQ(Shown(scope, "Loading source (" + name + ") ..."), 1);
        EXPECT_EQ(Shown(scope, "Median filtering (" + name + ") ..."), 1);
        EXPECT_EQ(Shown(scope, "Adding borders (" + name + ") ..."), 1);
        EXPECT_EQ(Shown(scope, "Detecting spots (" + name + ") ..."), 1);
        EXPECT_EQ(Shown(scope, "Renormalizing spots (" + name + ") ..."), 1);
        EXPECT_EQ(Shown(scope, "Intensity clipping (" + name + ") ..."), 1);
        EXPECT_EQ(Shown(scope, "Quantifying spots (" + name + ") ..."), 1);
        EXPECT_EQ(Shown(scope, "Saving spots '" + name + "' ..."), 1);
    }
}

TEST_P(DetectSpotsOnGelsTest, CancelAfterTheFirstGelKeepsItsSpotsAndARerunDoesOnlyTheRest)
{
    Experiment& experiment = Allowed(Create("cancel"));
    std::vector<Gel*> gels = GelsOf(experiment, 3);
    {
        RecordingProgressScope scope;
        scope.onYield = [&] {
            if (gels[0]->HasSpots())
                scope.Cancel();
        };
        EXPECT_FALSE(OperationManager::DetectSpots(experiment, gels));
    }
    EXPECT_TRUE(gels[0]->HasSpots());
    EXPECT_FALSE(gels[1]->HasSpots());
    EXPECT_FALSE(gels[2]->HasSpots());
    EXPECT_EQ(Values(experiment.DatabaseId(), "GEL", gels[0]->DatabaseId(), "TECH_NOTES").size(), 1u);
    EXPECT_EQ(static_cast<int>(SpotRowIds(experiment, *gels[0]).size()), gels[0]->SpotCount());
    for (Gel* untouched : {gels[1], gels[2]}) {
        SCOPED_TRACE(untouched->GetName());
        EXPECT_TRUE(Values(experiment.DatabaseId(), "GEL", untouched->DatabaseId(), "TECH_NOTES").empty());
        EXPECT_TRUE(Values(experiment.DatabaseId(), "GEL", untouched->DatabaseId(), "NORM_FACTOR_GEL").empty());
        EXPECT_TRUE(SpotRowIds(experiment, *untouched).empty());
    }

    RecordingProgressScope again;
    EXPECT_TRUE(OperationManager::DetectSpots(experiment, gels));
    EXPECT_EQ(Shown(again, "Detect spots [3]"), 0);  // two gels were left
    EXPECT_EQ(Shown(again, "Median filtering (" + gels[0]->GetName() + ") ..."), 0);
    EXPECT_TRUE(gels[1]->HasSpots());
    EXPECT_TRUE(gels[2]->HasSpots());
    EXPECT_EQ(OperationsOfType("DETECT_SPOTS").size(), 2u);
    EXPECT_TRUE(OperationManager::DetectSpots(experiment, gels));
    EXPECT_EQ(OperationsOfType("DETECT_SPOTS").size(), 2u);  // every gel has spots: no operation
}

TEST_P(DetectSpotsOnGelsTest, ARunOverSeveralGelsStoresAndShowsWhatGelByGelRunsDo)
{
    // A run prepares each next gel's source while it stores the gel before;
    // runs over one gel prepare nothing ahead. A gel whose image is missing
    // stands second, so that its image is asked for ahead of its turn.
    struct Outcome {
        std::vector<uint64_t> stored;
        std::vector<std::string> texts;
    };
    const auto detect = [&](const std::string& name, bool together) {
        Experiment& experiment = Allowed(Create(name));
        const std::vector<Gel*> made = GelsOf(experiment, 3);
        Gel* missing = made[0]->Group()->AddGelForFile((sources_ / "missing.png").string());
        if (made.size() != 3 || missing == nullptr)
            throw std::runtime_error("gels not added");
        experiment.Settings().Live().BorderToAdd = 40;
        experiment.Settings().Live().MedianFilterRadius = 3;
        const std::vector<Gel*> gels = {made[0], missing, made[1], made[2]};
        Outcome outcome;
        RecordingProgressScope scope;
        if (together) {
            const size_t before = OperationsOfType("DETECT_SPOTS").size();
            ResetDetectSpotsStepTimes();
            // The missing image fails the run's answer; the other gels are
            // detected all the same.
            EXPECT_FALSE(OperationManager::DetectSpots(experiment, gels));
            EXPECT_EQ(OperationsOfType("DETECT_SPOTS").size(), before + 1);
            // gel2's source was prepared while gel1 was stored.
            const std::vector<DetectionStep> steps = DetectSpotsStepTimes();
            EXPECT_TRUE(std::any_of(steps.begin(), steps.end(),
                                    [](const DetectionStep& step) { return std::string(step.name) == "source wait"; }));
        } else {
            for (Gel* gel : gels)
                EXPECT_EQ(OperationManager::DetectSpots(experiment, {gel}), gel != missing);
        }
        EXPECT_TRUE(missing->HasLoadError());
        EXPECT_FALSE(missing->HasSpots());
        for (Gel* gel : gels)
            outcome.stored.push_back(StoredHash(experiment, *gel));
        // The run's own counter differs, and a run over all gels first
        // loads every gel's spot list to see which gels have spots.
        for (const std::string& text : scope.texts) {
            if (!text.starts_with("Loading spots ("))
                outcome.texts.push_back(text.starts_with("Detect spots [") ? "Detect spots [n]" : text);
        }
        return outcome;
    };
    const Outcome alone = detect("gel by gel", false);
    const Outcome together = detect("one run", true);
    EXPECT_EQ(together.stored, alone.stored);
    EXPECT_EQ(together.texts, alone.texts);
    EXPECT_EQ(std::count(together.texts.begin(), together.texts.end(), "Adding borders (gel2) ..."), 1);
}

TEST_P(DetectSpotsOnGelsTest, ASourcePreparedForAGelThatDoesNotComeIsDropped)
{
    Experiment& experiment = Allowed(Create("dropped"));
    std::vector<Gel*> gels = GelsOf(experiment, 4);
    ASSERT_EQ(gels.size(), 4u);
    RecordingProgressScope scope;
    {
        OperationScope operation(experiment);
        ASSERT_TRUE(operation.Begin(OperationCode::DETECT_SPOTS));
        const spotdetection::DetectionRun run;
        // gels[2] is prepared after gels[0], but gels[1] comes instead.
        spotdetection::AnnounceNextGel(gels[2]);
        EXPECT_TRUE(spotdetection::DetectSpotsOnGels(operation.OperationId(), *gels[0]));
        EXPECT_TRUE(spotdetection::DetectSpotsOnGels(operation.OperationId(), *gels[1]));
        // A gel with spots is not prepared; gels[3] is, and the run ends.
        spotdetection::AnnounceNextGel(gels[0]);
        EXPECT_TRUE(spotdetection::DetectSpotsOnGels(operation.OperationId(), *gels[2]));
        spotdetection::AnnounceNextGel(gels[3]);
        EXPECT_TRUE(spotdetection::DetectSpotsOnGels(operation.OperationId(), *gels[0]));
        EXPECT_TRUE(spotdetection::DetectSpotsOnGels(operation.OperationId(), *gels[1]));
    }
    EXPECT_FALSE(gels[3]->HasSpots());
    EXPECT_EQ(Shown(scope, "Median filtering (" + gels[3]->GetName() + ") ..."), 0);
    ASSERT_TRUE(OperationManager::DetectSpots(experiment, {gels[3]}));
    for (Gel* gel : gels) {
        SCOPED_TRACE(gel->GetName());
        EXPECT_TRUE(gel->HasSpots());
        EXPECT_EQ(static_cast<int>(SpotRowIds(experiment, *gel).size()), gel->SpotCount());
        EXPECT_EQ(Shown(scope, "Median filtering (" + gel->GetName() + ") ..."), 1);
        EXPECT_EQ(Shown(scope, "Saving spots '" + gel->GetName() + "' ..."), 1);
    }
}

TEST_P(DetectSpotsOnGelsTest, TooManySpotsAsksAboveTheLimitAndNoStoresNothing)
{
    Experiment& experiment = Allowed(Create("too many"));
    std::vector<Gel*> gels = GelsOf(experiment, 2);
    {
        RecordingProgressScope scope;
        ASSERT_TRUE(OperationManager::DetectSpots(experiment, {gels[0]}));
    }
    const int active = gels[0]->ActiveSpotCount();
    ASSERT_GT(active, 0);
    EXPECT_TRUE(core_.askCalls.empty());

    // With a limit of 0 any active spot is one too many; No stores nothing.
    experiment.Settings().Live().SpotCountWarningLimit = 0;
    core_.QueueAnswer(false);
    RecordingProgressScope scope;
    EXPECT_FALSE(OperationManager::DetectSpots(experiment, {gels[1]}));
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_TRUE(core_.askCalls[0].question);
    EXPECT_FALSE(core_.askCalls[0].warning);
    EXPECT_NE(core_.askCalls[0].text.find("Gel '" + gels[1]->GetName() + "':\nA large number of "),
              std::string::npos);
    EXPECT_FALSE(gels[1]->HasSpots());
    EXPECT_TRUE(Values(experiment.DatabaseId(), "GEL", gels[1]->DatabaseId(), "TECH_NOTES").empty());
}

TEST_P(DetectSpotsOnGelsTest, ExactlyTheLimitAsksNothingAndOneMoreAsks)
{
    Experiment& experiment = Allowed(Create("at the limit"));
    std::vector<Gel*> gels = GelsOf(experiment, 1);
    {
        RecordingProgressScope scope;
        ASSERT_TRUE(OperationManager::DetectSpots(experiment, gels));
    }
    const int active = gels[0]->ActiveSpotCount();
    ASSERT_TRUE(OperationManager::DeleteSpots(experiment, gels));
    EXPECT_FALSE(gels[0]->HasSpots());

    experiment.Settings().Live().SpotCountWarningLimit = active;
    {
        RecordingProgressScope scope;
        EXPECT_TRUE(OperationManager::DetectSpots(experiment, gels));
    }
    EXPECT_TRUE(core_.askCalls.empty());
    EXPECT_EQ(gels[0]->ActiveSpotCount(), active);

    // One active spot above the limit asks; Yes stores the spots.
    ASSERT_TRUE(OperationManager::DeleteSpots(experiment, gels));
    experiment.Settings().Live().SpotCountWarningLimit = active - 1;
    core_.QueueAnswer(true);
    RecordingProgressScope scope;
    EXPECT_TRUE(OperationManager::DetectSpots(experiment, gels));
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_EQ(core_.askCalls[0].text, TooManySpotsQuestion(gels[0]->GetName(), active));
    EXPECT_EQ(gels[0]->ActiveSpotCount(), active);
    EXPECT_EQ(static_cast<int>(SpotRowIds(experiment, *gels[0]).size()), gels[0]->SpotCount());
}

TEST_P(DetectSpotsOnGelsTest, BadImagesStoreNothing)
{
    Experiment& experiment = Allowed(Create("bad images"));
    GelGroup* group = experiment.CreateGroup();
    ASSERT_NE(group, nullptr);
    Gel* missing = group->AddGelForFile((sources_ / "missing.png").string());
    ASSERT_NE(missing, nullptr);
    Gel* tiny = group->AddGelForFile(WriteGelFile(sources_ / "tiny.png", 5, 5, 0, 3));
    ASSERT_NE(tiny, nullptr);
    core_.askCalls.clear();

    RecordingProgressScope scope;
    // The missing image fails the detection, and the user hears why; the
    // spotless tiny gel is detected (no spots found is no failure).
    EXPECT_FALSE(OperationManager::DetectSpots(experiment, {missing, tiny}));
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_TRUE(core_.askCalls[0].warning);
    EXPECT_EQ(core_.askCalls[0].text.rfind("Gel '" + missing->GetName() + "': its image cannot be read (", 0), 0u)
        << core_.askCalls[0].text;
    EXPECT_FALSE(missing->HasSpots());
    EXPECT_TRUE(missing->HasLoadError());
    EXPECT_TRUE(Values(experiment.DatabaseId(), "GEL", missing->DatabaseId(), "TECH_NOTES").empty());
    EXPECT_FALSE(tiny->HasSpots());
    EXPECT_EQ(tiny->SpotCount(), 0);
}

TEST_P(DetectSpotsOnGelsTest, SpotRowsAreNumberedFromOneOnEveryGel)
{
    Experiment& experiment = Allowed(Create("rows"));
    std::vector<Gel*> gels = GelsOf(experiment, 3);
    RecordingProgressScope scope;
    ASSERT_TRUE(OperationManager::DetectSpots(experiment, gels));
    for (Gel* gel : gels) {
        SCOPED_TRACE(gel->GetName());
        const std::vector<std::string> ids = SpotRowIds(experiment, *gel);
        ASSERT_GT(ids.size(), 0u);
        ASSERT_EQ(static_cast<int>(ids.size()), gel->SpotCount());
        for (size_t j = 0; j < ids.size(); ++j)
            EXPECT_EQ(ids[j], std::to_string(j + 1));
    }
}

TEST_P(DetectSpotsOnGelsTest, ASpotFoundThroughTheBorderIsStoredInRawCoordinates)
{
    // One spot at (100, 100) of a 200 x 200 gel; with border 40 and median 3
    // the detector finds it near (137, 137) of the source.
    Experiment& experiment = Allowed(Create("one spot"));
    GelGroup* group = experiment.CreateGroup();
    ASSERT_NE(group, nullptr);
    synthgel::GelSpec spec;
    spec.rows = spec.columns = 200;
    spec.background = 1500;
    spec.noiseSigma = 10;
    spec.spots.push_back({100.0, 100.0, 4.0, 4.0, 20000.0});
    Gel* gel = group->AddGelForFile(WritePng(sources_ / "one.png", synthgel::Render(spec).image));
    ASSERT_NE(gel, nullptr);
    experiment.Settings().Live().BorderToAdd = 40;
    experiment.Settings().Live().MedianFilterRadius = 3;
    RecordingProgressScope scope;
    ASSERT_TRUE(OperationManager::DetectSpots(experiment, {gel}));
    const SqlParams where = {SqlParam::Int(experiment.DatabaseId()), SqlParam::Int(gel->DatabaseId())};
    const std::vector<std::string> xs =
        Column("SELECT x FROM tqt_spots WHERE exper_id = ? AND gel_id = ? AND valid_to IS NULL AND actv = 1", where);
    const std::vector<std::string> ys =
        Column("SELECT y FROM tqt_spots WHERE exper_id = ? AND gel_id = ? AND valid_to IS NULL AND actv = 1", where);
    ASSERT_EQ(xs.size(), 1u);
    EXPECT_NEAR(std::stod(xs[0]), 100.0, 1.0);
    EXPECT_NEAR(std::stod(ys[0]), 100.0, 1.0);
}

// The image smoothed by a binomial 5 x 5 kernel: a gel whose grey values no
// longer step by 257 but run on through every value, as a 16-bit scan's do.
Image16 SmoothedSixteenBit(const Image16& image)
{
    const auto at = [&](int r, int c) {
        return static_cast<double>(
            *image.PixelAt(std::clamp(r, 0, image.height - 1), std::clamp(c, 0, image.width - 1)));
    };
    constexpr double kKernel[5] = {1.0, 4.0, 6.0, 4.0, 1.0};
    Image16 out(image.height, image.width);
    for (int r = 0; r < image.height; ++r) {
        for (int c = 0; c < image.width; ++c) {
            double sum = 0.0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    sum += kKernel[dy + 2] * kKernel[dx + 2] * at(r + dy, c + dx);
            *out.PixelAt(r, c) = static_cast<uint16_t>(std::lround(sum / 256.0));
        }
    }
    return out;
}

// The image with Gaussian noise of `sigma` grey levels added.
Image16 WithNoise(const Image16& image, double sigma, uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    Image16 out(image.height, image.width);
    for (int r = 0; r < image.height; ++r)
        for (int c = 0; c < image.width; ++c)
            *out.PixelAt(r, c) =
                static_cast<uint16_t>(std::clamp<long>(std::lround(*image.PixelAt(r, c) + noise(random)), 0, 65535));
    return out;
}

// The image rolled by (dx, dy) pixels, what leaves one side coming in on the
// other.
Image16 Rolled(const Image16& image, int dx, int dy)
{
    Image16 out(image.height, image.width);
    for (int r = 0; r < image.height; ++r)
        for (int c = 0; c < image.width; ++c)
            *out.PixelAt((r + dy + image.height) % image.height, (c + dx + image.width) % image.width) =
                *image.PixelAt(r, c);
    return out;
}

// Spot detection swung with noise no one can see: the real plasma gel (8-bit
// steps stored x257 as 16 bits) gave 386 spots as it is, 379 rolled by
// (14, -9) and 1223 with Gaussian noise of sigma 17 grey levels (0.03 % of
// the range): the noise turned the steps into thousands of distinct values,
// the source lost its low-pass filter and the detection found spots in the
// noise on the step edges, twice as bright after normalization as the real
// ones. The copies must agree with the gel they were made from; so must a
// noisy copy of the gel made 16-bit (no steps), as scanner files are.
TEST_P(DetectSpotsOnGelsTest, InvisibleNoiseOnAnEightBitGelLeavesItsSpotsAsTheyAre)
{
    if (!IsSqlite())
        GTEST_SKIP() << "the detection does not depend on the engine; SQLite runs it";
    const fs::path real = testenv::SharedDataDir() / "gels" / "plasma-2de-gray.png";
    if (!fs::exists(real))
        GTEST_SKIP() << real << " is missing";
    Image16 gel;
    ASSERT_TRUE(LoadCommonImageFile(real.string(), gel));
    Image16 asIs(gel.height, gel.width);
    for (int r = 0; r < gel.height; ++r)
        for (int c = 0; c < gel.width; ++c)
            *asIs.PixelAt(r, c) = static_cast<uint16_t>(*gel.PixelAt(r, c) * 257);
    constexpr int kShiftX = 14;
    constexpr int kShiftY = -9;
    const Image16 smooth = SmoothedSixteenBit(asIs);

    // Loaded as the program loads gels (the fixture's services): scaled and
    // turned into bright spots on a dark ground by the image statistics of
    // this layer.
    Experiment& experiment = Allowed(Create("invisible noise"));
    GelGroup* group = experiment.CreateGroup();
    ASSERT_NE(group, nullptr);
    Gel* plain = group->AddGelForFile(WritePng(sources_ / "as-is.png", asIs));
    Gel* shifted = group->AddGelForFile(WritePng(sources_ / "rolled.png", Rolled(asIs, kShiftX, kShiftY)));
    Gel* withNoise = group->AddGelForFile(WritePng(sources_ / "noisy.png", WithNoise(asIs, 17.0, 17)));
    Gel* sixteen = group->AddGelForFile(WritePng(sources_ / "16-bit.png", smooth));
    Gel* sixteenNoise = group->AddGelForFile(WritePng(sources_ / "16-bit-noisy.png", WithNoise(smooth, 17.0, 18)));
    ASSERT_TRUE(plain && shifted && withNoise && sixteen && sixteenNoise);
    RecordingProgressScope scope;
    ASSERT_TRUE(OperationManager::DetectSpots(experiment, {plain, shifted, withNoise, sixteen, sixteenNoise}));

    struct Copy {
        const char* name;
        Gel* reference;
        Gel* gel;
        float dx, dy;
    };
    const Copy copies[] = {
        {"rolled", plain, shifted, kShiftX, kShiftY},
        {"noise sigma 17", plain, withNoise, 0, 0},
        {"16-bit with noise sigma 17 against 16-bit", sixteen, sixteenNoise, 0, 0},
    };
    for (const Copy& copy : copies) {
        SCOPED_TRACE(copy.name);
        const int reference = copy.reference->ActiveSpotCount();
        ASSERT_GE(reference, 150);
        const int active = copy.gel->ActiveSpotCount();
        EXPECT_LE(std::abs(active - reference), reference / 20) << active << " spots against " << reference;
        // Normalized intensities of the spots found on both, by position.
        std::vector<double> ratios;
        for (int i = 0; i < copy.reference->SpotCount(); ++i) {
            const Spot& spot = copy.reference->Spots()[i];
            if (!spot.active)
                continue;
            for (int j = 0; j < copy.gel->SpotCount(); ++j) {
                const Spot& other = copy.gel->Spots()[j];
                if (other.active && std::hypot(other.x - copy.dx - spot.x, other.y - copy.dy - spot.y) < 2.0f) {
                    ratios.push_back(other.GetNormalizedIntensity() / spot.GetNormalizedIntensity());
                    break;
                }
            }
        }
        EXPECT_GE(static_cast<int>(ratios.size()), reference * 9 / 10) << "spots found on both";
        ASSERT_FALSE(ratios.empty());
        std::nth_element(ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2), ratios.end());
        EXPECT_NEAR(ratios[ratios.size() / 2], 1.0, 0.02) << "median ratio of the normalized intensities";
        std::printf("plasma gel %s: %d spots against %d, %zu found on both, normalized x %.4f\n", copy.name, active,
                    reference, ratios.size(), ratios[ratios.size() / 2]);
    }
}

TEST_P(DetectSpotsOnGelsTest, AnMfaTripletIsDetectedTogetherFromItsIpsGel)
{
    Experiment& experiment = Allowed(Create("triplet"));
    std::vector<Gel*> gels = GelsOf(experiment, 4);
    ASSERT_TRUE(OperationManager::SetMfaTriplet(experiment, {gels[0], gels[1], gels[2]}));
    ASSERT_EQ(gels[1]->GetIpsGel(), gels[0]);
    RecordingProgressScope scope;

    EXPECT_TRUE(OperationManager::DetectSpots(experiment, {gels[1], gels[3]}));

    const std::string ips = gels[0]->GetName();
    EXPECT_EQ(Shown(scope, "Loading source (" + ips + ") ..."), 3);  // its own source, then once per channel gel
    std::vector<std::string> notes;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(gels[i]->HasSpots());
        const auto values = Values(experiment.DatabaseId(), "GEL", gels[i]->DatabaseId(), "TECH_NOTES");
        ASSERT_EQ(values.size(), 1u);
        notes.push_back(values[0]);
    }
    EXPECT_EQ(notes[0], notes[1]);  // the set shares the block of its last gel
    EXPECT_EQ(notes[0], notes[2]);
    const GelLandmark* anchor = gels[0]->Landmark(0);
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->x, 0);
    EXPECT_EQ(anchor->y, 0);
    EXPECT_EQ(gels[3]->Landmark(0), nullptr);

    // Each channel gel's match with the IPS gel pairs the spots detected at
    // one place of the shared source: the same position on both gels.
    MatchMatrix& matrix = experiment.GetMatchMatrix();
    for (int i : {1, 2}) {
        SCOPED_TRACE(i);
        PairMatch* match = matrix.FindMatch(gels[0], gels[i]);
        ASSERT_NE(match, nullptr);
        EXPECT_NE(match->DatabaseId(), 0);
        match->EnsureLoaded();
        ASSERT_GT(match->Vectors().Count(), 0);
        EXPECT_EQ(match->PrimaryCount(), match->Vectors().Count());
        EXPECT_LE(match->Vectors().Count(), std::min(gels[0]->SpotCount(), gels[i]->SpotCount()));
        for (const MatchVector& vector : match->Vectors()) {
            ASSERT_NE(vector.spot0, nullptr);
            ASSERT_NE(vector.spot1, nullptr);
            EXPECT_EQ(vector.spot0->gel, gels[0]);
            EXPECT_EQ(vector.spot1->gel, gels[i]);
            EXPECT_EQ(vector.kind, MatchVector::kPrimary);
            EXPECT_NEAR(vector.spot0->x, vector.spot1->x, 2.0f);
            EXPECT_NEAR(vector.spot0->y, vector.spot1->y, 2.0f);
        }
    }
    EXPECT_EQ(matrix.FindMatch(gels[0], gels[3]), nullptr);
}

TEST_P(DetectSpotsOnGelsTest, AnMfaSetOfMoreThanSevenGelsIsRefusedWithAMessage)
{
    Experiment& experiment = Allowed(Create("eight in a set"));
    std::vector<Gel*> gels = GelsOf(experiment, 8, 120, 120, 4);
    ASSERT_TRUE(OperationManager::SetMfaTriplet(experiment, gels));
    core_.askCalls.clear();
    RecordingProgressScope scope;

    EXPECT_FALSE(OperationManager::DetectSpots(experiment, gels));

    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_TRUE(core_.askCalls[0].warning);
    EXPECT_FALSE(core_.askCalls[0].question);
    EXPECT_EQ(core_.askCalls[0].text, DetectionSetTooLargeMessage(gels[0]->GetName(), 8));
    EXPECT_FALSE(scope.ShouldContinue());
    for (Gel* gel : gels) {
        SCOPED_TRACE(gel->GetName());
        EXPECT_FALSE(gel->HasSpots());
        EXPECT_TRUE(SpotRowIds(experiment, *gel).empty());
    }
}

// A gel wider than the detectors take used to give no spots and no word;
// now the user hears why, and the gel keeps its image and stays as it was.
TEST_P(DetectSpotsOnGelsTest, AnImageWiderThan32767PixelsIsToldAboutAndTheGelRemains)
{
    Experiment& experiment = Allowed(Create("too wide"));
    std::vector<Gel*> gels = GelsOf(experiment, 1, 20, 40000, 0);
    ASSERT_EQ(gels.size(), 1u);
    Gel& gel = *gels[0];
    const std::string path = gel.Info().FilePath();
    core_.askCalls.clear();
    RecordingProgressScope scope;

    EXPECT_FALSE(OperationManager::DetectSpots(experiment, gels));

    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_TRUE(core_.askCalls[0].warning);
    EXPECT_FALSE(core_.askCalls[0].question);
    EXPECT_EQ(core_.askCalls[0].text,
              gel.GetName() + ": the image is too large for spot detection (at most 32767 x 32767 pixels).");
    EXPECT_FALSE(gel.HasSpots());
    EXPECT_TRUE(SpotRowIds(experiment, gel).empty());
    EXPECT_FALSE(gel.HasLoadError());
    EXPECT_EQ(gel.Info().FilePath(), path);
    ASSERT_EQ(CollectExperimentGels(experiment).size(), 1u);
    GelImageLock image(gel);
    ASSERT_TRUE(image.Ok());
    EXPECT_EQ(gel.RawImage().width, 40000);
    EXPECT_EQ(gel.RawImage().height, 20);
}

TEST_P(DetectSpotsOnGelsTest, EnableSpotDetection3RunsTheScaleSpaceDetector)
{
    Experiment& experiment = Allowed(Create("scale space"));
    std::vector<Gel*> gels = GelsOf(experiment, 1, 200, 200, 8);
    experiment.Settings().Live().SpotDetection3 = true;
    SpotDetectionPipeline registered = SetScaleSpacePipeline({});
    ASSERT_TRUE(registered) << "RegisterSpotDetection installs the scale-space detector";
    int runs = 0;
    SetScaleSpacePipeline([&](const DetectionParameters& parameters, const Image16& quantification,
                              const Image16& source, const IntensityCalibration* calibration, DetailedSpotList& spots,
                              std::string& notes) {
        ++runs;
        return registered(parameters, quantification, source, calibration, spots, notes);
    });
    RecordingProgressScope scope;

    EXPECT_TRUE(OperationManager::DetectSpots(experiment, gels));

    SetScaleSpacePipeline(registered);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(gels[0]->HasSpots());
    EXPECT_EQ(static_cast<int>(SpotRowIds(experiment, *gels[0]).size()), gels[0]->SpotCount());
    const auto notes = Values(experiment.DatabaseId(), "GEL", gels[0]->DatabaseId(), "TECH_NOTES");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("DPAR"), std::string::npos);
}

TQ_INSTANTIATE_ENGINES(DetectSpotsOnGelsTest);

}  // namespace
