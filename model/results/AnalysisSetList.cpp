/*
 * Ties one gel comparison to its superspot table, its analysis sets and the range parameters, and
 * answers lookups on them. The constructor picks the experiment's sets or a private list, attaches
 * itself as their hub and fills the table; the destructor undoes those registrations where they
 * are still its own. Set calls go through one pointer whichever list was picked, group calls go
 * through the table, and display state is kept here by set id. The active list and the parameter
 * lookup's last hit are shared by all instances.
 */
#include "model/results/AnalysisSetList.h"

#include "core/analysisset/AnalysisSet.h"
#include "core/analysisset/AnalysisSets.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/GelGroup.h"
#include "core/helpers/RangeText.h"
#include "model/results/CellColour.h"
#include "model/results/ColumnCatalogue.h"
#include "model/results/GroupStatistics.h"

#include <algorithm>
#include <cstdio>

namespace {

// Does not own the list. The destructor clears it so that Active() cannot hand out a destroyed
// list.
AnalysisSetList* activeList = nullptr;

}  // namespace

AnalysisSetList::AnalysisSetList(GelComparison& comparison)
    : comparison_(comparison), table_(std::make_unique<SuperSpotGridTable>(&comparison))
{
    Experiment* experiment = comparison.GetExperiment();
    if (experiment != nullptr) {
        sets_ = &experiment->GetAnalysisSets();
    } else {
        ownSets_ = std::make_unique<AnalysisSets>(nullptr);
        sets_ = ownSets_.get();
    }
    // The hub that was attached before is kept so that the destructor can put it back.
    previousHub_ = sets_->AttachHub(this);
    activeList = this;
    RegisterColumnCatalogue(*table_);
    table_->Rebuild(false);
    table_->UpdateColumnCount();
    // Until this assignment the parameter vector is empty, so a lookup made while the table is
    // being rebuilt finds nothing and returns -1.
    rangeParameters_ = MakeRangeParameters();
}

AnalysisSetList::~AnalysisSetList()
{
    // Only our own registration is undone: another list may have taken the
    // comparison's groups or the label texts since.
    if (comparison_.GetAnalysisGroups() == this)
        comparison_.SetAnalysisGroups(nullptr);
    if (activeList == this)
        activeList = nullptr;
    // sets_ is still valid here: ownSets_ is destroyed only after this body, and an experiment's
    // sets must outlive the list.
    if (sets_->Hub() == this)
        sets_->AttachHub(previousHub_);
}

void AnalysisSetList::SetActive(AnalysisSetList* list) { activeList = list; }

AnalysisSetList* AnalysisSetList::Active()
{
    return activeList;
}

// ---- Range parameters -----------------------------------------------------------

RangeParameter* AnalysisSetList::GetRangeParameter(int id) const
{
    RangeParameter* parameter = nullptr;
    FindRangeParameter(id, &parameter);
    return parameter;
}

int AnalysisSetList::FindRangeParameter(int id, RangeParameter** parameter) const
{
    // Conditions look the same few parameters up for every superspot; every
    // list registers them in one order, so the last index serves any list.
    static int lastId = -1;
    static int lastIndex = -1;
    int index = -1;
    // The remembered index is checked against this list's size and id before use. If id 7 was last
    // found at index 2, the shortcut holds only while index 2 here also has id 7; otherwise the
    // scan runs.
    if (id == lastId && lastIndex >= 0 && static_cast<std::size_t>(lastIndex) < rangeParameters_.size() &&
        rangeParameters_[static_cast<std::size_t>(lastIndex)]->id == id) {
        index = lastIndex;
    } else {
        for (std::size_t i = 0; i < rangeParameters_.size(); ++i) {
            if (rangeParameters_[i]->id == id) {
                index = static_cast<int>(i);
                break;
            }
        }
        // A failed search leaves the remembered pair alone, so an unknown id is scanned for again
        // each time.
        if (index >= 0) {
            lastId = id;
            lastIndex = index;
        }
    }
    if (parameter != nullptr)
        *parameter = index >= 0 ? rangeParameters_[static_cast<std::size_t>(index)].get() : nullptr;
    return index;
}

std::optional<float> AnalysisSetList::RangeFactor(int32_t columnId) const
{
    const RangeParameter* parameter = GetRangeParameter(columnId);
    if (parameter == nullptr)
        return std::nullopt;
    return parameter->displayFactor;
}

