#pragma once

#include "core/settings/CoreParameters.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

class CoreSettings;

// The value types of the settings, numbered as the settings XML names them
// ("bool", "int", "float", "double", "string").
enum class SettingType : int { Bool = 0, Int = 1, Float = 2, Double = 3, Text = 4 };

// "bool", "int", "float", "double" or "string"; the empty text for any other
// number.
const char* SettingTypeName(int type);

// Marks the one setting whose value is not in the parameter blocks: the
// settings' micrometres per pixel, which always follows the live resolution.
struct MicrometresPerPixelField {};

// Where a setting's value lives: the same field in the live, stored and
// default parameter block.
using SettingField = std::variant<bool CoreParameters::*, int CoreParameters::*, float CoreParameters::*,
                                  double CoreParameters::*, MicrometresPerPixelField>;

// The range of a setting, inclusive: the one its help text promises ("(2..10)
// Minimum spot radius"), or, where an image size, a filter size or a count of
// work follows from the value, the bounds within which that stays sane
// (setting_limits). Values that depend on the resolution state
// it at 300 dpi; at another resolution the bounds scale like the value
// (`resolutionPower` 1 or 2).
struct SettingRange {
    double min = 1;
    double max = 0;  // min > max: no range
    int resolutionPower = 0;

    bool Exists() const { return min <= max; }
};

// One row of the settings table: everything about a setting that does not
// depend on the experiment.
struct SettingSpec {
    const char* key;  // object info key it is stored under; null: never stored
    SettingField field;
    int tab;  // 1..14; tabs 3 and 7 have no name and are not written as XML
    const char* label;
    // Null for none. A help text that begins with "#RADIO#" lists options:
    // "#RADIO#\0first\0second\0\0" (each option ends with a zero byte, an
    // empty option ends the list); the value is the 0-based option index.
    std::string_view help;
    double maximum;  // largest value accepted
    SettingRange range;
};

// The key of "Run MFA normalization" ("Skip pair match normalization" has
// "QU_NORMALIZ_MFA", under which older versions stored both).
inline constexpr const char* kRunMfaNormalizationKey = "QU_NORMALIZ_RUN_MFA";

// The 74 settings in table order.
const std::vector<SettingSpec>& SettingSpecs();

// SettingDefinition: one user-visible setting of an experiment, bound to its
// CoreSettings.
//
// The definition points at its value in the live block (the value the
// analysis uses, at the live resolution); the same field in the stored block
// holds the value as it is stored, at the reference resolution of 3000 dpi.
// The settings pages change the live value and then Commit it, which stores it
// as one journaled operation.
class SettingDefinition {
public:
    SettingDefinition(CoreSettings& owner, const SettingSpec& spec);

    SettingType Type() const;
    // "%g" for reals, "%d" for integers, null for flags.
    const char* Format() const;
    // Null when the setting is never stored.
    const char* Key() const { return spec_->key; }
    const char* Label() const { return spec_->label; }
    std::string_view Help() const { return spec_->help; }
    int Tab() const { return spec_->tab; }
    double Maximum() const { return spec_->maximum; }
    const SettingSpec& Spec() const { return *spec_; }
    CoreSettings& Owner() const { return *owner_; }

    // Option settings show their value counted from 1 once set (the settings
    // XML sets it, and it stays set).
    bool IsOneBased() const { return oneBased_; }
    void SetOneBased(bool oneBased) { oneBased_ = oneBased; }

    // True for "Image resolution DPI" and "Image resolution um/pix", the two
    // faces of the live resolution.
    bool IsResolutionSetting() const;

    // True for a help text of options; RadioOptions then lists them.
    bool IsRadio() const;
    std::vector<std::string> RadioOptions() const;

    // The address of the live value, by which CoreSettings::CommitValue finds
    // the definition of a value.
    const void* LiveValueAddress() const;

    // The live value as a double (flags 0 or 1) and its replacement: a flag is
    // true when not 0, an integer takes the truncated value (saturated), a
    // real the value.
    double GetLiveValue() const;
    void SetLiveValue(double value);

    // The live value as text: "TRUE"/"FALSE", "%i" (value + 1 when one-based)
    // or "%g".
    std::string GetText() const;

    // The value of the same field in the stored block, or with `defaults` in
    // the default block.
    double GetStoredValue(bool defaults) const;
    // Writes the same field of the stored block, converted as SetLiveValue.
    void SetStoredValue(double value);

    // Why the live value cannot be stored ("'Radius limit' must lie between
    // 2 and 10."), or the empty text when it can: a resolution must be above
    // 0, a real finite, a value at most Maximum(), an option one of the list,
    // and a value within the range its help text states.
    std::string Validate() const;

    // The value goes back to its default: the stored value to the default
    // block's, the live value to the default at the live resolution. Not for
    // the resolution settings, which CoreSettings resets itself.
    void ResetToDefault();

    // Stores the live value under `operation`; an operation below 0 makes the
    // commit run its own CHANGE_CORE_PARAM operation. A value that Validate
    // refuses is not stored: the user is told why, the live value goes back
    // to the stored one and the result is false. True when the resolution
    // changed and with it other live values, so that the caller shows every
    // value again. `stored`, when given, says whether the value is stored
    // (a refused value or a refused write: false).
    bool Commit(int operation, bool* stored = nullptr);

private:
    // Puts the stored value back into the live block.
    void RestoreLiveValue();

    CoreSettings* owner_;
    const SettingSpec* spec_;
    bool oneBased_ = false;
};
