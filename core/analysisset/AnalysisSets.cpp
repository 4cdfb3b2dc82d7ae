/*
 * Holds an experiment's analysis sets, filling the list from the database through a temporary row
 * store and the owner's database manager. Loading creates a set per stored id, reads its
 * attributes, adopts it and finally sorts the automatic factor sets to the end. Sets that join
 * later get their back pointer to this list before they enter it. The id counter is shared by
 * insertion and outside callers, and unloading resets it together with the sets.
 */
#include "core/analysisset/AnalysisSets.h"

#include "core/analysisset/AnalysisSetOwner.h"
#include "core/analysisset/AnalysisSetRowStore.h"
#include "core/database/DatabaseManager.h"
#include "core/base/HeapSort.h"

#include <algorithm>
#include <utility>
#include <vector>

AnalysisSets::AnalysisSets(AnalysisSetOwner* owner) : LazyList<AnalysisSet>(true), owner_(owner) {}

Experiment* AnalysisSets::GetExperiment() const
{
    return owner_ != nullptr ? owner_->AsExperiment() : nullptr;
}

AnalysisSets::~AnalysisSets() = default;

AnalysisSetHub* AnalysisSets::AttachHub(AnalysisSetHub* hub)
{
    return std::exchange(hub_, hub);
}

AnalysisSet* AnalysisSets::FindSet(int32_t id)
{
    for (int i = 0; i < GetCount(); ++i) {
        if (Item(i)->Id() == id)
            return Item(i);
    }
    return nullptr;
}

// Zero means the counter is not seeded yet. With ids 3 and 7 the first call returns 8 and the next
// 9, even if set 8 has been removed meanwhile; an empty list starts at 1.
int32_t AnalysisSets::NextSetId()
{
    if (nextSetId_ == 0) {
        for (int i = 0; i < GetCount(); ++i)
            nextSetId_ = std::max(nextSetId_, Item(i)->Id());
    }
    return ++nextSetId_;
}

void AnalysisSets::MakeUniqueSetName(int32_t id, std::string& name)
{
    // A longer name may match a set already passed, so each change forces another full pass. With
    // other sets "A_1" and "A" in that order, "A" becomes "A_1" in the first pass and "A_1_1" in
    // the second; the third changes nothing and ends the loop.
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < GetCount(); ++i) {
            const AnalysisSet* set = Item(i);
            if (set->Id() != id && set->Name() == name) {
                name += "_1";
                changed = true;
            }
        }
    }
}

AnalysisSet* AnalysisSets::AppendSet(std::unique_ptr<AnalysisSet> set)
{
    set->SetList(this);
    return Adopt(std::move(set));
}

AnalysisSet* AnalysisSets::InsertFirst(std::unique_ptr<AnalysisSet> set)
{
    // A set made for another experiment's list may bring an id that is in
    // use here; two sets under one id would share their stored values.
    if (set->Id() == 0 || FindSet(set->Id()) != nullptr)
        set->SetId(NextSetId());
    set->SetList(this);
    AnalysisSet* raw = set.release();
    InsertAt(0, raw);
    return raw;
}

bool AnalysisSets::RemoveSet(AnalysisSet* set)
{
    return set != nullptr && Remove(set, true) >= 0;
}

void AnalysisSets::SortAutoFactorSets()
{
    std::vector<AnalysisSet*> ordinary;
    std::vector<AnalysisSet*> automatic;
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        AnalysisSet* set = Item(i);
        (set->HasFlag(AnalysisSet::kAutoFactorSet) ? automatic : ordinary).push_back(set);
    }
    // Only the automatic sets are sorted; the ordinary ones keep their relative order from the
    // scan above.
    HeapSortWithCompare(automatic.data(), static_cast<int32_t>(automatic.size()),
                        [](const AnalysisSet* a, const AnalysisSet* b) {
                            return a->GetLowerFactorLimit() < b->GetLowerFactorLimit();
                        });
    // The list keeps owning every set: only the order of its slots changes.
    for (int i = count - 1; i >= 0; --i)
        RemoveAt(i, false);
    for (AnalysisSet* set : ordinary)
        Append(set);
    for (AnalysisSet* set : automatic)
        Append(set);
}

bool AnalysisSets::DoLoad()
{
    if (owner_ == nullptr)
        return false;
    DatabaseManager* db = owner_->GetDatabase();
    if (db == nullptr || !db->IsOpen())
        return false;
    std::vector<int32_t> ids;
    AnalysisSetRowStore(*db).ListAnalysisSetIds(owner_->DatabaseId(), ids);
    for (const int32_t id : ids) {
        // The constructor already receives this list, so no SetList call is needed here.
        auto set = std::make_unique<AnalysisSet>(id, this);
        // A set whose attributes cannot be read keeps its defaults; a refusal is reported and fails a batch line.
        static_cast<void>(set->ReadAttributes());
        Adopt(std::move(set));
    }
    SortAutoFactorSets();
    return true;
}

void AnalysisSets::DoUnload()
{
    Clear();
    // Zero makes the next NextSetId seed itself again from the sets then in the list.
    nextSetId_ = 0;
}

std::string AnalysisSets::GetLoadingText() const
{
    return "Loading analysis sets...";
}
