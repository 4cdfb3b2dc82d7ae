// The journaled edits of spots: intensity clipping, manual activation,
// drawing, reshaping, splitting, merging and picking.

#include "core/operation/OperationManager.h"

#include "core/database/DatabaseManager.h"
#include "core/spot/DetailedSpot.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/gel/GelLists.h"
#include "core/match/MatchMatrix.h"
#include "core/spot/Spot.h"
#include "core/spot/SpotRowStore.h"

#include <algorithm>
#include <set>

namespace {

// The first spot's gel, or null when there is none.
Gel* FirstGel(std::span<DetailedSpot* const> spots)
{
    for (DetailedSpot* spot : spots) {
        if (spot != nullptr && spot->gel != nullptr)
            return spot->gel;
    }
    return nullptr;
}

// The open database of the gel's experiment, or null.
DatabaseManager* DatabaseOf(const Gel& gel)
{
    return gel.GetExperiment() != nullptr ? gel.GetExperiment()->GetOpenDatabase() : nullptr;
}

void InvalidateMatches(int operation, Gel& gel, bool keepMfa)
{
    if (Experiment* experiment = gel.GetExperiment())
        experiment->GetMatchMatrix().InvalidateMatchesOfGel(operation, &gel, keepMfa);
}

// A new version of each spot on its own gel. Each spot is its own row: a
// refused one (reported) leaves the others stored, and the edit stays one
// operation that the history shows.
void UpdateEach(int operation, std::span<DetailedSpot* const> spots)
{
    for (DetailedSpot* spot : spots) {
        if (spot == nullptr || spot->gel == nullptr)
            continue;
        if (DatabaseManager* db = DatabaseOf(*spot->gel))
            (void)SpotRowStore(*db).UpdateSpots(operation, *spot->gel, {&spot, 1});  // see above
    }
}

// The gels an activation reaches: a gel outside an MFA set stands for
// itself, the first gel of a set for every gel of that set.
std::vector<Gel*> ActivationGels(Experiment& experiment, const std::vector<Gel*>& gels)
{
    std::vector<Gel*> reached;
    std::set<int> sets;
    for (Gel* gel : gels) {
        const int index = gel->GetMfaIndex();
        if (index < 1) {
            reached.push_back(gel);
            continue;
        }
        if (!sets.insert(index).second)
            continue;
        for (Gel* member : CollectExperimentGels(experiment)) {
            if (member->GetMfaIndex() == index)
                reached.push_back(member);
        }
    }
    return reached;
}

// Whether the manual activation would change any selected spot's flags.
bool ActivationChangesAnything(const std::vector<Gel*>& gels, bool activate)
{
    for (Gel* gel : gels) {
        for (int i = 0; i < gel->Spots().GetCount(); ++i) {
            const Spot& spot = gel->Spots()[i];
            if (!spot.selected)
                continue;
            Spot probe;
            probe.flags = spot.flags;
            probe.SetManualActive(activate);
            if (probe.flags != spot.flags)
                return true;
        }
    }
    return false;
}

void RunStep(const OperationManager::SpotEditStep& step, int operation)
{
    if (step)
        step(operation);
}

}  // namespace

bool OperationManager::SetIntensityClip(Experiment& experiment, const std::vector<Gel*>& gels, float minimum,
                                        float maximum)
{
    return ForEachGel(experiment, OperationCode::SET_INTN_CLIP, gels, [&](int operation, Gel& gel) {
        gel.Info().SetIntensityClip(operation, minimum, maximum);
        // Clipping changes which spots take part, also within an MFA set.
        InvalidateMatches(operation, gel, false);
    });
}

bool OperationManager::ActivateSpots(Experiment& experiment, const std::vector<Gel*>& gels, bool activate)
{
    const std::vector<Gel*> reached = ActivationGels(experiment, gels);
    if (!ActivationChangesAnything(reached, activate))
        return true;
    const int code = activate ? OperationCode::ACTIVATE_SPOTS : OperationCode::DEACTIVATE_SPOTS;
    return RunOperation(experiment, code, [&](int operation) {
        DatabaseManager* db = experiment.GetOpenDatabase();
        bool anyChanged = false;
        for (Gel* gel : reached) {
            std::vector<Spot*> changed;
            gel->Spots().SetManualActiveForSelected(activate, changed);
            if (changed.empty())
                continue;
            anyChanged = true;
            InvalidateMatches(operation, *gel, true);
            if (db != nullptr && !SpotRowStore(*db).StoreSpotFlags(operation, *gel, changed))
                return false;  // reported; what was sent is rolled back
        }
        return !anyChanged || db == nullptr || db->Commit();
    });
}

