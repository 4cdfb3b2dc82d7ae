// Average gels on every engine, through the CREATE_AVERAGE_GELS operation:
// the size and pixel mean of the average image, its file and annotation, a
// second run that keeps the gel, a group that shrinks to one gel, and Cancel
// between groups. The warp of the analysis layer is replaced by one that
// copies each gel's pixels unmoved.

#include "core/experiment/AverageGel.h"
#include "core/gel/Gel.h"
#include "core/gel/GelLists.h"
#include "core/match/MatchAnalysis.h"
#include "core/operation/OperationManager.h"
#include "core/match/PairMatch.h"

#include "tests/core/experiment/ExperimentTestFixture.h"
#include "tests/core/gel/ReferenceGelAnalysis.h"
#include "tests/core/gel/UnmovedWarp.h"
#include "tests/support/RecordingProgressScope.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class AverageGelTest : public ExperimentFixture {
protected:
    void SetUp() override
    {
        ExperimentFixture::SetUp();
        matchanalysis::Services services;
        services.computeWarpForMatch = [this](CoreServices*, PairMatch& match, Gel& warped) {
            ++warps;
            WarpUnmoved(match, warped);
            if (cancelAtWarp == warps)
                ProgressScope::Current()->Cancel();
        };
        previous_ = matchanalysis::SetServices(std::move(services));
    }
    void TearDown() override
    {
        matchanalysis::SetServices(std::move(previous_));
        ExperimentFixture::TearDown();
    }

    // An experiment that wants average gels and runs every operation.
    Experiment& Averaging(const std::string& name)
    {
        Experiment& experiment = Create(name);
        experiment.SetAllOperationsAllowed(true);
        experiment.Settings().EnsureLoaded();
        experiment.Settings().Live().CreateAverageGelImages = true;
        return experiment;
    }

    // A group whose gels have images of the sizes (width x height), each
    // pixel of gel i holding values[i].
    GelGroup& GroupOfImages(Experiment& experiment, const std::string& name,
                            const std::vector<std::pair<int, int>>& sizes, const std::vector<uint16_t>& values)
    {
        GelGroup& group = GroupWithGels(experiment, static_cast<int>(sizes.size()));
        EXPECT_TRUE(group.SetName(name, true));
        for (int i = 0; i < group.GetCount(); ++i) {
            Image16& image = group.Item(i)->RawImage();
            EXPECT_TRUE(image.Create(sizes[i].second, sizes[i].first, sizes[i].first));
            image.Fill(values[i]);
        }
        return group;
    }

    static Gel* AverageOf(GelGroup& group)
    {
        Gel* found = nullptr;
        for (int i = 0; i < group.GetCount(); ++i) {
            if (group.Item(i)->IsAverageGel()) {
                EXPECT_EQ(found, nullptr) << "a second average gel";
                EXPECT_EQ(i, 0) << "the average gel is not first";
                found = group.Item(i);
            }
        }
        return found;
    }

    int warps = 0;
    int cancelAtWarp = 0;

private:
    ReferenceGelAnalysis analysis_;
    matchanalysis::Services previous_;
};

TEST_P(AverageGelTest, TheAverageOfThreeGelsCoversTheLargestAndAddsTruncatedShares)
{
    Experiment& experiment = Averaging("three");
    GelGroup& group = GroupOfImages(experiment, "a/b:c?", {{1000, 800}, {1200, 800}, {1000, 900}}, {10, 10, 11});

    EXPECT_TRUE(OperationManager::CreateAverageGels(experiment));

    Gel* average = AverageOf(group);
    ASSERT_NE(average, nullptr);
    EXPECT_EQ(group.GetCount(), 4);
    GelImageLock lock(*average);
    const Image16& image = average->RawImage();
    EXPECT_EQ(image.width, 1200);
    EXPECT_EQ(image.height, 900);
    EXPECT_EQ(*image.PixelAt(100, 100), 9);   // 3 + 3 + 3
    EXPECT_EQ(*image.PixelAt(100, 1100), 3);  // only the wide gel
    EXPECT_EQ(*image.PixelAt(850, 100), 3);   // only the tall gel
    EXPECT_EQ(*image.PixelAt(850, 1100), 0);  // no gel
    EXPECT_EQ(warps, 3);

    const std::vector<std::string> operations = OperationsOfType("CREATE_AVERAGE_GELS");
    ASSERT_EQ(operations.size(), 1u);
    const std::filesystem::path file = average->FilePath();
    EXPECT_EQ(file.filename().string(), "a+b#c.(Average).id" + operations[0] + ".tif");
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(average->GetName(), "a+b#c.(Average)");
    EXPECT_EQ(average->Info().Annotation(),
              "Pixel-mean based average gel for group 'a/b:c?' in experiment 'three'.\n"
              " Average spot percentage is 50%.");
    EXPECT_EQ(Values(experiment.DatabaseId(), "GEL", average->DatabaseId(), "POSITION"),
              std::vector<std::string>{"-1"});
}

TEST_P(AverageGelTest, ASecondRunKeepsTheAverageGelAndItsId)
{
    Experiment& experiment = Averaging("twice");
    GelGroup& group = GroupOfImages(experiment, "g", {{40, 30}, {40, 30}}, {100, 200});
    ASSERT_TRUE(OperationManager::CreateAverageGels(experiment));
    Gel* first = AverageOf(group);
    ASSERT_NE(first, nullptr);
    const int id = first->DatabaseId();
    ASSERT_GT(id, 0);

    EXPECT_TRUE(OperationManager::CreateAverageGels(experiment));

    Gel* second = AverageOf(group);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->DatabaseId(), id);
    EXPECT_EQ(group.GetCount(), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_gels WHERE exper_id = ?", {SqlParam::Int(experiment.DatabaseId())}),
              3);  // no second gel row
    GelImageLock lock(*second);
    EXPECT_EQ(*second->RawImage().PixelAt(5, 5), 150);
}

