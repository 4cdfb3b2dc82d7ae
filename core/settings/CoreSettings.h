#pragma once

#include "core/settings/CoreParameters.h"
#include "core/base/LazyObject.h"
#include "core/settings/SettingDefinition.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class CoreServices;
class JournaledExperiment;

// A stored value that the last load did not take because the settings pages
// would refuse it: the setting keeps its default instead.
struct RefusedSetting {
    std::string key;     // the stored key ("MS_RESOL_DPI_USER" for the live resolution)
    std::string label;   // the setting's label
    double value = 0;    // the value as it would have been used (live form)
    std::string reason;  // the settings pages' refusal ("'Border' must lie between 0 and 1000.")
};

// The name of a settings tab (1 "Miscellaneous" .. 14 "Picker interface"), or
// null for a tab without a name (3, 7, and anything outside 1..14).
const char* SettingsTabName(int tab);
inline constexpr int kSettingsTabCount = 16;

// CoreSettings: the processing parameters of one experiment.
//
// Three parameter blocks: the live block holds the values in use at the live
// image resolution (the analysis reads it directly); the stored block holds
// them as they are stored, with the seven resolution-dependent values at the
// reference resolution of 3000 dpi, so that a stored experiment means the
// same in micrometres whatever scanner resolution it is later shown at; the
// default block holds the defaults in stored form. The 74 definitions
// describe every user-visible parameter and point into the live block.
//
// Stored form in the experiment's object info: one top-level "CORE_SETTINGS"
// node, below it one real value per stored key and "MS_RESOL_DPI_USER", the
// live resolution. A key not stored has its default. Loading reads them
// (LazyObject); every commit, reset and profile load is one journaled
// operation.
class CoreSettings : public LazyObject {
public:
    static constexpr const char* kNodeKey = "CORE_SETTINGS";
    static constexpr const char* kUserResolutionKey = "MS_RESOL_DPI_USER";

    // Blocks at their defaults; nothing is read until the first load.
    explicit CoreSettings(JournaledExperiment* experiment);
    ~CoreSettings();

    CoreSettings(const CoreSettings&) = delete;
    CoreSettings& operator=(const CoreSettings&) = delete;

    JournaledExperiment* GetExperiment() const { return experiment_; }
    // The core that asks the user about these settings: the experiment's
    // own core, else the current one (null when there is none).
    CoreServices* OwnerCore() const;

    std::vector<SettingDefinition>& Definitions() { return definitions_; }
    const std::vector<SettingDefinition>& Definitions() const { return definitions_; }
    // The first definition in table order with that label or key; null when
    // none has it.
    SettingDefinition* FindByLabel(std::string_view label);
    SettingDefinition* FindByKey(std::string_view key);
    // The first definition in table order whose live value is at `liveValue`.
    SettingDefinition* FindByValue(const void* liveValue);

    CoreParameters& Live() { return live_; }
    const CoreParameters& Live() const { return live_; }
    CoreParameters& Stored() { return stored_; }
    const CoreParameters& Stored() const { return stored_; }
    const CoreParameters& Defaults() const { return defaults_; }

    // Always 25400 / live resolution; the "Image resolution um/pix" setting.
    float& MicrometresPerPixel() { return micrometresPerPixel_; }
    float MicrometresPerPixel() const { return micrometresPerPixel_; }

    // Live block to the defaults at 300 dpi, stored and default blocks to
    // their stored form.
    void SetDefaults();

    // With `apply`: "Run MFA normalization" follows the experiment's MFA mode
    // and "Use 3 Phase Multimatcher" the opposite (live values, not stored).
    // A "Run MFA normalization" that the experiment has stored stays as the
    // user left it.
    void ApplyMfaMode(bool apply);
    // Whether the experiment has a current row of that key below its
    // settings node, as far as the last load and the writes since know.
    bool HasStoredValue(std::string_view key) const;

    // Replaces one stored value under the settings node (with no key: ends
    // every stored value) under `operation`, creating the node when there is
    // none, then commits. Nothing is written when several nodes exist. False
    // when nothing was stored.
    [[nodiscard]] bool StoreValue(int operation, const std::optional<std::string>& key, double value);

    // Loads the settings and commits the first definition whose live value is
    // at `liveValue`. False when the value is not stored (refused, a failed
    // write, or no definition holds that value).
    [[nodiscard]] bool CommitValue(int operation, const void* liveValue);

    // The RESET_CORE_PARAMS operation: every stored value ends, the blocks go
    // back to their defaults.
    void ResetToDefaults();

    // The stored values the last load refused, in table order (the
    // resolutions first). Every value is checked on load against the rules
    // of the settings pages (SettingDefinition::Validate), whatever wrote it
    // (a package, a profile, an older version, a damaged row): a value out of
    // range would reach the analysis and size its images and work.
    const std::vector<RefusedSetting>& RefusedOnLoad() const { return refused_; }
    // Ends the stored rows of the refused keys under `operation`, below every
    // settings node, so that the next load gives their defaults. Does not
    // commit. False when a row could not be ended.
    [[nodiscard]] bool DropRefusedValues(int operation);

    // The LOAD_SETT_PROFILE operation: the stored values become those of the
    // profile, then the settings are read again. Nothing when the id is not a
    // profile.
    void LoadProfile(int profileId);

protected:
    [[nodiscard]] bool DoLoad() override;
    void DoUnload() override {}
    std::string GetLoadingText() const override { return "Loading settings..."; }

private:
    friend class SettingDefinition;

    enum class WriteResult { Stored, NothingWritten, Failed };
    // StoreValue without the commit; profile loading commits once.
    [[nodiscard]] WriteResult WriteStoredValue(int operation, const std::optional<std::string>& key, double value);
    // Commits what was stored, or rolls back what a failure left half-done.
    [[nodiscard]] bool FinishWrites(WriteResult result);
    // Reads the stored values into the stored block and the live resolution;
    // false when nothing was read.
    [[nodiscard]] bool ReadStoredValues();
    // Puts every live value that the settings pages would refuse back to its
    // default and notes it in refused_.
    void RefuseOutOfRangeValues();
    void Refuse(const char* key, const char* label, double value, std::string reason);

    JournaledExperiment* experiment_;
    std::vector<SettingDefinition> definitions_;
    CoreParameters live_;
    CoreParameters stored_;
    CoreParameters defaults_;
    float micrometresPerPixel_;
    std::vector<RefusedSetting> refused_;
    std::set<std::string, std::less<>> storedKeys_;
};
