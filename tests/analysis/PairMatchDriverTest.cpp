// The pair-match driver on gels of a stored experiment: generated spot
// pairs of known truth on blank gel images, matched through the match
// matrix and the core's slot that this layer fills.

#include "analysis/PairMatchDriver.h"

#include "analysis/MeshComputation.h"

#include "core/gel/Gel.h"
#include "core/match/MatchMatrix.h"
#include "core/journal/OperationCodes.h"
#include "core/journal/OperationScope.h"
#include "core/match/PairMatch.h"
#include "core/match/WarpedPairMatch.h"

#include "tests/analysis/MatchPairs.h"
#include "tests/core/experiment/ExperimentTestFixture.h"
#include "tests/core/image/ImageFileWriters.h"
#include "tests/support/ProgramAnalysisServices.h"
#include "tests/support/RecordingProgressScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Two gels of one group whose spots are a generated pair: gel 0 holds the
// spots of A, gel 1 those of B.
struct GelPair {
    Gel* gel0 = nullptr;
    Gel* gel1 = nullptr;
    matchpairs::Pair truth;
};

// Counts of a match's vectors against the pair's truth.
struct VectorTally {
    int primary = 0;
    int primaryCorrect = 0;
    int all = 0;
    int allCorrect = 0;
};

class PairMatchDriverTest : public ExperimentFixture {
protected:
    void SetUp() override
    {
        ExperimentFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The gels keep the grey values of their files (no scaling), so
        // that a warped image can be compared with them.
        gelanalysis::Services unscaled = gelanalysis::SetServices({});
        unscaled.computeDisplayRange = nullptr;
        gelanalysis::SetServices(std::move(unscaled));
        sources_ = scratch_->Dir() / "sources";
        fs::create_directories(sources_);
    }

