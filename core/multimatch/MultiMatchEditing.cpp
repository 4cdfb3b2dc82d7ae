// Editing superspots: a spot moved by hand from one superspot to another, and
// the spots of an average gel made from the superspots.

#include "core/multimatch/MultiMatch.h"

#include "core/database/DatabaseManager.h"
#include "core/spot/DetailedSpot.h"
#include "core/gel/Gel.h"
#include "core/gel/GelLists.h"
#include "core/journal/JournaledExperiment.h"
#include "core/match/MatchContext.h"
#include "core/match/MatchRows.h"
#include "core/match/MatchVector.h"
#include "core/match/PairMatch.h"
#include "core/spot/SpotList.h"
#include "core/spot/SpotRowStore.h"
#include "core/multimatch/MultiMatchContext.h"
#include "core/multimatch/SuperSpotRowStore.h"
#include "core/settings/CoreSettings.h"

#include <memory>
#include <span>
#include <vector>

namespace {

// The database that stores the multi-match's changes under `operation`, or
// null when nothing is stored: a memory-only operation, or no open database.
DatabaseManager* StoringDatabase(Experiment* experiment, int operation)
{
    MultiMatchContext* context = MultiMatchContextOf(experiment);
    if (operation < 1 || context == nullptr || context->MultiMatchJournal().DatabaseId() == 0)
        return nullptr;
    return MatchContextOf(experiment)->MatchDatabase();
}

bool HoldsEither(const MatchVector& vector, const Spot* a, const Spot* b)
{
    const auto holds = [&](const Spot* spot) {
        return spot != nullptr && (vector.spot0 == spot || vector.spot1 == spot);
    };
    return holds(a) || holds(b);
}

}  // namespace

bool MultiMatch::StoreAsNew(int operation, SuperSpot& superSpot)
{
    DatabaseManager* db = StoringDatabase(experiment_, operation);
    if (db == nullptr)
        return true;
    const int experimentId = Context()->MultiMatchJournal().DatabaseId();
    const int32_t previous = superSpot.DatabaseId();
    SuperSpotRowStore rows(*db);
    if (previous != 0)
        rows.RemoveSuperSpotFromSet(operation, experimentId, previous);
    superSpot.SetDatabaseId(0);
    SuperSpot* one = &superSpot;
    const bool stored = rows.StoreSuperSpotSet(operation, experimentId, std::span(&one, 1), false);
    Reindex(superSpot, previous);
    return stored && superSpot.DatabaseId() != 0;
}

