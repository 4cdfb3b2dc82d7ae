/*
 * Ties one user-visible setting to a field of the parameter blocks and carries an edit from the
 * live value to the stored one. A field is a variant of member pointers plus a tag for micrometres
 * per pixel, and ReadField and WriteField pass values of every type as double. An edit is written
 * with SetLiveValue and then committed: Commit validates the live value, brings the stored block
 * into line and stores it through the owning CoreSettings. If the value is refused or no operation
 * can begin, RestoreLiveValue derives the live value again. Resolution and micrometres per pixel
 * express one quantity, so they take their own branch in most of these steps.
 */
#include "core/settings/SettingDefinition.h"

#include "core/base/CoreServices.h"
#include "core/settings/CoreSettings.h"
#include "core/helpers/NumberText.h"
#include "core/journal/JournaledExperiment.h"
#include "core/journal/OperationCodes.h"
#include "core/journal/OperationScope.h"
#include "core/base/SaturatingCast.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A help text that starts with this marker lists options, separated by NUL characters, as in
// "#RADIO#\0First\0Second".
constexpr std::string_view kRadioMarker = "#RADIO#";

// Merges several lambdas into one visitor. std::visit must accept every alternative, so a new
// field type without a matching lambda does not compile.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Folds ASCII letters only, so the result does not depend on the locale.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(text[i]) != lower(prefix[i]))
            return false;
    }
    return true;
}

// Reads a field of `block` as a double (flags 0 or 1).
double ReadField(const SettingField& field, const CoreParameters& block, float micrometres)
{
    // Micrometres per pixel lies outside the blocks, which is why it arrives as a separate
    // argument and reads the same whichever block is given.
    return std::visit(Overloaded{[&](bool CoreParameters::* p) { return block.*p ? 1.0 : 0.0; },
                                 [&](int CoreParameters::* p) { return static_cast<double>(block.*p); },
                                 [&](float CoreParameters::* p) { return static_cast<double>(block.*p); },
                                 [&](double CoreParameters::* p) { return block.*p; },
                                 [&](MicrometresPerPixelField) { return static_cast<double>(micrometres); }},
                      field);
}

// Writes a double into a field of `block`: a flag is set when not 0, an
// integer takes the truncated value (saturated), a float the nearest float.
void WriteField(const SettingField& field, CoreParameters& block, float& micrometres, double value)
{
    std::visit(Overloaded{[&](bool CoreParameters::* p) { block.*p = value != 0; },
                          [&](int CoreParameters::* p) { block.*p = SaturateTo<int>(value); },
                          [&](float CoreParameters::* p) { block.*p = SaturateToFloat(value); },
                          [&](double CoreParameters::* p) { block.*p = value; },
                          [&](MicrometresPerPixelField) { micrometres = SaturateToFloat(value); }},
               field);
}

bool IsResolution(const SettingField& field)
{
    const auto* p = std::get_if<float CoreParameters::*>(&field);
    // The cast gives the member pointer the type held in the variant, so that the two can be
    // compared.
    return p != nullptr && *p == static_cast<float CoreParameters::*>(&CoreParameters::ResolutionDpi);
}

bool IsMicrometres(const SettingField& field)
{
    return std::holds_alternative<MicrometresPerPixelField>(field);
}

std::string RangeText(double min, double max)
{
    return FormatG(min) + " and " + FormatG(max);
}

}  // namespace

const char* SettingTypeName(int type)
{
    // The order must match the numeric type codes, 0 for "bool" to 4 for "string"; any other code
    // gives an empty text.
    static const char* const kNames[] = {"bool", "int", "float", "double", "string"};
    return type >= 0 && type <= 4 ? kNames[type] : "";
}

// Only pointers are kept, so the owner and the spec must outlive the definition and stay at their
// addresses.
SettingDefinition::SettingDefinition(CoreSettings& owner, const SettingSpec& spec) : owner_(&owner), spec_(&spec)
{
}

SettingType SettingDefinition::Type() const
{
    return std::visit(Overloaded{[](bool CoreParameters::*) { return SettingType::Bool; },
                                 [](int CoreParameters::*) { return SettingType::Int; },
                                 [](float CoreParameters::*) { return SettingType::Float; },
                                 [](double CoreParameters::*) { return SettingType::Double; },
                                 [](MicrometresPerPixelField) { return SettingType::Float; }},
                      spec_->field);
}

const char* SettingDefinition::Format() const
{
    switch (Type()) {
    case SettingType::Int: return "%d";
    case SettingType::Float:
    case SettingType::Double: return "%g";
    default: return nullptr;
    }
}

bool SettingDefinition::IsResolutionSetting() const
{
    return IsResolution(spec_->field) || IsMicrometres(spec_->field);
}

bool SettingDefinition::IsRadio() const
{
    const std::string_view help = spec_->help;
    // The marker must be the whole text or be followed by NUL; "#RADIO#x" is an ordinary help
    // text.
    return StartsWithNoCase(help, kRadioMarker) && (help.size() == kRadioMarker.size() || help[kRadioMarker.size()] == '\0');
}

