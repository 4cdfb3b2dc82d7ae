#pragma once

#include <string>
#include <vector>

class CoreSettings;
class DatabaseManager;
class JournaledExperiment;

// Settings profiles: named snapshots of an experiment's stored settings, kept
// once per database so that other experiments can start from them.
//
// Stored as database-wide object info: one "SETTINGS_PROFILES" root, one
// "PROFILE" value per profile below it (text: the name; its row id is the
// profile id), and below each profile one real value per stored settings key.
// CoreSettings::LoadProfile applies a profile to an experiment; the functions
// here list, save, delete and compare them, so that the profiles dialog only
// shows what they return.

struct SettingsProfile {
    int id = 0;
    std::string name;
};

// The profiles of the database in creation order.
std::vector<SettingsProfile> ListSettingsProfiles(DatabaseManager& db);

enum class SaveProfileResult {
    Saved,
    DuplicateName,    // a profile of exactly that name exists; nothing stored
    SeveralRoots,     // the database has more than one profile root; nothing stored
    Failed,           // the database reported an error
};

// Saves the experiment's stored settings as a new profile under the journal
// operation "SAVE_SETT_PROFILE", creating the root on the first save, and
// commits. `newId` receives the new profile's id when saved.
[[nodiscard]]
SaveProfileResult SaveSettingsProfile(DatabaseManager& db, const JournaledExperiment& experiment,
                                      const std::string& name, int* newId = nullptr);

// "A profile with name '<name>' already exists!"
std::string DuplicateProfileMessage(const std::string& name);

// Ends the profile and its values under the journal operation
// "DELETE_SETT_PROFILE" and commits. False when nothing could be ended.
[[nodiscard]] bool DeleteSettingsProfile(DatabaseManager& db, int profileId);

// One stored setting whose value differs between an experiment and a profile.
struct ProfileDifference {
    std::string label;
    double current = 0;  // the experiment's stored value
    double profile = 0;  // the profile's value, or the default when it has none
};

// The stored settings (definitions with a key, in table order) whose stored
// value differs from the profile's.
std::vector<ProfileDifference> CompareWithProfile(DatabaseManager& db, CoreSettings& settings, int profileId);