TEST_P(AverageGelTest, AGroupLeftWithOneGelLosesItsAverageGel)
{
    Experiment& experiment = Averaging("shrinks");
    GelGroup& group = GroupOfImages(experiment, "g", {{40, 30}, {40, 30}}, {100, 200});
    ASSERT_TRUE(OperationManager::CreateAverageGels(experiment));
    Gel* average = AverageOf(group);
    ASSERT_NE(average, nullptr);
    const int id = average->DatabaseId();
    ASSERT_TRUE(OperationManager::DeleteGels(experiment, {group.Item(2)}));

    EXPECT_TRUE(OperationManager::CreateAverageGels(experiment));

    EXPECT_EQ(AverageOf(group), nullptr);
    EXPECT_EQ(group.GetCount(), 1);
    const std::vector<std::string> operations = OperationsOfType("CREATE_AVERAGE_GELS");
    ASSERT_EQ(operations.size(), 2u);
    // The gel's values end with the second run.
    EXPECT_TRUE(Values(experiment.DatabaseId(), "GEL", id, "FILEPATH").empty());
    EXPECT_EQ(Column("SELECT valid_to FROM tqt_object_info WHERE exper_id = ? AND object_type = 'GEL' AND object_id = ? "
                     "AND info_type = 'FILEPATH' AND valid_to IS NOT NULL ORDER BY valid_to DESC",
                     {SqlParam::Int(experiment.DatabaseId()), SqlParam::Int(id)})
                  .at(0),
              operations[1]);
    // Nothing is left to do: a third run changes no gel and reaches no new
    // step, so it stores nothing and leaves no entry in the history.
    EXPECT_TRUE(OperationManager::CreateAverageGels(experiment));
    EXPECT_EQ(OperationsOfType("CREATE_AVERAGE_GELS").size(), 2u);
    EXPECT_EQ(AverageOf(group), nullptr);
    EXPECT_EQ(group.GetCount(), 1);
}

TEST_P(AverageGelTest, WithoutTheSettingNoAverageGelIsMade)
{
    Experiment& experiment = Averaging("off");
    experiment.Settings().Live().CreateAverageGelImages = false;
    GelGroup& group = GroupOfImages(experiment, "g", {{40, 30}, {40, 30}}, {100, 200});
    const int gelRows = Count("SELECT COUNT(*) FROM tqt_gels WHERE exper_id = ?", {SqlParam::Int(experiment.DatabaseId())});
    EXPECT_TRUE(OperationManager::CreateAverageGels(experiment));
    EXPECT_EQ(AverageOf(group), nullptr);
    // It stored nothing: no entry in the history.
    EXPECT_TRUE(OperationsOfType("CREATE_AVERAGE_GELS").empty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_gels WHERE exper_id = ?", {SqlParam::Int(experiment.DatabaseId())}),
              gelRows);
}

// An artificial image is painted from the average gel's spots only; without
// superspots there is none, and the image stays empty.
TEST_P(AverageGelTest, AnArtificialImageWarpsNoGel)
{
    Experiment& experiment = Averaging("artificial");
    experiment.Settings().Live().ArtificialAverageImage = true;
    GelGroup& group = GroupOfImages(experiment, "g", {{40, 30}, {50, 20}}, {100, 200});
    ASSERT_TRUE(OperationManager::CreateAverageGels(experiment));
    Gel* average = AverageOf(group);
    ASSERT_NE(average, nullptr);
    GelImageLock lock(*average);
    EXPECT_EQ(average->RawImage().width, 50);
    EXPECT_EQ(average->RawImage().height, 30);
    EXPECT_EQ(*average->RawImage().PixelAt(29, 49), 0);
    EXPECT_EQ(warps, 0);
    EXPECT_EQ(average->Info().Annotation().rfind("Spot-mean based average gel for group 'g'", 0), 0u);
}

// Cancel in the first group: the first group's average gel stays stored
// under the closed operation, the second group gets none, and the
// experiment loads again with exactly that.
TEST_P(AverageGelTest, CancelAfterTheFirstGroupKeepsItsAverageGelAndClosesTheOperation)
{
    Experiment& experiment = Averaging("cancel");
    GroupOfImages(experiment, "first", {{40, 30}, {40, 30}}, {100, 200});
    GroupOfImages(experiment, "second", {{40, 30}, {40, 30}}, {100, 200});
    RecordingProgressScope scope;
    cancelAtWarp = 2;

    EXPECT_FALSE(OperationManager::CreateAverageGels(experiment));

    EXPECT_EQ(warps, 2);
    const std::vector<std::string> operations = OperationsOfType("CREATE_AVERAGE_GELS");
    ASSERT_EQ(operations.size(), 1u);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM tqt_gels WHERE exper_id = ? AND valid_from = ?",
                    {SqlParam::Int(experiment.DatabaseId()), SqlParam::Int(std::stoi(operations[0]))}),
              1);

    experiment.DeleteAll();
    experiment.Unload();
    ASSERT_EQ(experiment.GetCount(), 2);
    Gel* average = AverageOf(*experiment.Item(0));
    ASSERT_NE(average, nullptr);
    EXPECT_EQ(experiment.Item(0)->GetCount(), 3);
    EXPECT_EQ(AverageOf(*experiment.Item(1)), nullptr);
    EXPECT_EQ(experiment.Item(1)->GetCount(), 2);
}

TQ_INSTANTIATE_ENGINES(AverageGelTest);

}  // namespace
