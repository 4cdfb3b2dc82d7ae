/*
 * Turns the answers of IsMember into marks on spots and into new set members. Marking starts with
 * a reset, because the later steps only add to shown, setMarks and the selection; then the active
 * superspots are walked and the spots that qualify for a set are marked. The other jobs collect
 * spots and superspot ids and hand the spots to SetMembers with a parallel list of removed flags.
 * Inactive superspots and inactive spots are passed over throughout.
 */
#include "model/results/AnalysisSetList.h"

#include "core/analysisset/AnalysisSet.h"
#include "core/analysisset/AnalysisSets.h"
#include "core/spot/Spot.h"
#include "core/multimatch/SuperSpot.h"

#include <cstdio>

namespace {

// Calls `visit` with every active spot of the superspot, on any gel.
template <typename Visit>
void ForEachActiveSpot(const SuperSpot& superSpot, Visit&& visit)
{
    for (const SuperSpotEntry& entry : superSpot.Entries()) {
        // Zero and packed positions are no pointers, so they must be sorted out before the cast
        // below.
        if (entry.value == 0 || SuperSpot::IsPackedPosition(entry.value))
            continue;
        auto* spot = reinterpret_cast<Spot*>(entry.value);
        if (spot->active)
            visit(*spot);
    }
}

// The active spots of the superspot on the compared gels.
std::vector<Spot*> ActiveComparedSpots(const ComparedSuperSpot& superSpot)
{
    std::vector<Spot*> spots;
    for (int k = 0; k < superSpot.GetGelCount(); ++k) {
        Spot* spot = superSpot.SpotOnGel(k);
        if (spot != nullptr && spot->active)
            spots.push_back(spot);
    }
    return spots;
}

}  // namespace

template <typename Visit>
void AnalysisSetList::ForEachActiveSuperSpot(Visit&& visit)
{
    const int count = comparison_.GetSuperSpotCount();
    for (int i = 0; i < count; ++i) {
        SuperSpot* superSpot = comparison_.GetSuperSpot(i);
        if (superSpot != nullptr && superSpot->IsActive())
            visit(*superSpot);
    }
}

bool AnalysisSetList::EvaluateForMarks(AnalysisSet& set, const ComparedSuperSpot& superSpot,
                                       std::vector<uint8_t>& perGroup)
{
    // The groups of a disjunct set start at 0 and count only if the evaluation sets them; other
    // sets start at 1. A deciding manual member or a set operation overwrites all entries with one
    // answer.
    const bool perGroupSet = set.HasFlag(AnalysisSet::kDisjunct);
    perGroup.assign(static_cast<std::size_t>(table_->GetGroupCount()), perGroupSet ? 0 : 1);
    return IsMember(&set, superSpot, perGroup);
}

void AnalysisSetList::CollectGroupSpots(const ComparedSuperSpot& superSpot, std::vector<GroupSpot>& spots) const
{
    spots.clear();
    for (int k = 0; k < superSpot.GetGelCount(); ++k) {
        Spot* spot = superSpot.SpotOnGel(k);
        if (spot != nullptr && spot->active)
            spots.push_back({spot, table_->GetGroupOfGel(k)});
    }
}

// Without kDisjunct a set marks all or nothing: a member superspot has its active spots marked on
// any gel, compared or not. A disjunct set ignores member and goes by group: with perGroup {1, 0}
// and spots in groups 0, 1 and -1, only the first spot is marked.
template <typename Mark>
void AnalysisSetList::ForEachQualifyingSpot(AnalysisSet& set, const ComparedSuperSpot& superSpot, bool member,
                                            const std::vector<uint8_t>& perGroup,
                                            const std::vector<GroupSpot>& spots, Mark&& mark)
{
    if (!set.HasFlag(AnalysisSet::kDisjunct)) {
        if (member)
            ForEachActiveSpot(superSpot.Get(), mark);
        return;
    }
    for (const GroupSpot& item : spots) {
        if (item.group >= 0 && static_cast<std::size_t>(item.group) < perGroup.size() &&
            perGroup[static_cast<std::size_t>(item.group)] != 0)
            mark(*item.spot);
    }
}

void AnalysisSetList::ResetSpotMarks(bool mark, bool selected)
{
    ForEachActiveSuperSpot([&](SuperSpot& superSpot) {
        ForEachActiveSpot(superSpot, [&](Spot& spot) {
            spot.shown = mark;
            spot.setMarks.clear();
            spot.SetSelected(selected);
        });
    });
}

void AnalysisSetList::MarkSetMembers(AnalysisSet& set)
{
    ResetSpotMarks(false, false);
    std::vector<uint8_t> perGroup;
    std::vector<GroupSpot> spots;
    ForEachActiveSuperSpot([&](SuperSpot& superSpot) {
        const ComparedSuperSpot compared(superSpot, comparison_);
        const bool member = EvaluateForMarks(set, compared, perGroup);
        CollectGroupSpots(compared, spots);
        ForEachQualifyingSpot(set, compared, member, perGroup, spots, [](Spot& spot) { spot.shown = true; });
    });
}

