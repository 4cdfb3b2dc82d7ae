/*
 * Keeps an experiment's settings as a live block in the chosen resolution, a stored block in the
 * reference resolution and a block of defaults, and moves values between them and the experiment's
 * journaled records. Loading starts from the defaults, lays the stored rows over them, converts
 * the result into live values and then puts back the default for any that fail validation. Writing
 * goes through WriteStoredValue, which changes rows, and FinishWrites, which commits them or rolls
 * them back. The set of stored keys tells a user's choice from a default, and refused values are
 * collected for the log and for later deletion.
 */
#include "core/settings/CoreSettings.h"

#include "core/base/CoreServices.h"
#include "core/database/DatabaseManager.h"
#include "core/journal/JournaledExperiment.h"
#include "core/journal/ObjectInfoRecord.h"
#include "core/journal/ObjectInfoStore.h"
#include "core/journal/OperationCodes.h"
#include "core/journal/OperationScope.h"
#include "core/base/Log.h"
#include "core/helpers/NumberText.h"
#include "core/settings/SettingLimits.h"

#include <algorithm>
#include <array>

namespace {

// Indexed by tab number, so the order matters: tab 4 is "Spot detection" and tab 8
// "Normalization". A null entry is a tab without a name.
constexpr std::array<const char*, kSettingsTabCount> kTabNames = {
    nullptr,           "Miscellaneous",   "Source tuning",     nullptr,           "Spot detection",
    "Crater-spot detection", "SpotMerging", nullptr,           "Normalization",   "Match matrix",
    "Primary matcher", "Secondary matcher", "Multi matcher",   "Average gels",    "Picker interface",
    nullptr,
};

bool ResolutionInRange(double dpi)
{
    // Both limits are allowed values. A NaN fails both comparisons and so counts as out of range.
    return dpi >= setting_limits::kMinResolutionDpi && dpi <= setting_limits::kMaxResolutionDpi;
}

std::string ResolutionRefusal(const char* label)
{
    return std::string("'") + label + "' must lie between " + FormatG(setting_limits::kMinResolutionDpi) +
           " and " + FormatG(setting_limits::kMaxResolutionDpi) + ".";
}

DatabaseManager* OpenDatabaseOf(const JournaledExperiment* experiment)
{
    // A database that exists but is closed counts as none, so callers need just one null check.
    DatabaseManager* db = experiment != nullptr ? experiment->GetDatabase() : nullptr;
    return db != nullptr && db->IsOpen() ? db : nullptr;
}

}  // namespace

const char* SettingsTabName(int tab)
{
    // The range check must precede the cast, which would turn a negative tab into a huge index.
    return tab >= 0 && tab < kSettingsTabCount ? kTabNames[static_cast<std::size_t>(tab)] : nullptr;
}

// An inch has 25400 micrometres, so 300 dpi would give about 84.67 micrometres per pixel. The
// initializer reads live_, which must therefore be declared before micrometresPerPixel_.
CoreSettings::CoreSettings(JournaledExperiment* experiment)
    : experiment_(experiment), micrometresPerPixel_(25400.0f / live_.ResolutionDpi)
{
    const std::vector<SettingSpec>& specs = SettingSpecs();
    definitions_.reserve(specs.size());
    for (const SettingSpec& spec : specs)
        definitions_.emplace_back(*this, spec);
}

CoreSettings::~CoreSettings() = default;

SettingDefinition* CoreSettings::FindByLabel(std::string_view label)
{
    for (SettingDefinition& d : definitions_) {
        if (label == d.Label())
            return &d;
    }
    return nullptr;
}

SettingDefinition* CoreSettings::FindByKey(std::string_view key)
{
    for (SettingDefinition& d : definitions_) {
        // A setting may have no key; it is skipped because comparing text with a null pointer is
        // undefined.
        if (d.Key() != nullptr && key == d.Key())
            return &d;
    }
    return nullptr;
}

// The address is the identity: the pointer must refer to a member of this object's live block, as
// in &Live().RadiusLimit. The address of a copied value finds nothing.
SettingDefinition* CoreSettings::FindByValue(const void* liveValue)
{
    for (SettingDefinition& d : definitions_) {
        if (d.LiveValueAddress() == liveValue)
            return &d;
    }
    return nullptr;
}

void CoreSettings::SetDefaults()
{
    live_ = CoreParameters();
    micrometresPerPixel_ = 25400.0f / live_.ResolutionDpi;
    // Fills stored_ from the fresh live block, so this must come after the reset and before
    // defaults_ takes its copy.
    live_.ConvertResolution(stored_, true);
    defaults_ = stored_;
}

void CoreSettings::ApplyMfaMode(bool apply)
{
    // Passing false leaves the values as they are; it does not undo an earlier call.
    if (!apply || experiment_ == nullptr)
        return;
    EnsureLoaded();
    // The MFA mode only gives the value a user has not chosen: a stored
    // choice overruled here would be undone at every load that switches the
    // mode, and the next commit of any setting would store the overruled one.
    if (!HasStoredValue(kRunMfaNormalizationKey))
        live_.RunMfaNormalization = experiment_->IsMfaMode();
    live_.ThreePhaseMultiMatch = !experiment_->IsMfaMode();
}

