#include "core/experiment/GelGroup.h"

#include "core/experiment/Core.h"
#include "core/database/DatabaseManager.h"
#include "core/gel/DescriptionAnnotation.h"
#include "core/experiment/Experiment.h"
#include "core/gel/Gel.h"
#include "core/experiment/GroupRows.h"
#include "core/gel/ModelOperations.h"
#include "core/journal/OperationScope.h"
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
    name_ = name;
    if (!store)
        return true;
    const int operation = Record(*this).BeginChange("MODIFY_GROUP_NAME");
    if (operation < 1)
        return false;
    SaveAttributes(operation, kNameBit);
    return true;
}

bool GelGroup::SetAnnotation(const std::string& text)
{
    if (!MayStore())
        return false;
    EnsureLoaded();
    annotation_ = text;
    const int operation = Record(*this).BeginChange("MODIFY_GROUP_ANNOT");
    if (operation < 1)
        return false;
    SaveAttributes(operation, kAnnotationBit);
    return true;
}

void GelGroup::SaveAttributes(int operation, unsigned bits)
{
    EnsureLoaded();
    Record record(*this);
    if (bits & kNameBit) {
        // A refusal is reported and fails a batch line.
        static_cast<void>(record.DeleteKey(operation, 0, "NAME"));
        record.WriteValue(operation, 0, "NAME", 0, false, &name_);
    }
    if (bits & kPositionBit) {
        // A refusal is reported and fails a batch line.
        static_cast<void>(record.DeleteKey(operation, 0, "POSITION"));
        record.WriteValue(operation, 0, "POSITION", GetIndex() + 1, true, nullptr);
    }
    if (bits & kColourBit) {
        // A refusal is reported and fails a batch line.
        static_cast<void>(record.DeleteKey(operation, 0, "COLOR"));
        record.WriteValue(operation, 0, "COLOR", PackGroupColour(colour_), true, nullptr);
    }
    if (bits & kAnnotationBit) {
        // A refusal is reported and fails a batch line.
        static_cast<void>(record.DeleteKey(operation, 0, "ANNOT"));
        record.WriteValue(operation, 0, "ANNOT", 0, false, &annotation_);
    }
    (void)record.EndChange();  // a refused commit was reported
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
    DescriptionAnnotationSink* sink = GetDescriptionAnnotationSink();
    const bool readOnly = experiment_->IsReadOnly();
    if (sink == nullptr || !sink->MoveToDescription(DescriptionAnnotationSink::kGroup, id_, experiment_->DatabaseId(),
                                                    name_, annotation_, readOnly))
        return;
    annotation_.clear();
    if (readOnly)
        return;
    const int operation = record.BeginChange("GRP_ANNOT_UPDATE");
    if (operation > 0)
        SaveAttributes(operation, kAnnotationBit);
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
