#include "core/experiment/Experiment.h"

#include "core/experiment/Core.h"
#include "core/experiment/ExperimentView.h"
#include "core/experiment/Folders.h"
#include "core/database/DatabaseManager.h"
#include "core/gel/Gel.h"
#include "core/gel/GelImageStore.h"
#include "core/experiment/GelGroup.h"
#include "core/experiment/GroupRows.h"
#include "core/gel/ModelOperations.h"
#include "core/journal/OperationCodes.h"
#include "core/journal/OperationScope.h"
#include "core/match/PairMatch.h"
#include "core/base/ProgressScope.h"
#include "core/spot/SpotArrayListener.h"
#include "core/spot/SpotList.h"
#include "core/base/StoredOrder.h"

#include <algorithm>
#include <span>

namespace {

// The default colour and name of an MFA group of the given role: 0 the
// internal standard (IPS), 1 and 2 the two samples.
struct MfaLook {
    RgbColour colour;
    const char* suffix;
};

MfaLook MfaLookOf(int role)
{
    switch (role) {
    case 1: return {{0, 180, 0}, "A"};
    case 2: return {{2, 1, 126}, "B"};
    default: return {{160, 0, 0}, "IPS"};
    }
}

}  // namespace

Experiment::Experiment(Core* core)
    : ObjectArrayList<GelGroup>(true), core_(core), settings_(this), attributes_(*this), infoLoader_(*this)
{
    // Gels, matches and multi-matches reach their experiment through these
    // conversions.
    static const bool contextsInstalled = [] {
        InstallGelContextOf([](Experiment* experiment) -> GelContext* { return experiment; });
        InstallMatchContextOf([](Experiment* experiment) -> MatchContext* { return experiment; });
        InstallMultiMatchContextOf([](Experiment* experiment) -> MultiMatchContext* { return experiment; });
        return true;
    }();
    (void)contextsInstalled;
}

Experiment::~Experiment()
{
    // Groups go first: they may still look at the experiment's members.
    destroying_ = true;
    DeleteAll();
    // The lock goes with the experiment even while the history view is on:
    // that view reads old rows and needs no lock, and a lock kept until the
    // program ends shuts every other client out.
    DatabaseManager* db = GetOpenDatabase();
    if (db != nullptr && databaseId_ != 0 && !readOnly_)
        db->UnlockExperiment(databaseId_);
}

DatabaseManager* Experiment::GetDatabase() const
{
    return core_ != nullptr ? core_->Database() : nullptr;
}

DatabaseManager* Experiment::GetOpenDatabase() const
{
    DatabaseManager* db = GetDatabase();
    return db != nullptr && db->IsOpen() ? db : nullptr;
}

CoreServices* Experiment::OwnerServices() const
{
    return core_;
}

bool Experiment::IsReadOnly() const
{
    if (readOnly_)
        return true;
    const DatabaseManager* db = GetDatabase();
    return db != nullptr && db->HistoryOperation() != 0;
}

bool Experiment::IsOperationAllowed(int code) const
{
    if (IsReadOnly())
        return false;
    if (allOperationsAllowed_)
        return true;
    if (workflow_.StepCount() == 0)
        return IsOperationCodeAllowedInStep(code, 0, !builtFromOthers_);
    return IsOperationCodeAllowedInStep(code, workflow_.GetCurrentStep().id, !builtFromOthers_);
}

// ---- Loading --------------------------------------------------------------

void Experiment::OnAccess()
{
    if (!destroying_)
        EnsureLoaded();
}

bool Experiment::DoLoad()
{
    DatabaseManager* db = GetOpenDatabase();
    if (db == nullptr)
        return false;
    ReadStoredName();
    std::vector<int> ids, sourceExperiments, sourceGroups;
    GroupRowStore(*db).LoadGroups(databaseId_, ids, &sourceExperiments, &sourceGroups, false);

    ReorderToStored(
        *this, ids, [](const GelGroup& group) { return group.Id(); },
        [&](std::size_t i) { AddGroup(ids[i], sourceExperiments[i], sourceGroups[i], -1); }, [](GelGroup&) {});
    // A group reads its stored name, colour and annotation in its own load,
    // and lists show the name before anything touches the group's gels: left
    // to the first such touch, a new program showed the default "Group n".
    for (int i = 0; i < GetCount(); ++i)
        Item(i)->EnsureLoaded();
    attributes_.Load();
    // The pair-match normalization factors belong to the stored state as
    // much as the spots do: the session applies them from the moment the
    // normalization ran, so an opened experiment must apply them too. They
    // name their gels by group and gel id, so the groups' gels come first.
    infoLoader_.EnsureLoaded();
    return true;
}