bool CoreSettings::HasStoredValue(std::string_view key) const
{
    return storedKeys_.find(key) != storedKeys_.end();
}

// Answers whether there were any rows, which tells DoLoad that a conversion is needed. Rows whose
// values were refused count too.
bool CoreSettings::ReadStoredValues()
{
    if (experiment_ == nullptr)
        return false;
    const ExperimentObjectInfo record(*experiment_);
    // The values come before their node, which has no definition.
    const std::vector<ObjectInfoRow> rows = record.ReadValues(std::string(kNodeKey), 2, 0);
    // Relies on SettingSpecs() listing the resolution setting first.
    const SettingDefinition& resolution = definitions_.front();
    for (const ObjectInfoRow& row : rows) {
        if (row.infoType == kUserResolutionKey) {
            // Every length in pixels follows the resolution: one out of range
            // (or damaged, which would make every converted value infinite)
            // leaves the default resolution instead.
            if (!ResolutionInRange(row.number)) {
                Refuse(kUserResolutionKey, resolution.Label(), row.number, ResolutionRefusal(resolution.Label()));
                continue;
            }
            // The user's resolution goes straight into the live block because it is the target of
            // the conversion, while the other values go in their stored form. The conversion runs
            // after the loop, so the order of the rows does not matter.
            live_.ResolutionDpi = static_cast<float>(row.number);
            micrometresPerPixel_ = 25400.0f / live_.ResolutionDpi;
            storedKeys_.insert(row.infoType);
        } else if (SettingDefinition* d = FindByKey(row.infoType)) {
            d->SetStoredValue(row.number);
            storedKeys_.insert(row.infoType);
        }
    }
    // The reference resolution of the stored values (3000 wherever this
    // program wrote them).
    if (!ResolutionInRange(stored_.ResolutionDpi)) {
        Refuse(resolution.Key(), resolution.Label(), stored_.ResolutionDpi, ResolutionRefusal(resolution.Label()));
        stored_.ResolutionDpi = DetectionParameters::kReferenceDpi;
    }
    return !rows.empty();
}

// The order matters: defaults cover settings without a row, the refusals must be cleared before
// reading adds new ones, and the range check comes last because it judges converted live values.
bool CoreSettings::DoLoad()
{
    SetDefaults();
    refused_.clear();
    storedKeys_.clear();
    if (ReadStoredValues())
        live_.ConvertResolution(stored_, false);
    RefuseOutOfRangeValues();
    return true;
}

void CoreSettings::Refuse(const char* key, const char* label, double value, std::string reason)
{
    // A missing key is kept as empty text, which DropRefusedValues skips.
    refused_.push_back({key != nullptr ? key : "", label, value, std::move(reason)});
}

void CoreSettings::RefuseOutOfRangeValues()
{
    for (SettingDefinition& d : definitions_) {
        // The resolution was already checked while the rows were read.
        if (d.IsResolutionSetting())
            continue;
        std::string reason = d.Validate();
        if (reason.empty())
            continue;
        // Recorded before the reset, which would otherwise replace the refused value with the
        // default in the log.
        Refuse(d.Key(), d.Label(), d.GetLiveValue(), std::move(reason));
        d.ResetToDefault();
        // With its key gone the setting counts as not chosen by the user, so ApplyMfaMode may set
        // it again.
        if (d.Key() != nullptr)
            storedKeys_.erase(std::string(d.Key()));
    }
    // Also covers the resolution refusals that ReadStoredValues added earlier.
    for (const RefusedSetting& r : refused_)
        LogWarning("Experiment settings: the stored value " + FormatG(r.value) + " of '" + r.label +
                   "' is not used, its default is: " + r.reason);
}

// Having nothing to drop is a success, but refused values without an open database give false. The
// deletions are not committed here.
bool CoreSettings::DropRefusedValues(int operation)
{
    if (refused_.empty())
        return true;
    if (experiment_ == nullptr || OpenDatabaseOf(experiment_) == nullptr)
        return false;
    ExperimentObjectInfo record(*experiment_);
    bool dropped = true;
    for (const ObjectInfoRow& node : record.ReadValues(std::string(kNodeKey), 1, 0)) {
        for (const RefusedSetting& r : refused_) {
            // DeleteKey stands left of the && so that one failure does not keep the remaining keys
            // from being tried.
            if (!r.key.empty())
                dropped = record.DeleteKey(operation, node.id, r.key) && dropped;
        }
    }
    return dropped;
}

