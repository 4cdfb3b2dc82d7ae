// What leaving a number field of the settings pages does with its text,
// without a window.
#include "gui/settings/SettingValueText.h"
#include "core/settings/CoreSettings.h"
#include "core/settings/SettingDefinition.h"

#include <gtest/gtest.h>

namespace {

// Holds a set of settings without an experiment behind it. Each test gets a new fixture object, so
// a live value set in one test does not reach the next.
class SettingValueText : public ::testing::Test {
protected:
    SettingDefinition& Find(const char* label)
    {
        SettingDefinition* definition = settings_.FindByLabel(label);
        // The result is a reference and cannot be null; a wrong label therefore fails the test
        // with its name.
        if (definition == nullptr)
            throw std::runtime_error(std::string("no setting ") + label);
        return *definition;
    }

    CoreSettings settings_{nullptr};
};

TEST_F(SettingValueText, ValuesPrintWithTheirFormat)
{
    EXPECT_EQ(FormatSettingValue(Find("Image resolution DPI")), "300");
    // The two resolutions describe one value: 25400 micrometres per inch / 300 = 84.6667.
    EXPECT_EQ(FormatSettingValue(Find("Image resolution um/pix")), "84.6667");
    SettingDefinition& pattern = Find("Pattern size");
    ASSERT_EQ(pattern.Type(), SettingType::Int);
    pattern.SetLiveValue(12);
    EXPECT_EQ(FormatSettingValue(pattern), "12");
}

TEST_F(SettingValueText, TypedTextIsStoredRefusedOrIgnored)
{
    using Kind = SettingTextOutcome::Kind;
    struct Row {
        const char* name;
        const char* label;
        const char* text;
        Kind kind;
        double value;
        const char* message;
    };
    // The rows rely on the starting values 300, 10 and 95. The maximum itself is accepted, and a
    // setting without a lower bound takes a negative number.
    const Row rows[] = {
        {"unchanged text", "Image resolution DPI", "300", Kind::Unchanged, 0, ""},
        {"empty field", "Image resolution DPI", "", Kind::Empty, 0, ""},
        {"blank field", "Image resolution DPI", "  ", Kind::Empty, 0, ""},
        {"a number", "Image resolution DPI", "254", Kind::Store, 254, ""},
        {"spaces around", "Image resolution DPI", " 254 ", Kind::Store, 254, ""},
        {"no lower bound", "Pattern size", "-5", Kind::Store, -5, ""},
        {"a real for an integer", "Pattern size", "3.9", Kind::Store, 3.9, ""},
        {"letters", "Pattern size", "abc", Kind::Unreadable, 0,
         "Invalid number format 'abc'\nTessarune uses current value '10'"},
        {"a number with a tail", "Pattern size", "12x", Kind::Unreadable, 0,
         "Invalid number format '12x'\nTessarune uses current value '10'"},
        {"above the maximum", "Normalization point", "150", Kind::TooLarge, 0,
         "Your value is '150'\nMaximum value is '100'\nTessarune uses current value '95'"},
        {"at the maximum", "Normalization point", "100", Kind::Store, 100, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SettingDefinition& definition = Find(row.label);
        // Evaluating only judges the text and leaves the setting alone: after "-5" and "3.9" were
        // accepted, the message for "abc" still names 10 as the current value.
        const SettingTextOutcome outcome = EvaluateSettingText(definition, row.text);
        EXPECT_EQ(outcome.kind, row.kind);
        // The value has a meaning only for text to be stored; the zeros in the other rows are
        // fillers.
        if (row.kind == Kind::Store) {
            EXPECT_DOUBLE_EQ(outcome.value, row.value);
        }
        EXPECT_EQ(outcome.message, row.message);
        // Outcomes without a message open no dialog, so their caption is not checked.
        if (!outcome.message.empty()) {
            EXPECT_EQ(outcome.caption, std::string("Invalid Parameter [") + row.label + "]");
        }
    }
}

TEST_F(SettingValueText, AnIntegerFieldKeepsTheWholePartOfATypedReal)
{
    SettingDefinition& pattern = Find("Pattern size");
    // The outcome still carries 3.9. The fraction is dropped after the evaluation, and it is cut
    // off, not rounded, since rounding would give 4.
    const SettingTextOutcome outcome = EvaluateSettingText(pattern, "3.9");
    pattern.SetLiveValue(outcome.value);
    EXPECT_EQ(FormatSettingValue(pattern), "3");
}

}  // namespace