void Experiment::ReadStoredName()
{
    DatabaseManager* db = GetOpenDatabase();
    if (db == nullptr || databaseId_ <= 0)
        return;
    // The name belongs to the stored state like everything else: an undo, or
    // an earlier state shown, may bring an old one back. A name that is not
    // stored (yet, while the experiment is created; or any more, in a state
    // before it existed) keeps the one set.
    std::string stored = FolderStore(*db).GetExperimentName(databaseId_);
    if (!stored.empty())
        name_ = std::move(stored);
}

void Experiment::FollowStoredName()
{
    ReadStoredName();
    if (view_ != nullptr)
        view_->ShowName();
}

void Experiment::DoUnload()
{
    // The sets' members are keyed by gel objects, which a reload may
    // replace.
    analysisSets_.Unload();
    gelsBySource_.Clear();
    gelsByGroup_.Clear();
    attributes_.Reset();
    // The gels' normalization factors are read again with the experiment
    // (after an undo the stored ones may be others).
    infoLoader_.Unload();
    // The superspots read what is stored again on next use.
    multiMatch_.Unload();
}

std::string Experiment::GetLoadingText() const
{
    return "Loading experiment '" + name_ + "'...";
}

// ---- Groups ---------------------------------------------------------------

GelGroup* Experiment::AddGroup(int groupId, int sourceExperimentId, int sourceGroupId, int mfaRole)
{
    AddSourceExperiment(sourceExperimentId != 0 ? sourceExperimentId : databaseId_);
    auto group = std::make_unique<GelGroup>(this, groupId, sourceExperimentId, sourceGroupId);
    if (groupId != 0) {
        if (mfaRole < 0) {
            group->SetColour(GetDefaultColour(groupId - 1));
            // Without a store the name cannot be refused.
            static_cast<void>(group->SetName("Group " + std::to_string(groupId), false));
        } else {
            const MfaLook look = MfaLookOf(mfaRole);
            const int triplet = (groupId - mfaRole + 1) / 3 + 1;
            group->SetColour(look.colour);
            // Without a store the name cannot be refused.
            static_cast<void>(group->SetName("Group " + std::to_string(triplet) + " " + look.suffix, false));
        }
    }
    return Adopt(std::move(group));
}

int Experiment::AddSourceExperiment(int experimentId)
{
    for (std::size_t i = 0; i < sourceExperimentIds_.size(); ++i)
        if (sourceExperimentIds_[i] == experimentId)
            return static_cast<int>(i);
    sourceExperimentIds_.push_back(experimentId);
    return static_cast<int>(sourceExperimentIds_.size() - 1);
}

GelGroup* Experiment::CreateGroup()
{
    if (!modeloperations::CreateGroup(*this, 0, 0, false))
        return nullptr;
    const int count = GetCount();
    return count > 0 ? Item(count - 1) : nullptr;
}

bool Experiment::EnsureGroupsLoaded()
{
    if (!EnsureLoaded())
        return false;
    for (int i = GetCount() - 1; i >= 0; --i)
        if (!Item(i)->EnsureLoaded())
            return false;
    return true;
}

int Experiment::GetGroupIndex(const GelGroup* group)
{
    const int count = GetCount();
    for (int i = 0; i < count; ++i)
        if (Item(i) == group)
            return i;
    return -1;
}

GelGroup* Experiment::FindGroupBySource(int sourceExperimentId, int sourceGroupId)
{
    for (int i = GetCount() - 1; i >= 0; --i) {
        GelGroup* group = Item(i);
        if (group->SourceExperimentId() == sourceExperimentId && group->SourceGroupId() == sourceGroupId)
            return group;
    }
    return nullptr;
}

int Experiment::GetGelCount()
{
    int total = 0;
    for (int i = GetCount() - 1; i >= 0; --i)
        total += Item(i)->GetGelCount();
    return total;
}

