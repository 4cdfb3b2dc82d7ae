#pragma once

#include <cstddef>
#include <string>
#include <vector>

// MetadataOptionList: the options of an option key while the user edits
// them: parallel lists of texts, URL suffixes and comments, and one check
// per option marking a default selection. The option list editor shows it
// and runs every change through the functions here, which never show
// anything: they answer what happened and the window tells the user.
//
// Texts are stored trimmed at both ends. Two options may not have texts
// that differ only in case, except that an option may be edited into
// another case of its own text.
struct MetadataOptionList {
    std::vector<std::string> texts;
    std::vector<std::string> suffixes;
    std::vector<std::string> comments;
    std::vector<bool> checks;

    std::size_t Size() const { return texts.size(); }
    // The indices of the checked options, ascending.
    std::vector<int> CheckedIndices() const;
    // Whether "OK" may end the editor: at least one option and one check.
    bool CanConfirm() const;
    // The suffix a new option starts with: the last option's, or empty.
    std::string NewOptionSuffix() const;
};

enum class OptionEditOutcome {
    Applied,
    Duplicate,   // "Entry already exists."
    Empty,       // only a beep
    NoSelection, // nothing to edit or delete
};

// Appends an unchecked option (texts trimmed) unless its text is empty or
// equals an option's text without regard to case.
OptionEditOutcome AddOption(MetadataOptionList& list, std::string text, std::string suffix, std::string comment);
// Replaces text, suffix and comment of option `index` (texts trimmed); the
// checks stay. Refused when the text is empty, or when another option
// carries the text in any case (the first and the last case-blind match
// must both be `index`).
OptionEditOutcome EditOption(MetadataOptionList& list, int index, std::string text, std::string suffix,
                             std::string comment);
// Removes the option and its check, so the checks after it move up.
OptionEditOutcome DeleteOption(MetadataOptionList& list, int index);
// After the user toggled line `index` to `checked`: in single choice a
// checked line unchecks every other one.
void ToggleOption(MetadataOptionList& list, int index, bool checked, bool singleChoice);