// Replaces one value, or with no key ends the stored values and writes none. It does not commit,
// so several calls can form one transaction that FinishWrites closes. Failed means that rows may
// be half changed and need a rollback; NothingWritten means that this call changed no setting.
CoreSettings::WriteResult CoreSettings::WriteStoredValue(int operation, const std::optional<std::string>& key,
                                                          double value)
{
    if (experiment_ == nullptr || OpenDatabaseOf(experiment_) == nullptr)
        return WriteResult::NothingWritten;
    ExperimentObjectInfo record(*experiment_);
    std::vector<ObjectInfoRow> nodes = record.ReadValues(std::string(kNodeKey), 1, 0);
    if (nodes.empty()) {
        const std::string empty;
        if (record.WriteValue(operation, 0, kNodeKey, 0, false, &empty) < 1)
            return WriteResult::NothingWritten;
        // Read again because the id of the new node is needed as the parent of the values.
        nodes = record.ReadValues(std::string(kNodeKey), 1, 0);
    }
    // Several nodes: which one holds the settings is unknown, so none is
    // touched.
    if (nodes.size() != 1)
        return WriteResult::NothingWritten;
    const int node = nodes.front().id;
    // The old row ends before the new one is written, so a key does not gather several current
    // values.
    if (!record.DeleteKey(operation, node, key))
        return WriteResult::Failed;
    if (key && record.WriteValue(operation, node, *key, value, false, nullptr) < 1)
        return WriteResult::Failed;
    if (key)
        storedKeys_.insert(*key);
    else
        storedKeys_.clear();
    return WriteResult::Stored;
}

bool CoreSettings::StoreValue(int operation, const std::optional<std::string>& key, double value)
{
    return FinishWrites(WriteStoredValue(operation, key, value));
}

bool CoreSettings::FinishWrites(WriteResult result)
{
    DatabaseManager* db = OpenDatabaseOf(experiment_);
    if (db == nullptr)
        return false;
    // A write that failed half-way (the old value ended, the new one not
    // written) must not become permanent.
    if (result == WriteResult::Failed)
        static_cast<void>(db->Rollback());  // the write failed either way
    // The commit is reached only after a complete write; NothingWritten gives false without a
    // rollback.
    return result == WriteResult::Stored && db->Commit();
}

bool CoreSettings::CommitValue(int operation, const void* liveValue)
{
    // Loading must come before the commit, since a later load would replace the live values with
    // the stored ones.
    EnsureLoaded();
    SettingDefinition* d = FindByValue(liveValue);
    if (d == nullptr)
        return false;
    bool stored = false;
    // Whether the resolution changed matters to the settings pages only.
    (void)d->Commit(operation, &stored);
    return stored;
}

// Runs as its own journaled operation; if that cannot begin, the stored and live values stay as
// they were.
void CoreSettings::ResetToDefaults()
{
    if (experiment_ == nullptr)
        return;
    OperationScope scope(*experiment_);
    if (!scope.Begin(OperationCode::RESET_CORE_PARAMS))
        return;
    // False also when no value was stored to end; a failed write was reported.
    (void)StoreValue(scope.OperationId(), std::nullopt, 0);
    SetDefaults();
    // Set directly, without the stored-value check of ApplyMfaMode, because a reset gives up the
    // user's own choice as well.
    live_.RunMfaNormalization = experiment_->IsMfaMode();
    live_.ThreePhaseMultiMatch = !experiment_->IsMfaMode();
}

void CoreSettings::LoadProfile(int profileId)
{
    DatabaseManager* db = OpenDatabaseOf(experiment_);
    if (db == nullptr)
        return;
    ObjectInfoStore store(*db);
    const std::vector<ObjectInfoRow> profiles = store.ReadDatabaseInfo(std::string("PROFILE"), 1, -1);
    // An unknown profile is turned away before an operation begins, so nothing is journaled for
    // it.
    if (std::none_of(profiles.begin(), profiles.end(), [&](const ObjectInfoRow& p) { return p.id == profileId; }))
        return;
    const std::vector<ObjectInfoRow> values = store.ReadDatabaseInfo(std::nullopt, 1, profileId);
    {
        OperationScope scope(*experiment_);
        if (!scope.Begin(OperationCode::LOAD_SETT_PROFILE))
            return;
        // One transaction: a profile is applied whole or not at all.
        WriteResult result = WriteStoredValue(scope.OperationId(), std::nullopt, 0);
        // The existing values were ended first, so a setting missing from the profile returns to
        // its default instead of keeping its old value. The loop stops at the first write that is
        // not stored: if the third of ten fails, FinishWrites rolls back the first two together
        // with the clearing.
        for (std::size_t i = 0; result == WriteResult::Stored && i < values.size(); ++i)
            result = WriteStoredValue(scope.OperationId(), values[i].infoType, values[i].number);
        // A refused write or commit was reported; the reload below shows what is kept.
        static_cast<void>(FinishWrites(result));
    }
    // A reload that cannot read the rows leaves the values held before.
    static_cast<void>(DoLoad());
}

CoreServices* CoreSettings::OwnerCore() const
{
    // The services of the experiment's owner take precedence; the shared ones serve settings
    // without an experiment or an owner.
    if (experiment_ != nullptr && experiment_->OwnerServices() != nullptr)
        return experiment_->OwnerServices();
    return GetCoreServices();
}