// ---- Gels -----------------------------------------------------------------

Gel* Experiment::FindGelThrough(GelLookupTable& table, int key, int gelId, bool bySource)
{
    if (Gel* gel = table.Find(key, gelId))
        return gel;
    for (int i = GetCount() - 1; i >= 0; --i) {
        GelGroup* group = Item(i);
        if ((bySource ? group->SourceExperimentId() : group->Id()) != key)
            continue;
        if (Gel* gel = group->FindGel(gelId)) {
            table.Insert(key, gelId, gel);
            return gel;
        }
    }
    return nullptr;
}

Gel* Experiment::FindGelBySource(int sourceExperimentId, int gelId)
{
    return FindGelThrough(gelsBySource_, sourceExperimentId, gelId, true);
}

Gel* Experiment::FindGel(int groupId, int gelId)
{
    return FindGelThrough(gelsByGroup_, groupId, gelId, false);
}

void Experiment::ForgetGel(const Gel& gel)
{
    if (gel.DatabaseId() == 0 || gel.Group() == nullptr)
        return;
    gelsBySource_.Remove(gel.Group()->SourceExperimentId(), gel.DatabaseId());
    gelsByGroup_.Remove(gel.Group()->Id(), gel.DatabaseId());
}

void Experiment::DetachGel(Gel& gel, bool keepLists)
{
    // The groups go first when the experiment is destroyed; nothing of what
    // refers to their gels outlives it.
    if (destroying_)
        return;
    multiMatch_.RemoveGel(&gel);
    if (view_ != nullptr)
        view_->OnObjectChanged(&gel, keepLists);
    // An unloaded matrix holds no match of the gel, and loading it for a gel
    // that goes would read what is about to end.
    if (gel.DatabaseId() != 0 && matchMatrix_.IsLoaded())
        matchMatrix_.RemoveMatchesOfGel(&gel);
    if (keepLists)
        return;
    multiMatch_.RemoveGelFromList(&gel);
    ForgetGel(gel);
}

std::vector<Gel*> Experiment::GetMfaGels(int mfaIndex)
{
    std::vector<Gel*> gels;
    for (int g = 0; g < GetCount(); ++g) {
        GelGroup* group = Item(g);
        for (int i = 0; i < group->GetCount(); ++i) {
            Gel* gel = group->Item(i);
            if (gel != nullptr && gel->GetMfaIndex() == mfaIndex)
                gels.push_back(gel);
        }
    }
    return gels;
}

std::vector<PairMatch*> Experiment::CollectMfaMatches(int mfaIndex)
{
    std::vector<PairMatch*> all;
    matchMatrix_.CollectMatches(all, false);
    std::vector<PairMatch*> matches;
    for (PairMatch* match : all) {
        if (match->Gel0()->GetMfaIndex() == mfaIndex && match->Gel1()->GetMfaIndex() == mfaIndex)
            matches.push_back(match);
    }
    return matches;
}

// ---- Annotation and work-flow ---------------------------------------------

void Experiment::SetAnnotation(const std::string& text)
{
    if (IsReadOnly()) {
        if (core_ != nullptr)
            core_->Ask(kReadOnlyRefusal, false, false);
        return;
    }
    EnsureLoaded();
    const std::string before = attributes_.Annotation();
    attributes_.SetAnnotationText(text);
    // Not stored (reported): the experiment keeps what the database has.
    if (!attributes_.SaveAnnotation(0))
        attributes_.SetAnnotationText(before);
}

int Experiment::SelectWorkflowSteps(int stepId)
{
    // Each build keeps the three positions by step id. The load comes first:
    // it selects the steps of the stored state itself.
    if (!builtFromOthers_)
        EnsureLoaded();
    if (builtFromOthers_)
        workflow_.BuildFromOthersSteps();
    else if (attributes_.MfaMode())
        workflow_.BuildMfaSteps();
    else
        workflow_.BuildStandardSteps();
    if (stepId < 0)
        return workflow_.StepCount();
    return workflow_.SetStepById(stepId);
}

