#include "core/experiment/GelGroup.h"

#include "core/experiment/Core.h"
#include "core/database/DatabaseManager.h"
#include "core/gel/DescriptionAnnotation.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/experiment/GroupRows.h"
#include "core/gel/ModelOperations.h"
#include "core/journal/OperationScope.h"
#include "core/journal/StoredChange.h"
#include "core/base/SaturatingCast.h"
#include "core/base/StoredOrder.h"

#include <memory>
#include <vector>

GelGroup::Record::Record(const GelGroup& group)
    : ObjectInfoRecord(group.experiment_ != nullptr ? group.experiment_->OwnerServices() : nullptr, "GEL_GROUP"),
      group_(group)
{
}

int GelGroup::Record::GetExperimentId() const
{
    return group_.experiment_ != nullptr ? group_.experiment_->DatabaseId() : 0;
}

GelGroup::GelGroup(Experiment* experiment, int id, int sourceExperimentId, int sourceGroupId)
    : ObjectArrayList<Gel>(true),
      experiment_(experiment),
      id_(id),
      sourceExperimentId_(sourceExperimentId),
      sourceGroupId_(sourceGroupId != 0 ? sourceGroupId : id)
{
    // Gels reach their group through this conversion.
    static const bool linkInstalled = [] {
        InstallGelGroupLinkOf([](GelGroup* group) -> GelGroupLink* { return group; });
        return true;
    }();
    (void)linkInstalled;
}

GelGroup::~GelGroup()
{
    destroying_ = true;
    // The experiment's look-up tables must not keep pointers to the gels
    // that go with the group.
    if (experiment_ != nullptr)
        for (int i = GetCount() - 1; i >= 0; --i)
            experiment_->ForgetGel(*Item(i));
    DeleteAll();
}

int GelGroup::SourceExperimentId() const
{
    if (sourceExperimentId_ != 0)
        return sourceExperimentId_;
    return experiment_ != nullptr ? experiment_->DatabaseId() : 0;
}

bool GelGroup::IsBorrowed() const
{
    return experiment_ != nullptr && SourceExperimentId() != experiment_->DatabaseId();
}

int GelGroup::GetIndex() const
{
    return experiment_ != nullptr ? experiment_->GetGroupIndex(this) : -1;
}

// ---- Loading --------------------------------------------------------------

void GelGroup::OnAccess()
{
    if (!destroying_)
        EnsureLoaded();
}

bool GelGroup::DoLoad()
{
    // A group made only to hold gels for a while (an experiment copy) has
    // nothing stored.
    if (sourceGroupId_ == 0)
        return true;
    DatabaseManager* db = experiment_ != nullptr ? experiment_->GetOpenDatabase() : nullptr;
    if (db == nullptr)
        return false;
    std::vector<int> ids;
    GroupRowStore(*db).ListGelsOfGroup(SourceExperimentId(), sourceGroupId_, ids);
    ReorderToStored(
        *this, ids, [](const Gel& gel) { return gel.DatabaseId(); },
        [&](std::size_t i) { Adopt(std::make_unique<Gel>(this, ids[i]))->Info(); },
        [&](Gel& gel) {
            if (experiment_ != nullptr)
                experiment_->ForgetGel(gel);
        });
    LoadAttributes();
    return true;
}

void GelGroup::DoUnload()
{
    name_.clear();
    annotation_.clear();
}

std::string GelGroup::GetLoadingText() const
{
    return "Loading group " + std::to_string(GetIndex() + 1) + "...";
}

// ---- Attributes -----------------------------------------------------------

bool GelGroup::MayStore() const
{
    if (experiment_ == nullptr || !experiment_->IsReadOnly())
        return true;
    if (Core* core = experiment_->GetOwnerCore())
        core->Ask(kReadOnlyRefusal, false, false);
    return false;
}

