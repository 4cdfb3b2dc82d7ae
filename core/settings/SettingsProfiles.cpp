/*
 * Keeps named snapshots of settings as a tree of database-wide rows and lists, saves, deletes and
 * compares them. Row ids link the levels: the root's id leads to the profiles, and a profile's id
 * to its values. No state is held between calls; whatever touches the database works through an
 * ObjectInfoStore on the caller's DatabaseManager. Saving and deleting first open a journal
 * operation, pass its number to each row they change and then commit.
 */
#include "core/settings/SettingsProfiles.h"

#include "core/settings/CoreSettings.h"
#include "core/database/DatabaseManager.h"
#include "core/journal/ObjectInfoRecord.h"
#include "core/journal/ObjectInfoStore.h"

#include <map>

namespace {

const std::string kRoot = "SETTINGS_PROFILES";
const std::string kProfile = "PROFILE";

std::vector<ObjectInfoRow> RootRows(ObjectInfoStore& store)
{
    return store.ReadDatabaseInfo(kRoot, 1, 0);
}

bool HasProfileNamed(ObjectInfoStore& store, int root, const std::string& name)
{
    for (const ObjectInfoRow& profile : store.ReadDatabaseInfo(kProfile, 1, root)) {
        // Names are compared exactly, so "Gel" and "gel" can exist side by side.
        if (profile.text == name)
            return true;
    }
    return false;
}

}  // namespace

std::vector<SettingsProfile> ListSettingsProfiles(DatabaseManager& db)
{
    ObjectInfoStore store(db);
    std::vector<SettingsProfile> profiles;
    // Each root comes after its profiles.
    for (const ObjectInfoRow& row : store.ReadDatabaseInfo(kRoot, 2, 0)) {
        // The two-level read returns the roots as well, so the type has to tell them apart.
        if (row.infoType == kProfile)
            profiles.push_back({row.id, row.text});
    }
    return profiles;
}

std::string DuplicateProfileMessage(const std::string& name)
{
    return "A profile with name '" + name + "' already exists!";
}

SaveProfileResult SaveSettingsProfile(DatabaseManager& db, const JournaledExperiment& experiment,
                                      const std::string& name, int* newId)
{
    ObjectInfoStore store(db);
    // Refusals come before the operation is opened, so that a refused name
    // leaves no empty operation in the journal.
    std::vector<ObjectInfoRow> roots = RootRows(store);
    if (roots.size() > 1)
        return SaveProfileResult::SeveralRoots;
    // Without a root there are no profiles, so no name can be taken yet.
    if (roots.size() == 1 && HasProfileNamed(store, roots.front().id, name))
        return SaveProfileResult::DuplicateName;
    const int operation = db.BeginOperation("SAVE_SETT_PROFILE", 0);
    if (operation < 1)
        return SaveProfileResult::Failed;
    if (roots.empty()) {
        const std::string empty;
        if (store.InsertDatabaseInfo(operation, 0, kRoot, 0, &empty) < 1)
            return SaveProfileResult::Failed;
        // The root is committed on its own, so a rollback further down drops the profile and its
        // values but keeps the root for the next save.
        if (!db.Commit())
            return SaveProfileResult::Failed;
        roots = RootRows(store);
    }
    if (roots.size() != 1)
        return SaveProfileResult::SeveralRoots;
    const int root = roots.front().id;
    const int profileId = store.InsertDatabaseInfo(operation, root, kProfile, 0, &name);
    if (profileId < 1) {
        static_cast<void>(db.Rollback());  // the profile fails either way
        return SaveProfileResult::Failed;
    }
    const ExperimentObjectInfo record(experiment);
    for (const ObjectInfoRow& value : record.ReadValues(std::string(CoreSettings::kNodeKey), 2, 0)) {
        // The node row only groups the settings and is no setting itself.
        if (value.infoType == CoreSettings::kNodeKey)
            continue;
        // Only key and number are carried over; the profile's values have no text.
        if (store.InsertDatabaseInfo(operation, profileId, value.infoType, value.number, nullptr) < 1) {
            static_cast<void>(db.Rollback());  // the profile fails either way
            return SaveProfileResult::Failed;
        }
    }
    if (!db.Commit())
        return SaveProfileResult::Failed;
    if (newId != nullptr)
        *newId = profileId;
    return SaveProfileResult::Saved;
}

bool DeleteSettingsProfile(DatabaseManager& db, int profileId)
{
    if (profileId < 1)
        return false;
    const int operation = db.BeginOperation("DELETE_SETT_PROFILE", 0);
    if (operation < 1)
        return false;
    // Ending the profile's row ends its values with it.
    const bool ended = ObjectInfoStore(db).InvalidateDatabaseInfo(operation, -1, kProfile, profileId);
    const bool committed = db.Commit();
    // True needs both an ended row and a successful commit.
    return ended && committed;
}

std::vector<ProfileDifference> CompareWithProfile(DatabaseManager& db, CoreSettings& settings, int profileId)
{
    // The stored block must be filled before GetStoredValue reads it below.
    settings.EnsureLoaded();
    std::map<std::string, double> profileValues;
    for (const ObjectInfoRow& row : ObjectInfoStore(db).ReadDatabaseInfo(std::nullopt, 1, profileId))
        profileValues[row.infoType] = row.number;  // a later entry wins, as when loading
    std::vector<ProfileDifference> differences;
    for (const SettingDefinition& definition : settings.Definitions()) {
        if (definition.Key() == nullptr)
            continue;
        const auto found = profileValues.find(definition.Key());
        // A key the profile lacks, such as a setting added after it was saved, counts as having
        // its default value.
        const double profile = found != profileValues.end() ? found->second : definition.GetStoredValue(true);
        const double current = definition.GetStoredValue(false);
        // Compared without tolerance: 3 against 3.0001 is reported as a difference.
        if (current != profile)
            differences.push_back({definition.Label(), current, profile});
    }
    return differences;
}