bool MultiMatch::MoveSpotToSuperSpot(int operation, SuperSpot* target, SuperSpot* source, Gel* gel,
                                     SuperSpot** created)
{
    if (created != nullptr)
        *created = nullptr;
    if (target == nullptr || gel == nullptr)
        return false;
    Spot* old = target->GetSpotOnGel(gel);
    Spot* moving = source != nullptr ? source->GetSpotOnGel(gel) : nullptr;
    if (moving != nullptr) {
        if (old != nullptr)
            old->SetSelected(false);
        moving->SetSelected(true);
    }

    // The pair matches of the gel lose the vectors of both spots; the moved
    // spot gets hand vectors to the target's spots on the other gels.
    DatabaseManager* db = OpenDatabase();
    for (Gel* other : std::vector<Gel*>(gels_)) {
        if (other == gel)
            continue;
        PairMatch* match = FindMatchOrdered(gel, other);
        if (match == nullptr)
            continue;
        const bool onGel0 = match->Gel0() == gel;
        if (db != nullptr && match->DatabaseId() != 0) {
            MatchRowStore store(*db);
            for (const Spot* spot : {old, moving}) {
                if (spot != nullptr)
                    // A refusal is reported and fails a batch line.
                    static_cast<void>(store.InvalidateVectors(operation, match->DatabaseId(), onGel0 ? spot->id : -1,
                                            onGel0 ? -1 : spot->id));
            }
        }
        if (match->DatabaseId() == 0) {
            MatchVectorArray& vectors = match->Vectors();
            for (int32_t i = vectors.Count() - 1; i >= 0; --i) {
                if (HoldsEither(vectors[i], old, moving))
                    vectors.RemoveAt(i);
            }
        }
        if (Spot* partner = target->GetSpotOnGel(other); moving != nullptr && partner != nullptr) {
            MatchVector hand;
            hand.spot0 = onGel0 ? moving : partner;
            hand.spot1 = onGel0 ? partner : moving;
            hand.kind = MatchVector::kHand;
            if (match->DatabaseId() != 0) {
                if (db != nullptr) {
                    const StoredVector row{hand.spot0->id, hand.spot1->id, MatchVector::kHand};
                    // A refusal is reported and fails a batch line.
                    static_cast<void>(
                        MatchRowStore(*db).InsertVectors(operation, match->DatabaseId(), std::span(&row, 1)));
                }
            } else {
                match->Vectors().Append(hand);
            }
        }
        match->Reload(operation);
    }

    if (old == moving)
        return moving != nullptr;

    const bool stored = GetPairMatch() == nullptr;
    if (old != nullptr) {
        SuperSpot* alone = AddSuperSpot(std::make_unique<SuperSpot>(this));
        alone->AddSpot(gel, old);
        if (stored) {
            old->SetSuperSpot(alone);
            // A refusal is reported and fails a batch line.
            static_cast<void>(StoreAsNew(operation, *alone));
        }
        if (created != nullptr)
            *created = alone;
    }
    target->RemoveGel(gel);
    if (moving != nullptr) {
        target->AddSpot(gel, moving);
        // The experiment's spots point at its superspots, a window's do not.
        if (stored)
            moving->SetSuperSpot(target);
    }
    if (source != nullptr) {
        source->RemoveGel(gel);
        source->RemoveEstimatedPositions();
        if (stored)
            // A refusal is reported and fails a batch line.
            static_cast<void>(StoreAsNew(operation, *source));
    }
    if (!stored)
        return true;
    return StoreAsNew(operation, *target);
}

void MultiMatch::CreateSpotsFromSuperSpots(int operation, const std::vector<Gel*>& gels, Gel* target)
{
    if (target == nullptr || experiment_ == nullptr)
        return;
    EnsureLoaded();
    Gel* reference = nullptr;
    for (Gel* gel : gels) {
        if (gel != nullptr && !gel->IsAverageGel()) {
            reference = gel;
            break;
        }
    }
    std::vector<Gel*> counted;
    AddGelsToList(counted, gels, false, false);
    SortByPuzzleFraction(counted);
    const int minimumShare = LoadedSettings()->Live().AverageSpotPercentage;

    SpotList& spots = target->Spots();
    std::vector<std::unique_ptr<DetailedSpot>> copies;
    for (const auto& superSpot : superSpots_) {
        Spot estimated;
        if (!superSpot->EstimateSpot(estimated, counted, reference, minimumShare, true))
            continue;
        estimated.SetSuperSpot(superSpot.get());
        estimated.id = spots.GetCount() + 1;
        // Nothing refers to the new spots yet, so the array need not be
        // followed while it grows.
        Spot* appended = spots.AppendSpot(estimated, true);
        auto copy = std::make_unique<DetailedSpot>(target);
        copy->AssignFromSpot(*appended);
        copies.push_back(std::move(copy));
    }
    for (Spot& spot : spots.Spots()) {
        if (SuperSpot* superSpot = spot.GetSuperSpot(); superSpot != nullptr && owned_.contains(superSpot))
            superSpot->AddSpot(target, &spot);
    }
    if (DatabaseManager* db = StoringDatabase(experiment_, operation)) {
        std::vector<DetailedSpot*> list;
        for (const auto& copy : copies)
            list.push_back(copy.get());
        // A refusal was reported; the superspot holds the spots in memory
        // until the experiment is read again.
        (void)SpotRowStore(*db).StoreSpots(operation, *target, list, false);
    }
    for (Gel* gel : gels) {
        if (gel != reference) {
            if (PairMatch* match = FindMatchOrdered(gel, reference))
                match->Unload();
        }
    }
}
