/*
 * Edits the option lists in place and answers with an outcome, showing nothing itself. Texts,
 * suffixes and comments stay equally long because an option is added to or erased from all three
 * together. The checks may be shorter or longer than the texts, so the code that touches them
 * compares or adjusts the length first. A refused edit returns before the first write and leaves
 * the list as it was.
 */
#include "model/metadata/MetadataOptionList.h"

#include "model/metadata/MetadataEntity.h"
#include "model/metadata/MetadataKeyEditing.h"

#include <algorithm>
#include <cstddef>

namespace {


bool ValidIndex(const MetadataOptionList& list, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < list.Size();
}

}  // namespace

std::vector<int> MetadataOptionList::CheckedIndices() const
{
    std::vector<int> indices;
    for (std::size_t i = 0; i < checks.size() && i < texts.size(); ++i) {
        if (checks[i])
            indices.push_back(static_cast<int>(i));
    }
    return indices;
}

bool MetadataOptionList::CanConfirm() const { return !texts.empty() && !CheckedIndices().empty(); }

std::string MetadataOptionList::NewOptionSuffix() const { return suffixes.empty() ? std::string() : suffixes.back(); }

OptionEditOutcome AddOption(MetadataOptionList& list, std::string text, std::string suffix, std::string comment)
{
    text = TrimmedText(text);
    for (const std::string& existing : list.texts) {
        if (EqualIgnoringCase(existing, text))
            return OptionEditOutcome::Duplicate;
    }
    // Tested after the search, so an empty text gives Duplicate when the list already holds an
    // empty text, and Empty otherwise.
    if (text.empty())
        return OptionEditOutcome::Empty;
    list.texts.push_back(std::move(text));
    list.suffixes.push_back(TrimmedText(suffix));
    list.comments.push_back(TrimmedText(comment));
    list.checks.resize(list.texts.size(), false);
    // Needed when the checks were longer than the texts: with 2 texts and 3 checks the resize
    // changes nothing, and the new third option would take over a leftover check.
    list.checks.back() = false;
    return OptionEditOutcome::Applied;
}

OptionEditOutcome EditOption(MetadataOptionList& list, int index, std::string text, std::string suffix,
                             std::string comment)
{
    if (!ValidIndex(list, index))
        return OptionEditOutcome::NoSelection;
    text = TrimmedText(text);
    if (text.empty())
        return OptionEditOutcome::Empty;
    int first = -1;
    int last = -1;
    for (std::size_t i = 0; i < list.Size(); ++i) {
        if (!EqualIgnoringCase(list.texts[i], text))
            continue;
        if (first < 0)
            first = static_cast<int>(i);
        last = static_cast<int>(i);
    }
    // With "Red", "red", "Blue", editing index 2 to "BLUE" gives first and last 2 and passes;
    // editing index 0 to "RED" gives 0 and 1 and is refused.
    if (first != -1 && (first != index || last != index))
        return OptionEditOutcome::Duplicate;
    const auto at = static_cast<std::size_t>(index);
    list.texts[at] = std::move(text);
    list.suffixes[at] = TrimmedText(suffix);
    list.comments[at] = TrimmedText(comment);
    return OptionEditOutcome::Applied;
}

OptionEditOutcome DeleteOption(MetadataOptionList& list, int index)
{
    if (!ValidIndex(list, index))
        return OptionEditOutcome::NoSelection;
    const auto at = static_cast<std::ptrdiff_t>(index);
    list.texts.erase(list.texts.begin() + at);
    list.suffixes.erase(list.suffixes.begin() + at);
    list.comments.erase(list.comments.begin() + at);
    if (static_cast<std::size_t>(index) < list.checks.size())
        list.checks.erase(list.checks.begin() + at);
    return OptionEditOutcome::Applied;
}

void ToggleOption(MetadataOptionList& list, int index, bool checked, bool singleChoice)
{
    if (!ValidIndex(list, index))
        return;
    list.checks.resize(list.Size(), false);
    // Clearing comes before the toggled line is set, or its own check would be lost.
    if (checked && singleChoice)
        std::fill(list.checks.begin(), list.checks.end(), false);
    list.checks[static_cast<std::size_t>(index)] = checked;
}
