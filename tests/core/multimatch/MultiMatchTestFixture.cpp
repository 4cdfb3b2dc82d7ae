/*
 * Builds the stored state that multi-match tests start from, then writes superspot sets and reads
 * them back through the experiment. MakeExperiment has to run first, because it sets the
 * experiment and fills the gel list that the other helpers index. Superspots are made in memory
 * from gel and spot pairs, get their rows through StoreSet under a new committed operation, and
 * come back from those rows through Reloaded.
 */
#include "tests/core/multimatch/MultiMatchTestFixture.h"

#include "core/spot/DetailedSpot.h"
#include "core/gel/Gel.h"
#include "core/spot/SpotList.h"
#include "core/spot/SpotRowStore.h"
#include "core/multimatch/SuperSpotRowStore.h"

#include <string>

void MultiMatchStoreFixture::MakeExperiment(int gels, int spots)
{
    experiment_ = &Create("multimatch");
    GelGroup& group = GroupWithGels(*experiment_, gels);
    for (int g = 0; g < gels; ++g) {
        Gel* gel = group.Item(g);
        // A failing ASSERT leaves only this function, so the gel list may then be shorter than
        // asked for.
        ASSERT_NE(gel, nullptr);
        StoreSpots(*gel, spots);
        gel->Spots().Unload();
        ASSERT_EQ(gel->Spots().GetCount(), spots);
        gels_.push_back(gel);
    }
}

void MultiMatchStoreFixture::StoreSpots(Gel& gel, int spots)
{
    std::vector<std::unique_ptr<DetailedSpot>> owned;
    std::vector<DetailedSpot*> list;
    for (int id = 1; id <= spots; ++id) {
        owned.push_back(std::make_unique<DetailedSpot>(nullptr, 10.0f * id, 5.0f, 2.0f, 0, 1.0f));
        owned.back()->id = id;
        list.push_back(owned.back().get());
    }
    const int operation = Begin("DETECT_SPOTS", experiment_->DatabaseId());
    EXPECT_TRUE(SpotRowStore(Db()).StoreSpots(operation, gel, list, false));
    EXPECT_TRUE(Db().Commit());
}

Spot* MultiMatchStoreFixture::SpotOf(int gel, int id)
{
    // Spot ids start at 1 and list positions at 0, so id 3 is item 2.
    return gels_[static_cast<std::size_t>(gel)]->Spots().ItemAt(id - 1);
}

std::unique_ptr<SuperSpot> MultiMatchStoreFixture::Made(std::initializer_list<std::pair<int, int>> members)
{
    auto superSpot = std::make_unique<SuperSpot>();
    for (const auto& [gel, id] : members)
        EXPECT_TRUE(superSpot->AddSpot(gels_[static_cast<std::size_t>(gel)], SpotOf(gel, id)));
    return superSpot;
}

int MultiMatchStoreFixture::StoreSet(const std::vector<SuperSpot*>& superSpots)
{
    const int operation = Begin("MULTIMATCH_SPOTS", experiment_->DatabaseId());
    EXPECT_TRUE(SuperSpotRowStore(Db()).StoreSuperSpotSet(operation, experiment_->DatabaseId(), superSpots, true));
    EXPECT_TRUE(Db().Commit());
    return operation;
}

MultiMatch& MultiMatchStoreFixture::Reloaded()
{
    MultiMatch& multiMatch = experiment_->GetMultiMatch();
    multiMatch.Unload();
    EXPECT_TRUE(multiMatch.EnsureLoaded());
    return multiMatch;
}