    // A blank 16-bit grey gel image file: the matchers read only its size.
    std::string BlankGelFile(const std::string& name, int width, int height)
    {
        const std::vector<uint8_t> bytes =
            imagefiles::Png(width, height, {0, 16, false}, [](int, int) { return imagefiles::Rgb{900, 900, 900}; });
        const fs::path path = sources_ / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    // An experiment whose every operation is allowed, with the pair's gels.
    // Gel 1's image may be given another size than the pair's.
    GelPair MakeGelPair(const matchpairs::PairSpec& spec, int width1 = 0, int height1 = 0)
    {
        Experiment& experiment = Create("pair");
        experiment.SetAllOperationsAllowed(true);
        experiment_ = &experiment;
        GelGroup* group = experiment.CreateGroup();
        if (group == nullptr)
            throw std::runtime_error("group not created");
        GelPair pair;
        pair.truth = matchpairs::MakePair(spec);
        pair.gel0 = group->AddGelForFile(BlankGelFile("a.png", spec.width, spec.height));
        pair.gel1 = group->AddGelForFile(
            BlankGelFile("b.png", width1 > 0 ? width1 : spec.width, height1 > 0 ? height1 : spec.height));
        if (pair.gel0 == nullptr || pair.gel1 == nullptr)
            throw std::runtime_error("gel not added");
        GiveSpots(*pair.gel0, pair.truth.spotsA);
        GiveSpots(*pair.gel1, pair.truth.spotsB);
        return pair;
    }

    static void GiveSpots(Gel& gel, const std::vector<Spot>& spots)
    {
        gel.Spots().Clear();
        for (size_t i = 0; i < spots.size(); ++i) {
            Spot spot(spots[i]);
            spot.id = static_cast<int32_t>(i + 1);
            gel.Spots().AppendSpot(std::move(spot), true);
        }
    }

    static int IndexOn(Gel& gel, const Spot* spot)
    {
        const std::span<Spot> spots = gel.Spots().Spots();
        return spot == nullptr ? -1 : static_cast<int>(spot - spots.data());
    }

    static VectorTally Tally(const GelPair& pair, PairMatch& match)
    {
        VectorTally tally;
        for (const MatchVector& vector : match.Vectors()) {
            const int b = IndexOn(*pair.gel1, vector.spot1);
            const int a = IndexOn(*pair.gel0, vector.spot0);
            const bool correct = b >= 0 && pair.truth.truthOfB[static_cast<size_t>(b)] == a;
            ++tally.all;
            tally.allCorrect += correct ? 1 : 0;
            if (vector.kind == MatchVector::kPrimary) {
                ++tally.primary;
                tally.primaryCorrect += correct ? 1 : 0;
            }
        }
        return tally;
    }

    // RMS and largest distance of the forward mesh from the true mapping at
    // grid points at least `margin` pixels inside gel 0.
    static void ForwardMeshError(const GelPair& pair, PairMatch& match, int margin, double& rms, double& worst)
    {
        double sum = 0.0;
        int n = 0;
        worst = 0.0;
        for (int y = margin; y <= pair.truth.height - margin; y += 25) {
            for (int x = margin; x <= pair.truth.width - margin; x += 25) {
                double mx = x;
                double my = y;
                match.ForwardMesh().TransformPoint(mx, my);
                double tx = 0.0;
                double ty = 0.0;
                pair.truth.mapping(x, y, tx, ty);
                const double d = std::hypot(mx - tx, my - ty);
                sum += d * d;
                worst = std::max(worst, d);
                ++n;
            }
        }
        rms = std::sqrt(sum / n);
    }

    static bool Shows(const RecordingProgressScope& scope, const std::string& text)
    {
        return std::find(scope.texts.begin(), scope.texts.end(), text) != scope.texts.end();
    }

    static matchpairs::PairSpec WarpedSpec(int spots)
    {
        matchpairs::PairSpec spec;
        spec.width = 1200;
        spec.height = 1000;
        spec.spots = spots;
        spec.seed = 7;
        spec.mapping = matchpairs::ShiftAndWave(35.0, -20.0, 10.0, 800.0);
        return spec;
    }

    Experiment* experiment_ = nullptr;
    fs::path sources_;

private:
    ProgramAnalysisServices analysis_;
};

TEST_P(PairMatchDriverTest, AWarpedPairIsMatchedMeshedAndStoredThroughTheMatrix)
{
    // 2000 x 2000 with 1500 spots, gel 1 = gel 0 shifted by (35, -20) plus a
    // sinusoidal warp of 15 px at a wavelength of 800 px.
    matchpairs::PairSpec spec;
    spec.width = spec.height = 2000;
    spec.spots = 1500;
    spec.seed = 3;
    spec.mapping = matchpairs::ShiftAndWave(35.0, -20.0, 15.0, 800.0);
    GelPair pair = MakeGelPair(spec);
    OperationScope operation(*experiment_);
    ASSERT_TRUE(operation.Begin(OperationCode::PAIRMATCH_GELS));
    RecordingProgressScope scope;

    PairMatch* match = experiment_->GetMatchMatrix().GetOrCreateMatch(operation.OperationId(), pair.gel0, pair.gel1);

    ASSERT_NE(match, nullptr);
    const VectorTally tally = Tally(pair, *match);
    const int common = pair.truth.CommonCount();
    double rms = 0.0;
    double worst = 0.0;
    // The outer mesh cells extrapolate from few spots: measured two cells in.
    ForwardMeshError(pair, *match, 150, rms, worst);
    std::printf("warped pair of %d common spots: %d/%d primary correct, %d/%d vectors correct; forward mesh "
                "%.2f px RMS, %.2f px at most\n",
                common, tally.primaryCorrect, tally.primary, tally.allCorrect, tally.all, rms, worst);
    EXPECT_GE(tally.primaryCorrect, 0.98 * tally.primary);
    EXPECT_GE(tally.primary, common / 4);
    EXPECT_GE(tally.allCorrect, 0.90 * common);
    EXPECT_GE(tally.allCorrect, 0.97 * tally.all);
    EXPECT_LE(rms, 1.5);
    EXPECT_LE(worst, 4.0);

    const std::string name0 = pair.gel0->GetName();
    const std::string name1 = pair.gel1->GetName();
    EXPECT_TRUE(Shows(scope, "Calculating vector field (" + name1 + " -> " + name0 + ") ..."));
    EXPECT_TRUE(Shows(scope, "Calculating transformation mesh (" + name1 + ") ..."));
    EXPECT_TRUE(Shows(scope, "Calculating inverse transformation mesh (" + name1 + ") ..."));
    EXPECT_TRUE(Shows(scope, "Identifying spots (" + name1 + ") ..."));

    ASSERT_NE(match->DatabaseId(), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_vectors WHERE match_id = ? AND valid_to IS NULL",
                    {SqlParam::Int(match->DatabaseId())}),
              match->Vectors().Count());
    EXPECT_GT(Count("SELECT COUNT(*) FROM tqt_mesh_coords WHERE match_id = ? AND valid_to IS NULL",
                    {SqlParam::Int(match->DatabaseId())}),
              0);
    EXPECT_EQ(match->PrimaryCount(), tally.primary);
}