int OperationManager::DrawSpot(std::span<DetailedSpot* const> spots, const SpotEditStep& whenStored)
{
    Gel* gel = FirstGel(spots);
    if (gel == nullptr || gel->GetExperiment() == nullptr)
        return -1;
    return RunOperationForId(*gel->GetExperiment(), OperationCode::DRAW_SPOT, [&](int operation) {
        for (DetailedSpot* spot : spots) {
            if (spot == nullptr || spot->gel == nullptr)
                continue;
            // One row per spot: a refused one (reported) ends the work, and
            // the operation is taken back whole.
            if (DatabaseManager* db = DatabaseOf(*spot->gel))
                if (!SpotRowStore(*db).StoreSpots(operation, *spot->gel, {&spot, 1}, false))
                    return false;
        }
        RunStep(whenStored, operation);
        return true;
    });
}

bool OperationManager::ChangeSpotOutline(Gel& gel, DetailedSpot& spot, bool stretch, bool move,
                                         const SpotEditStep& whenStored)
{
    Experiment* experiment = gel.GetExperiment();
    if (experiment == nullptr)
        return false;
    const int code = move ? OperationCode::MOVE_SPOT
                          : (stretch ? OperationCode::STRETCH_SPOT : OperationCode::SHRINK_SPOT);
    return RunOperation(*experiment, code, [&](int operation) {
        bool stored = true;
        if (DatabaseManager* db = DatabaseOf(gel)) {
            DetailedSpot* one = &spot;
            stored = SpotRowStore(*db).UpdateSpots(operation, gel, {&one, 1});
        }
        InvalidateMatches(operation, gel, true);
        RunStep(whenStored, operation);
        return stored;
    });
}

int OperationManager::SplitSpot(std::span<DetailedSpot* const> changed,
                                const std::vector<std::vector<DetailedSpot*>>& pieces, const SpotEditStep& whenStored)
{
    Gel* gel = FirstGel(changed);
    if (gel == nullptr || gel->GetExperiment() == nullptr)
        return -1;
    return RunOperationForId(*gel->GetExperiment(), OperationCode::SPLIT_SPOT, [&](int operation) {
        UpdateEach(operation, changed);
        for (const std::vector<DetailedSpot*>& piece : pieces) {
            Gel* pieceGel = FirstGel(piece);
            if (pieceGel == nullptr)
                continue;
            // As UpdateEach: a refused piece (reported) leaves the others.
            if (DatabaseManager* db = DatabaseOf(*pieceGel))
                (void)SpotRowStore(*db).StoreSpots(operation, *pieceGel, piece, false);
        }
        RunStep(whenStored, operation);
        return true;
    });
}

int OperationManager::MergeSpots(Experiment& experiment, std::span<Spot* const> first, std::span<Spot* const> second,
                                 const SpotEditStep& whenStored)
{
    const auto none = [](Spot* spot) { return spot == nullptr || spot->gel == nullptr; };
    if (std::all_of(first.begin(), first.end(), none) && std::all_of(second.begin(), second.end(), none))
        return -1;
    return RunOperationForId(experiment, OperationCode::MERGE_SPOTS, [&](int operation) {
        const auto store = [&](Spot* spot, bool invalidate) {
            if (none(spot))
                return;
            // The stored row carries the spot's data record, which only the
            // working form of a spot writes.
            DetailedSpot detailed;
            detailed.AssignFromSpot(*spot);
            DetailedSpot* one = &detailed;
            // As UpdateEach: a refused spot (reported) leaves the others.
            if (DatabaseManager* db = experiment.GetOpenDatabase())
                (void)SpotRowStore(*db).UpdateSpots(operation, *spot->gel, {&one, 1});
            if (invalidate)
                InvalidateMatches(operation, *spot->gel, true);
        };
        for (Spot* spot : second)
            store(spot, false);
        for (Spot* spot : first)
            store(spot, true);
        RunStep(whenStored, operation);
        return true;
    });
}

bool OperationManager::PickSpots(DetailedSpot& spot)
{
    if (spot.gel == nullptr || spot.gel->GetExperiment() == nullptr)
        return false;
    return RunOperation(*spot.gel->GetExperiment(), OperationCode::PICK_SPOTS, [&](int operation) {
        DetailedSpot* one = &spot;
        UpdateEach(operation, {&one, 1});
        return true;
    });
}
