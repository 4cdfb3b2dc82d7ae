/*
 * Puts a generated gel set into the database as an experiment and reduces a multi-matching result
 * to one number. Storing goes gel by gel first and pair by pair after that, because a pair's
 * vectors are carried over by the position of their spots in the stored lists. The hash walks the
 * superspots along the list of gels it is given, so two hashes can be compared only when both used
 * the same gel order.
 */
#include "tests/analysis/MultiMatchExperiment.h"

#include "core/experiment/Core.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/match/MatchMatrix.h"
#include "core/match/MatchVector.h"
#include "core/match/PairMatch.h"
#include "core/multimatch/MultiMatch.h"
#include "core/multimatch/SuperSpot.h"
#include "core/spot/DetailedSpot.h"
#include "core/spot/SpotList.h"
#include "core/spot/SpotRowStore.h"
#include "tests/analysis/ResultHash.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace multimatchexperiment {

Experiment* CreateOnePhaseExperiment(Core& core, const std::string& name)
{
    Experiment* experiment = core.CreateExperiment(name, 0, 0, false);
    if (experiment == nullptr)
        return nullptr;
    experiment->SetAllOperationsAllowed(true);
    experiment->Settings().EnsureLoaded();
    experiment->Settings().Live().ThreePhaseMultiMatch = false;
    return experiment;
}

// The number i * gels + j counts the cells of the full square, not just the pairs with i < j. With
// 4 gels and missingEvery 3, the pairs (0, 3) and (1, 2) have the numbers 3 and 6 and are missing,
// while (2, 3) has 11 and is kept.
bool PairMissing(int i, int j, int gels, int missingEvery)
{
    return missingEvery > 0 && (i * gels + j) % missingEvery == 0;
}

std::vector<Gel*> Store(DatabaseManager& db, Experiment& experiment, multimatchgels::GelSet& set,
                        int missingEvery)
{
    GelGroup* group = experiment.CreateGroup();
    std::vector<Gel*> gels;
    for (int g = 0; g < set.GelCount(); ++g) {
        Gel* gel = group->AddGelForFile("/scans/multimatch" + std::to_string(g) + ".tif");
        SpotList& source = set.GelAt(g).Spots();
        // Keeps the copies alive until StoreSpots has returned, since the other vector holds only
        // their addresses.
        std::vector<std::unique_ptr<DetailedSpot>> owned;
        std::vector<DetailedSpot*> spots;
        for (int s = 0; s < source.GetCount(); ++s) {
            owned.push_back(std::make_unique<DetailedSpot>());
            owned.back()->AssignFromSpot(*source.ItemAt(s));
            owned.back()->gel = gel;
            // Counting from 1 leaves 0 free to mean "no spot" in HashSuperSpots.
            owned.back()->id = s + 1;
            spots.push_back(owned.back().get());
        }
        // A failed store skips the commit and throws; gels committed in earlier rounds stay in the
        // database.
        if (!SpotRowStore(db).StoreSpots(db.BeginOperation("DETECT_SPOTS", experiment.DatabaseId()), *gel, spots,
                                         false) ||
            !db.Commit())
            throw std::runtime_error("the spots of " + gel->GetName() + " were not stored");
        gels.push_back(gel);
    }
    MatchMatrix& matrix = experiment.GetMatchMatrix();
    const int n = set.GelCount();
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const PairMatch* made = set.Match(i, j);
            if (made == nullptr || PairMissing(i, j, n, missingEvery))
                continue;
            Gel* gel0 = gels[static_cast<std::size_t>(i)];
            Gel* gel1 = gels[static_cast<std::size_t>(j)];
            PairMatch* match = matrix.GetOrCreateMatch(0, gel0, gel1);
            const MatchVectorArray& vectors = made->Vectors();
            for (int32_t v = 0; v < vectors.Count(); ++v) {
                // The set's vectors point at the set's own spots. MemberOf turns each pointer into
                // a list position, and the same position in the stored gel gives the spot to link,
                // so both lists must have the same order.
                const int spot0 = set.MemberOf(i, vectors[v].spot0).second;
                const int spot1 = set.MemberOf(j, vectors[v].spot1).second;
                match->AddVector(-1, gel1->Spots().ItemAt(spot1), gel0->Spots().ItemAt(spot0), vectors[v].kind);
            }
            if (!match->Save(db.BeginOperation("PAIRMATCH_GELS", experiment.DatabaseId())) || !db.Commit())
                throw std::runtime_error("a match was not stored");
            match->Unload();
        }
    }
    // Done only after the last pair, since the loop above looks up spots in these lists.
    for (Gel* gel : gels)
        gel->Spots().Unload();
    return gels;
}

uint64_t HashSuperSpots(MultiMatch& multiMatch, const std::vector<Gel*>& gels, bool withIds)
{
    resulthash::Hash hash;
    const int count = multiMatch.GetSuperSpotCount();
    hash.Add(count);
    for (int k = 0; k < count; ++k) {
        const SuperSpot& superSpot = *multiMatch.SuperSpotAt(k);
        // Without the ids the hash covers just the count and the spots, so results stored under
        // different ids can still be compared.
        if (withIds)
            hash.Add(superSpot.DatabaseId());
        for (const Gel* gel : gels) {
            const Spot* spot = superSpot.GetSpotOnGel(gel);
            hash.Add(spot != nullptr ? spot->id : 0);
        }
    }
    return hash.Value();
}

}  // namespace multimatchexperiment
