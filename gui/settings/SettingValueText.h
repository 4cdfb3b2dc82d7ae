#pragma once

#include <string>

class SettingDefinition;

// What the settings pages do with the text of a number field when the user
// leaves it: kept out of the window code so that the rules can be tested
// without a display.

// The live value printed with the setting's format: "%d" for integers, "%g"
// for reals (a float widened to double), always with a '.' whatever the
// desktop's locale.
std::string FormatSettingValue(const SettingDefinition& definition);

// A real as "%g" prints it in the C locale (six significant digits, trailing
// zeros dropped), whatever the desktop's locale.
std::string FormatGeneral(double value);

struct SettingTextOutcome {
    enum class Kind {
        Unchanged,   // the field still shows the value: nothing to do
        Empty,       // an empty field changes nothing and says nothing
        Store,       // `value` is to be stored
        TooLarge,    // above the setting's maximum: `caption` and `message`
        Unreadable,  // not a number: `caption` and `message`
    };
    Kind kind = Kind::Unchanged;
    double value = 0;
    std::string caption;
    std::string message;
};

// Decides what the typed `text` means for the setting. No lower bound is
// checked here; the commit refuses values outside a setting's stated range.
SettingTextOutcome EvaluateSettingText(const SettingDefinition& definition, const std::string& text);