std::vector<std::string> SettingDefinition::RadioOptions() const
{
    std::vector<std::string> options;
    if (!IsRadio())
        return options;
    // With the bare marker the start would lie one past the end and substr would throw; the
    // minimum yields an empty rest and so no options.
    std::string_view rest = spec_->help.substr(std::min(spec_->help.size(), kRadioMarker.size() + 1));
    while (!rest.empty()) {
        const std::size_t end = rest.find('\0');
        const std::string_view option = rest.substr(0, end);
        // An empty option ends the list, so two NULs in a row act as a terminator, and text after
        // them is ignored.
        if (option.empty())
            break;
        options.emplace_back(option);
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return options;
}

const void* SettingDefinition::LiveValueAddress() const
{
    CoreParameters& live = owner_->live_;
    // The explicit return types are required, because std::visit needs the same type from every
    // lambda.
    return std::visit(Overloaded{[&](bool CoreParameters::* p) -> const void* { return &(live.*p); },
                                 [&](int CoreParameters::* p) -> const void* { return &(live.*p); },
                                 [&](float CoreParameters::* p) -> const void* { return &(live.*p); },
                                 [&](double CoreParameters::* p) -> const void* { return &(live.*p); },
                                 [&](MicrometresPerPixelField) -> const void* { return &owner_->micrometresPerPixel_; }},
                      spec_->field);
}

double SettingDefinition::GetLiveValue() const
{
    return ReadField(spec_->field, owner_->live_, owner_->micrometresPerPixel_);
}

void SettingDefinition::SetLiveValue(double value)
{
    // Nothing is checked, stored or converted here. After a change of resolution the micrometres
    // per pixel keep their old value until Commit, and RestoreLiveValue depends on that.
    WriteField(spec_->field, owner_->live_, owner_->micrometresPerPixel_, value);
}

std::string SettingDefinition::GetText() const
{
    const double value = GetLiveValue();
    switch (Type()) {
    case SettingType::Bool: return value != 0 ? "TRUE" : "FALSE";
    // A one-based setting holding 2 shows "3". The sum is formed in long long, so the largest int
    // does not overflow.
    case SettingType::Int: return std::to_string(static_cast<long long>(value) + (oneBased_ ? 1 : 0));
    case SettingType::Float:
    case SettingType::Double: return FormatG(value);
    default: return "";
    }
}

double SettingDefinition::GetStoredValue(bool defaults) const
{
    // Micrometres per pixel has no stored or default copy, so both choices return the value in
    // use.
    return ReadField(spec_->field, defaults ? owner_->defaults_ : owner_->stored_, owner_->micrometresPerPixel_);
}

void SettingDefinition::SetStoredValue(double value)
{
    WriteField(spec_->field, owner_->stored_, owner_->micrometresPerPixel_, value);
}

std::string SettingDefinition::Validate() const
{
    const double value = GetLiveValue();
    const std::string name = std::string("'") + spec_->label + "'";
    // This test comes first because NaN makes the later range comparisons false and would pass
    // them.
    if (!std::isfinite(value))
        return name + " must be a number.";
    if ((IsResolution(spec_->field) || IsMicrometres(spec_->field)) && !(value > 0))
        return name + " must be greater than 0.";
    // Unlike the range below, this limit is neither scaled with the resolution nor given any
    // tolerance.
    if (value > spec_->maximum)
        return name + " must not be greater than " + FormatG(spec_->maximum) + ".";
    if (IsRadio()) {
        const auto count = static_cast<double>(RadioOptions().size());
        // The value is an option's index from 0, so three options allow 0 to 2.
        if (value < 0 || value >= count)
            return name + " must be one of the " + std::to_string(static_cast<int>(count)) + " options.";
    }
    const SettingRange& range = spec_->range;
    if (range.Exists()) {
        // Ranges of resolution-dependent values hold at 300 dpi; at another
        // resolution the bounds scale like the value.
        const double f = static_cast<double>(owner_->live_.ResolutionDpi) / 300.0;
        // At 600 dpi f is 2: a range of 1 to 100 becomes 2 to 200 for a length and 4 to 400 for an
        // area.
        const double scale = range.resolutionPower == 2 ? f * f : (range.resolutionPower == 1 ? f : 1.0);
        const double min = range.min * scale;
        const double max = range.max * scale;
        // A real read back from a 32-bit field or converted between
        // resolutions may miss a bound by its last bits.
        const bool real = Type() == SettingType::Float || Type() == SettingType::Double;
        // Bounds of 0 and 1000 give a slack of 0.001, so 1000.0005 passes as a float or double; an
        // integer must meet the bounds exactly.
        const double slack = real ? 1e-6 * std::max(std::fabs(min), std::fabs(max)) : 0.0;
        if (value < min - slack || value > max + slack)
            return name + " must lie between " + RangeText(min, max) + ".";
    }
    return "";
}

void SettingDefinition::ResetToDefault()
{
    // The pair that defines the live resolution is left alone, since the conversion below needs
    // that resolution.
    if (IsResolutionSetting())
        return;
    CoreSettings& settings = *owner_;
    // Stands in for the reference that WriteField requires; it stays untouched because the
    // micrometres setting has already returned.
    float unused = settings.micrometresPerPixel_;
    WriteField(spec_->field, settings.stored_, unused, ReadField(spec_->field, settings.defaults_, unused));
    CoreParameters defaults = settings.defaults_;
    CoreParameters atLiveResolution = settings.live_;
    // A scratch record is converted as a whole, then only this field is taken from it, so other
    // live values stay as they are. A default of 40 at 3000 dpi becomes 8 at 600 dpi.
    atLiveResolution.ConvertResolution(defaults, false);
    WriteField(spec_->field, settings.live_, unused, ReadField(spec_->field, atLiveResolution, unused));
}

void SettingDefinition::RestoreLiveValue()
{
    // The value in use goes back to the one stored, so that the analysis
    // never runs on a value that was refused or could not be stored.
    CoreSettings& settings = *owner_;
    // An edit changes one of the pair, so the other still holds the old value and gives it back
    // through 25400 micrometres per inch: 84.6667 um/pix restores 300 dpi, up to float rounding.
    if (IsResolution(spec_->field)) {
        settings.live_.ResolutionDpi = SaturateToFloat(25400.0L / settings.micrometresPerPixel_);
    } else if (IsMicrometres(spec_->field)) {
        settings.micrometresPerPixel_ = SaturateToFloat(25400.0L / settings.live_.ResolutionDpi);
    } else {
        // The scratch copy supplies the live resolution, and the stored values are scaled to it;
        // edits to other live values are not lost.
        CoreParameters restored = settings.live_;
        restored.ConvertResolution(settings.stored_, false);
        float unused = settings.micrometresPerPixel_;
        WriteField(spec_->field, settings.live_, unused, ReadField(spec_->field, restored, unused));
    }
}

// The return value tells whether the resolution changed, not whether the commit succeeded; success
// is reported through `stored`. A negative operation makes the method open its own, otherwise the
// caller's is used.
bool SettingDefinition::Commit(int operation, bool* stored)
{
    bool ignored = false;
    bool& ok = stored != nullptr ? *stored : ignored;
    // Cleared before the first check so that every early return reports failure.
    ok = false;
    CoreSettings& settings = *owner_;
    JournaledExperiment* experiment = settings.GetExperiment();

    const std::string refusal = Validate();
    if (!refusal.empty()) {
        RestoreLiveValue();
        CoreServices* core = settings.OwnerCore();
        if (core != nullptr)
            core->Ask(refusal, true, false);
        return false;
    }

    // Declared outside the branch so that the scope lasts until the method returns and covers both
    // StoreValue calls below.
    std::optional<OperationScope> scope;
    if (operation < 0) {
        if (experiment != nullptr)
            scope.emplace(*experiment);
        if (!scope || !scope->Begin(OperationCode::CHANGE_CORE_PARAM)) {
            // Nothing was stored (a read-only experiment, a history view):
            // the value in use must not differ from the stored one.
            RestoreLiveValue();
            return false;
        }
        operation = scope->OperationId();
    }

    bool resolutionChanged = false;
    // The twin value is updated first, because the conversion reads the new resolution. That
    // conversion refills the live block from the stored one, so live edits to other settings that
    // were not committed are replaced.
    if (IsResolution(spec_->field) || IsMicrometres(spec_->field)) {
        if (IsResolution(spec_->field))
            settings.micrometresPerPixel_ = SaturateToFloat(25400.0L / settings.live_.ResolutionDpi);
        else
            settings.live_.ResolutionDpi = SaturateToFloat(25400.0L / settings.micrometresPerPixel_);
        // The resolution goes under this key whichever of the two settings was edited: 42.3333
        // um/pix is stored as about 600 dpi.
        ok = settings.StoreValue(operation, std::string(CoreSettings::kUserResolutionKey), settings.live_.ResolutionDpi);
        // The resolution-dependent settings keep their size in micrometres.
        settings.live_.ConvertResolution(settings.stored_, false);
        resolutionChanged = true;
    } else {
        // The whole live block is converted, although only this setting's key is written below. A
        // length of 4 pixels at 300 dpi is thus stored as 40.
        settings.live_.ConvertResolution(settings.stored_, true);
        // A setting without a key has nothing to write and counts as stored.
        ok = true;
    }
    // StoreValue stands on the left of && so that it runs even when storing the resolution failed;
    // `ok` then needs both to succeed.
    if (spec_->key != nullptr)
        ok = settings.StoreValue(operation, std::string(spec_->key), GetStoredValue(false)) && ok;
    return resolutionChanged;
}