TEST_P(PairMatchDriverTest, CancelDuringTheVectorFieldKeepsOnlyTheHandVectorsAndStoresNothing)
{
    GelPair pair = MakeGelPair(WarpedSpec(300));
    PairMatch* match = experiment_->GetMatchMatrix().GetOrCreateMatch(0, pair.gel0, pair.gel1);
    ASSERT_NE(match, nullptr);
    for (int i = 0; i < 3; ++i)
        match->AddVector(-1, &pair.gel1->Spots()[i], &pair.gel0->Spots()[i], MatchVector::kHand);
    OperationScope operation(*experiment_);
    ASSERT_TRUE(operation.Begin(OperationCode::PAIRMATCH_GELS));
    RecordingProgressScope scope;
    scope.onYield = [&] {
        if (scope.Text().rfind("Calculating vector field", 0) == 0)
            scope.Cancel();
    };

    EXPECT_FALSE(match->Recompute(operation.OperationId(), true, false));

    ASSERT_EQ(match->Vectors().Count(), 3);
    for (const MatchVector& vector : match->Vectors())
        EXPECT_EQ(vector.kind, MatchVector::kHand);
    EXPECT_FALSE(Shows(scope, "Calculating transformation mesh (" + pair.gel1->GetName() + ") ..."));
    EXPECT_EQ(match->DatabaseId(), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_matches"), 0);
}

TEST_P(PairMatchDriverTest, TheFlagsChooseWhichVectorsAreComputedAgain)
{
    GelPair pair = MakeGelPair(WarpedSpec(300));
    PairMatch* match = experiment_->GetMatchMatrix().GetOrCreateMatch(0, pair.gel0, pair.gel1);
    ASSERT_NE(match, nullptr);
    RecordingProgressScope scope;
    ASSERT_TRUE(match->Recompute(0, true, false));
    const int found = Tally(pair, *match).primary;
    ASSERT_GT(found, 20);

    auto kinds = [&] {
        std::array<int, 3> count{};
        for (const MatchVector& vector : match->Vectors())
            ++count[vector.kind];
        return count;
    };
    // Three vectors become hand vectors and five secondary ones.
    for (int i = 0; i < 8; ++i)
        match->Vectors()[i].kind = i < 3 ? MatchVector::kHand : MatchVector::kSecondary;

    // Without recomputing the primary vectors only the secondary ones go;
    // their spots are found again as secondary vectors.
    ASSERT_TRUE(match->Recompute(0, false, false));
    EXPECT_EQ(kinds()[MatchVector::kHand], 3);
    EXPECT_EQ(kinds()[MatchVector::kPrimary], found - 8);
    EXPECT_EQ(kinds()[MatchVector::kSecondary], 5);
    EXPECT_EQ(Tally(pair, *match).allCorrect, Tally(pair, *match).all);

    // Recomputing the primary vectors keeps exactly the three hand vectors
    // and finds the rest again.
    ASSERT_TRUE(match->Recompute(0, true, false));
    EXPECT_EQ(kinds()[MatchVector::kHand], 3);
    EXPECT_GE(kinds()[MatchVector::kPrimary] + kinds()[MatchVector::kSecondary], found - 3);

    // Meshes only: every vector stays as it is and nothing is identified.
    std::vector<std::pair<const Spot*, const Spot*>> vectors;
    for (const MatchVector& vector : match->Vectors())
        vectors.emplace_back(vector.spot1, vector.spot0);
    RecordingProgressScope meshes;
    ASSERT_TRUE(match->Recompute(0, false, true));
    ASSERT_EQ(match->Vectors().Count(), static_cast<int>(vectors.size()));
    for (size_t i = 0; i < vectors.size(); ++i) {
        EXPECT_EQ(match->Vectors()[static_cast<int32_t>(i)].spot1, vectors[i].first);
        EXPECT_EQ(match->Vectors()[static_cast<int32_t>(i)].spot0, vectors[i].second);
    }
    EXPECT_FALSE(Shows(meshes, "Identifying spots (" + pair.gel1->GetName() + ") ..."));
    EXPECT_TRUE(Shows(meshes, "Calculating transformation mesh (" + pair.gel1->GetName() + ") ..."));
}

TEST_P(PairMatchDriverTest, EachMeshLiesOverItsOwnGel)
{
    // Too few spots for a fit: both meshes are the shift, over gels of
    // different sizes (1000 x 800 and 1200 x 700, cells of 2^L pixels).
    matchpairs::PairSpec spec;
    spec.width = 1000;
    spec.height = 800;
    spec.spots = 0;
    spec.addFraction = 0.0;
    GelPair pair = MakeGelPair(spec, 1200, 700);
    PairMatch* match = experiment_->GetMatchMatrix().GetOrCreateMatch(0, pair.gel0, pair.gel1);
    ASSERT_NE(match, nullptr);
    RecordingProgressScope scope;
    ASSERT_TRUE(match->Recompute(0, true, false));

    const int shift = experiment_->Settings().Live().MeshLogGridSize;
    const TransformMesh& forward = match->ForwardMesh();
    const TransformMesh& inverse = match->InverseMesh();
    EXPECT_EQ(forward.rows, ((800 - 1) >> shift) + 2);
    EXPECT_EQ(forward.columns, ((1000 - 1) >> shift) + 2);
    EXPECT_EQ(inverse.rows, ((700 - 1) >> shift) + 2);
    EXPECT_EQ(inverse.columns, ((1200 - 1) >> shift) + 2);
    double x = 100.0;
    double y = 200.0;
    match->ForwardMesh().TransformPoint(x, y);
    EXPECT_NEAR(x, 100.0, 1e-9);  // no spots on either gel: offset 0
    EXPECT_NEAR(y, 200.0, 1e-9);
}

TEST_P(PairMatchDriverTest, TheOffsetComesFromPuzzleShiftsThenLandmarksThenSpotCentroids)
{
    matchpairs::PairSpec spec;
    spec.width = 400;
    spec.height = 300;
    spec.spots = 20;
    spec.dropFraction = 0.0;
    spec.addFraction = 0.0;
    spec.intensityNoise = 0.0;
    spec.mapping = matchpairs::Shift(12.0, -7.0);
    GelPair pair = MakeGelPair(spec);
    Gel& a = *pair.gel0;
    Gel& b = *pair.gel1;
    int dx = 99;
    int dy = 99;

    // Only the spot centroids: b's minus a's, near the generated shift.
    EstimateGelOffset(a, b, dx, dy);
    EXPECT_NEAR(dx, 12, 1);
    EXPECT_NEAR(dy, -7, 1);

    // One gel without active spots: no estimate, the values stay.
    for (Spot& spot : b.Spots().Spots())
        spot.active = false;
    dx = dy = 99;
    EstimateGelOffset(a, b, dx, dy);
    EXPECT_EQ(dx, 99);
    EXPECT_EQ(dy, 99);

    // Only one gel with its first landmark: still the centroids' rule.
    a.SetLandmark(0, 10, 10);
    EstimateGelOffset(a, b, dx, dy);
    EXPECT_EQ(dx, 99);
    b.SetLandmark(0, 15, 30);
    EstimateGelOffset(a, b, dx, dy);
    EXPECT_EQ(dx, 5);
    EXPECT_EQ(dy, 20);

    // Puzzle gradients win over landmarks: shifts 7 and 3 give (4, 0).
    PuzzleInfo& puzzle = experiment_->Attributes().Puzzle();
    puzzle.gradientIds = {"g7", "g3"};
    puzzle.gradientInfos = {"Shift = 7", "Shift = 3"};
    ASSERT_TRUE(a.Info().SetPuzzleInfo("", "g7"));
    ASSERT_TRUE(b.Info().SetPuzzleInfo("", "g3"));
    EstimateGelOffset(a, b, dx, dy);
    EXPECT_EQ(dx, 4);
    EXPECT_EQ(dy, 0);
}

// Each gel of a pair has a warped image on its geometry: the other gel
// brought onto it through the match (gel 1 through the forward mesh onto
// gel 0, gel 0 through the inverse mesh onto gel 1), with the other gel's
// spots moved near their partners on this gel.
TEST_P(PairMatchDriverTest, EachGelsWarpedImageShowsTheOtherGelOnIt)
{
    matchpairs::PairSpec spec = WarpedSpec(400);
    GelPair pair = MakeGelPair(spec, 1250, 1030);
    {
        RecordingProgressScope scope;
        ASSERT_NE(experiment_->GetMatchMatrix().GetOrCreateMatch(-1, pair.gel0, pair.gel1), nullptr);
    }
    WarpedPairMatch warped(experiment_, pair.gel0, pair.gel1);
    EXPECT_EQ(warped.GetWarpedGelOnto(pair.gel0), &warped.GetWarpedGel());
    EXPECT_EQ(warped.GetWarpedGelOnto(nullptr), nullptr);
    const struct {
        const char* name;
        Gel* onto;
        Gel* from;
        int width;
        int height;
    } rows[] = {
        {"gel 1 onto gel 0", pair.gel0, pair.gel1, spec.width, spec.height},
        {"gel 0 onto gel 1", pair.gel1, pair.gel0, 1250, 1030},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WarpedGel* image = warped.GetWarpedGelOnto(row.onto);
        ASSERT_NE(image, nullptr);
        RecordingProgressScope scope;
        ASSERT_TRUE(image->AcquireImage());
        const Image16& raw = image->RawImage();
        EXPECT_EQ(raw.width, row.width);
        EXPECT_EQ(raw.height, row.height);
        EXPECT_EQ(*raw.PixelAt(raw.height / 2, raw.width / 2), 900);
        SpotList& moved = image->Spots();
        ASSERT_EQ(moved.GetCount(), row.from->SpotCount());
        int near = 0;
        int common = 0;
        for (int b = 0; b < pair.gel1->SpotCount(); ++b) {
            const int a = pair.truth.truthOfB[static_cast<size_t>(b)];
            if (a < 0)
                continue;
            ++common;
            // The moved copy of one partner against the other partner.
            const Spot& copy = moved[row.from == pair.gel1 ? b : a];
            const Spot& partner = row.onto->Spots()[row.onto == pair.gel0 ? a : b];
            near += std::hypot(copy.x - partner.x, copy.y - partner.y) < 3.0 ? 1 : 0;
        }
        EXPECT_GE(near, 0.9 * common);
    }
}

TQ_INSTANTIATE_ENGINES(PairMatchDriverTest);

}  // namespace