bool GelGroup::SetName(const std::string& name, bool store)
{
    if (store && !MayStore())
        return false;
    // The store loads the group, and a first load reads the stored name:
    // load before the new name is set, or the old one would be stored.
    if (store)
        EnsureLoaded();
    const std::string before = name_;
    name_ = name;
    if (!store)
        return true;
    if (StoreChange("MODIFY_GROUP_NAME", kNameBit))
        return true;
    // Not stored: the group keeps the name it has in the database.
    name_ = before;
    return false;
}

bool GelGroup::SetAnnotation(const std::string& text)
{
    if (!MayStore())
        return false;
    EnsureLoaded();
    const std::string before = annotation_;
    annotation_ = text;
    if (StoreChange("MODIFY_GROUP_ANNOT", kAnnotationBit))
        return true;
    annotation_ = before;
    return false;
}

bool GelGroup::StoreChange(const std::string& changeName, unsigned bits)
{
    Record record(*this);
    StoredChange change(record.Database(), changeName, record.GetExperimentId());
    return change.Begun() && SaveAttributes(change.Operation(), bits) && change.Commit();
}

bool GelGroup::SaveAttributes(int operation, unsigned bits)
{
    EnsureLoaded();
    Record record(*this);
    // Each value's old row ends in the same transaction as its successor is
    // written; the first refusal (reported) ends the writing, and the work
    // around it takes the rest back.
    const auto replace = [&](const char* key, double number, bool integer, const std::string* text) {
        return record.DeleteKey(operation, 0, key) && record.WriteValue(operation, 0, key, number, integer, text) > 0;
    };
    if ((bits & kNameBit) && !replace("NAME", 0, false, &name_))
        return false;
    if ((bits & kPositionBit) && !replace("POSITION", GetIndex() + 1, true, nullptr))
        return false;
    if ((bits & kColourBit) && !replace("COLOR", PackGroupColour(colour_), true, nullptr))
        return false;
    if ((bits & kAnnotationBit) && !replace("ANNOT", 0, false, &annotation_))
        return false;
    return true;
}

void GelGroup::LoadAttributes()
{
    Record record(*this);
    for (const ObjectInfoRow& row : record.ReadValues(std::nullopt, 1, 0)) {
        if (row.infoType == "NAME") {
            name_ = row.text;
        } else if (row.infoType == "ANNOT") {
            annotation_ = row.text;
        } else if (row.infoType == "COLOR") {
            // A stored 0 is "no colour" and leaves the colour as it is.
            if (const auto colour = UnpackGroupColour(SaturateTo<std::int64_t>(row.number)))
                colour_ = colour;
        }
    }
    if (annotation_.empty() || experiment_ == nullptr)
        return;
    const OldAnnotation old{DescriptionAnnotationSink::kGroup, id_, experiment_->DatabaseId(), name_, annotation_};
    // Emptied first: the change stores the annotation as it is in memory.
    annotation_.clear();
    if (!MoveOldAnnotation(record.Database(), "GRP_ANNOT_UPDATE", old, experiment_->IsReadOnly(),
                           [this](int operation) { return SaveAttributes(operation, kAnnotationBit); }))
        // Not moved: the old value stays, and the next load moves it.
        annotation_ = old.text;
}

// ---- Gels -----------------------------------------------------------------

Gel* GelGroup::FindGel(int gelId)
{
    for (int i = GetCount() - 1; i >= 0; --i)
        if (Item(i)->DatabaseId() == gelId)
            return Item(i);
    return nullptr;
}

Gel* GelGroup::AddNewGel(int gelId)
{
    // The multi-match's gel list is rebuilt from the groups when the
    // matching needs it.
    return Adopt(std::make_unique<Gel>(this, gelId));
}

Gel* GelGroup::AddGelForFile(const std::string& path, bool* imageStored)
{
    Gel* gel = AddNewGel(0);
    gel->SetFilePath(path);
    std::vector<Gel*> unstored;
    if (modeloperations::AddGels(*experiment_, {gel}, false, &unstored)) {
        if (imageStored != nullptr)
            *imageStored = unstored.empty();
        return gel;
    }
    Remove(gel, true);
    return nullptr;
}