// ---- Sets -------------------------------------------------------------------------

int AnalysisSetList::SetCount()
{
    return sets_->GetCount();
}

AnalysisSet* AnalysisSetList::SetAt(int index)
{
    return index >= 0 && index < sets_->GetCount() ? sets_->Item(index) : nullptr;
}

AnalysisSet* AnalysisSetList::FindSet(int32_t id)
{
    return sets_->FindSet(id);
}

int32_t AnalysisSetList::NextSetId()
{
    return sets_->NextSetId();
}

void AnalysisSetList::MakeUniqueSetName(int32_t id, std::string& name)
{
    sets_->MakeUniqueSetName(id, name);
}

void AnalysisSetList::SetDefaultName(AnalysisSet& set)
{
    // Starting at -1 gives the first set number 0. Gaps are not filled: with (2) and (5) among the
    // other sets, the new name gets (6). The set itself is skipped, so its present name does not
    // raise the number.
    int largest = -1;
    for (int i = 0; i < sets_->GetCount(); ++i) {
        const AnalysisSet* other = sets_->Item(i);
        if (other != &set)
            largest = std::max(largest, ParseIntBetween(other->Name(), '(', ')'));
    }
    // The longest result needs 31 bytes: 18 for the text up to the parenthesis, 11 for a 32-bit
    // int, the closing parenthesis and the terminator.
    char name[64];
    std::snprintf(name, sizeof name, "New Analysis Set (%i)", largest + 1);
    set.SetProperties(name, {}, set.Colour(), false, AnalysisSet::kNameBit);
}

bool AnalysisSetList::RemoveSet(AnalysisSet* set)
{
    return sets_->RemoveSet(set);
}

// ---- Display entries ------------------------------------------------------------------

AnalysisSetDisplayEntry& AnalysisSetList::GetDisplayEntry(int32_t setId)
{
    // An id seen for the first time gets a default entry, so even a query such as HasShownSet can
    // add to the map. References stay valid when other entries are added.
    return displayEntries_[setId];
}

bool AnalysisSetList::HasShownSet()
{
    for (int i = 0; i < sets_->GetCount(); ++i) {
        if (GetDisplayEntry(sets_->Item(i)->Id()).shown)
            return true;
    }
    return false;
}

bool AnalysisSetList::HasShownColouredSet()
{
    for (int i = 0; i < sets_->GetCount(); ++i) {
        const AnalysisSetDisplayEntry& entry = GetDisplayEntry(sets_->Item(i)->Id());
        if (entry.shown && entry.coloured)
            return true;
    }
    return false;
}

// ---- Groups -------------------------------------------------------------------------------

std::string AnalysisSetList::GetGroupName(int group)
{
    GelGroup* gelGroup = table_->GetGroup(group);
    if (gelGroup == nullptr)
        return {};
    gelGroup->EnsureLoaded();
    return gelGroup->Name();
}

RgbColour AnalysisSetList::GetGroupColour(int group) const
{
    // The leading :: is needed because the member of the same name hides the free function, which
    // also receives a null group.
    return ::GetGroupColour(table_->GetGroup(group));
}

int AnalysisSetList::GetGroupIndex(const GelGroup* group) const
{
    // Without this test, a null argument would match the first index for which the table returns
    // null.
    if (group == nullptr)
        return -1;
    for (int g = 0; g < table_->GetGroupCount(); ++g) {
        if (table_->GetGroup(g) == group)
            return g;
    }
    return -1;
}

void AnalysisSetList::SetComparedGroups(int first, int second)
{
    // Both indices are stored before registering, so whoever reads them through the interface from
    // then on gets the new pair.
    firstComparedGroup_ = first;
    secondComparedGroup_ = second;
    comparison_.SetAnalysisGroups(this);
}

std::vector<Spot*> AnalysisSetList::GroupSpots(SuperSpot& superSpot, int group)
{
    return table_->GetGroupSpots(superSpot, group);
}

float AnalysisSetList::GroupAverageIntensity(const std::vector<Spot*>& spots)
{
    // The namespace is required: unqualified, the name would mean this member and the call would
    // recurse without end.
    return results::GroupAverageIntensity(spots);
}

// ---- Selection ----------------------------------------------------------

void AnalysisSetList::ClearSpotSelection()
{
    table_->ClearSpotSelection();
}