// With no shown set or no groups, the active spots are all shown and none is selected. Otherwise a
// spot is shown only if a set in the list below claims it; when autoSetsOnly leaves that list
// empty, they all stay hidden.
void AnalysisSetList::UpdateMembership(bool autoSetsOnly)
{
    if (!HasShownSet() || table_->GetGroupCount() == 0) {
        ResetSpotMarks(true, false);
        return;
    }
    ResetSpotMarks(false, false);
    struct ShownSet {
        AnalysisSet* set;
        AnalysisSetDisplayEntry entry;
        uint16_t index;
    };
    std::vector<ShownSet> shown;
    for (int i = 0; i < sets_->GetCount(); ++i) {
        AnalysisSet& set = *sets_->Item(i);
        const AnalysisSetDisplayEntry entry = GetDisplayEntry(set.Id());
        if (entry.shown && (!autoSetsOnly || set.HasFlag(AnalysisSet::kAutoFactorSet)))
            shown.push_back({&set, entry, static_cast<uint16_t>(i)});
    }
    // Superspot by superspot, so that the sets share the group values of
    // one superspot (the bands of the factor sets all ask for the same
    // factors); each spot still receives its colour marks in set order.
    RangeValueMemo memo;
    valueMemo_ = &memo;
    // memo is local while valueMemo_ is a member, so the pointer is cleared on every way out,
    // exceptions included; later range evaluations would otherwise receive a dangling one.
    struct MemoEnd {
        RangeValueMemo*& slot;
        ~MemoEnd() { slot = nullptr; }
    } memoEnd{valueMemo_};
    std::vector<uint8_t> perGroup;
    std::vector<GroupSpot> spots;
    ForEachActiveSuperSpot([&](SuperSpot& superSpot) {
        const ComparedSuperSpot compared(superSpot, comparison_);
        CollectGroupSpots(compared, spots);
        for (const ShownSet& item : shown) {
            const bool member = EvaluateForMarks(*item.set, compared, perGroup);
            // Several sets may claim one spot: if the coloured sets at positions 0 and 2 both do,
            // setMarks becomes {0, 2}. An uncoloured set shows the spot without a mark, and one
            // selecting set is enough to select it.
            ForEachQualifyingSpot(*item.set, compared, member, perGroup, spots, [&](Spot& spot) {
                spot.shown = true;
                if (item.entry.coloured)
                    spot.setMarks.push_back(item.index);
                if (item.entry.selected)
                    spot.SetSelected(true);
            });
        }
    });
    // The selection changed behind the comparison's cached count.
    ++SelectionChangeCounter();
}

void AnalysisSetList::ChangeSetMembers(AnalysisSet& set, bool add, bool selectedOnly,
                                       std::vector<int32_t>& superSpotIds)
{
    // EvaluateOwnRules looks up members only under this flag; without it the change below would
    // not affect membership.
    set.SetFlags(set.Flags() | AnalysisSet::kManualMembers);
    superSpotIds.clear();
    std::vector<Spot*> spots;
    ForEachActiveSuperSpot([&](SuperSpot& superSpot) {
        const ComparedSuperSpot compared(superSpot, comparison_);
        if (selectedOnly ? !compared.AreAllSpotsSelected() : !compared.HasActiveSpot())
            return;
        // A superspot with three active spots on the compared gels adds one id here but three
        // spots.
        superSpotIds.push_back(superSpot.DatabaseId());
        for (Spot* spot : ActiveComparedSpots(compared))
            spots.push_back(spot);
    });
    const std::vector<uint8_t> removed(spots.size(), add ? 0 : 1);
    set.SetMembers(spots, removed, false);
}

// Only the overall answer for a superspot is carried over; the per-group answers are computed but
// not used. The caller owns the result, and superSpotIds and excluded tell which superspots were
// listed and on which side.
std::unique_ptr<AnalysisSet> AnalysisSetList::PublishToVirtualExperiments(AnalysisSet& source,
                                                                          std::vector<int32_t>& superSpotIds,
                                                                          bool& excluded)
{
    auto published = std::make_unique<AnalysisSet>(NextSetId(), sets_);
    published->SetFlags(kPublishedFlags);
    char description[512];
    std::snprintf(description, sizeof description, "Published to virtual experiments from analysis set '%s'.",
                  source.Name().c_str());
    published->SetProperties("Exp_" + source.Name(), description, source.Colour(), false,
                             AnalysisSet::kNameBit | AnalysisSet::kDescriptionBit | AnalysisSet::kColourBit);

    // active and members run in parallel. Evaluation is finished before anything is listed,
    // because the choice of side needs the final count of non-members.
    std::vector<SuperSpot*> active;
    std::vector<bool> members;
    std::vector<uint8_t> perGroup;
    int nonMembers = 0;
    ForEachActiveSuperSpot([&](SuperSpot& superSpot) {
        perGroup.assign(static_cast<std::size_t>(table_->GetGroupCount()), 1);
        const bool member = IsMember(&source, ComparedSuperSpot(superSpot, comparison_), perGroup);
        active.push_back(&superSpot);
        members.push_back(member);
        nonMembers += member ? 0 : 1;
    });
    // Whichever side is smaller is listed: the non-members (marked removed)
    // of a set that holds most superspots, else the members.
    excluded = nonMembers < comparison_.GetSuperSpotCount() / 2;
    // The flag makes EvaluateOwnRules start from no member, so the listed spots are additions;
    // without it the start is member and the listed spots are taken out. Of 100 active superspots
    // with 20 non-members, 20 < 50 lists those 20 as removed; with 50 non-members the members are
    // listed.
    if (!excluded)
        published->SetFlags(published->Flags() | kEmptySet);

    superSpotIds.clear();
    std::vector<Spot*> spots;
    for (std::size_t i = 0; i < active.size(); ++i) {
        if (members[i] == excluded)
            continue;
        superSpotIds.push_back(active[i]->DatabaseId());
        // Unlike ChangeSetMembers, this also takes spots on gels outside the comparison.
        ForEachActiveSpot(*active[i], [&](Spot& spot) { spots.push_back(&spot); });
    }
    const std::vector<uint8_t> removed(spots.size(), excluded ? 1 : 0);
    published->SetMembers(spots, removed, true);
    return published;
}