void Experiment::FollowMfaLinks()
{
    if (destroying_)
        return;
    bool linked = false;
    for (int g = 0; g < GetCount() && !linked; ++g) {
        GelGroup* group = Item(g);
        for (int i = 0; i < group->GetCount() && !linked; ++i)
            linked = group->Item(i)->GetMfaIndex() >= 1;
    }
    // A load switches an experiment into MFA mode for its linked gels
    // without storing it; the session follows the links the same way, so
    // that its steps and MFA intensities are those the opened experiment
    // shows.
    const bool mfa = attributes_.MfaModeStored() || linked;
    if (mfa == IsMfaMode())
        return;
    SetMfaMode(mfa);
    SelectWorkflowSteps(-1);
    settings_.ApplyMfaMode(true);
}

void Experiment::RunRemainingSteps(int mode, ProcessingOperations& operations)
{
    (void)mode;
    // An experiment that a batch OPENed is not loaded yet: its first load
    // (below, at the first look at its groups) would select the stored step
    // again, so that the run ended at the step the experiment was opened
    // at, stored that step, and left the normalization unapplied.
    EnsureLoaded();
    workflow_.BuildStandardSteps();
    workflow_.SetReachedIndex(workflow_.StepCount() - 1, true);
    allOperationsAllowed_ = true;
    // Cleared on every way out, early stops included.
    struct AllowedReset {
        bool& flag;
        ~AllowedReset() { flag = false; }
    } reset{allOperationsAllowed_};
    // The run ends in the step list that fits the experiment (an MFA
    // experiment's has step 106), as it is when the experiment is opened.
    struct FittingSteps {
        Experiment& experiment;
        ~FittingSteps() { experiment.SelectWorkflowSteps(-1); }
    } fitting{*this};

    const auto stepDone = [] {
        YieldForProgress();
        return ProgressShouldContinue();
    };
    std::vector<Gel*> gels;
    for (int g = 0; g < GetCount(); ++g) {
        GelGroup* group = Item(g);
        for (int i = 0; i < group->GetCount(); ++i)
            gels.push_back(group->Item(i));
    }
    const bool detected = operations.DetectSpots(*this, gels);
    if (!stepDone() || !detected)
        return;
    const bool matched = operations.PairmatchGels(*this);
    if (!stepDone() || !matched)
        return;
    const bool multiMatched = operations.MultimatchSpots(*this);
    if (!stepDone() || !multiMatched)
        return;
    // The last step's failure was reported and counted by the caller.
    (void)operations.NormalizeSpots(*this, !IsMfaMode());
    stepDone();
}

void Experiment::NoteStoredStateChanged()
{
    needsReload_ = true;
    if (view_ != nullptr)
        view_->ReloadWhenIdle();
}

void Experiment::RemoveFilesOfOperation(int operation)
{
    // Only files of the operation's own name: a gel's earlier images stay.
    static_cast<void>(RemoveGelImageFilesOfOperation(GelsFolder(false), operation));  // a file left over harms nothing
}

void Experiment::ReloadStoredState()
{
    if (view_ != nullptr)
        view_->ReleaseContent();
    DeleteAll();
    Unload();
    needsReload_ = false;
}

void Experiment::OnSpotArrayMoved(Gel& gel, uintptr_t oldBase, std::size_t count, Spot* newBase)
{
    // Superspots of every multi-match (a pair-match window's too), then any
    // other superspot the spots link to; a second rebase of an entry finds
    // nothing left to move.
    MultiMatch::RebaseSpots(gel, oldBase, count, newBase);
    RebaseSuperSpotEntries(&gel, std::span<Spot>(newBase, count), oldBase, newBase);
    matchMatrix_.RebaseSpots(gel, oldBase, count, newBase);
    // Copy first: a listener may remove itself while it is told.
    const std::vector<SpotArrayListener*> listeners = spotArrayListeners_;
    for (SpotArrayListener* listener : listeners)
        listener->OnSpotArrayMoved(gel, oldBase, count, newBase);
}

void Experiment::AddSpotArrayListener(SpotArrayListener* listener)
{
    if (listener != nullptr && std::find(spotArrayListeners_.begin(), spotArrayListeners_.end(), listener) ==
                                   spotArrayListeners_.end())
        spotArrayListeners_.push_back(listener);
}

void Experiment::RemoveSpotArrayListener(SpotArrayListener* listener)
{
    std::erase(spotArrayListeners_, listener);
}
