/*
 * Turns a group count or a list of internal-standard groups into one reference index per group,
 * and words the choice for the dialog. The scheme functions and the formatter keep no state and
 * return fresh values. CustomReferenceChoice holds a pair of indices, -1 meaning not chosen, which
 * Select fills in turn and Prompt reads.
 */
#include "compare/ReferenceSchemes.h"

#include <algorithm>

namespace {

const std::string& NameOf(std::span<const std::string> names, int index)
{
    // Static, because the function returns a reference that must outlive the call.
    static const std::string kNone;
    return index >= 0 && static_cast<std::size_t>(index) < names.size() ? names[static_cast<std::size_t>(index)]
                                                                        : kNone;
}

}  // namespace

std::vector<int> StandardReferences(int groupCount)
{
    // A negative count becomes 0 first; cast directly to size_t it would ask for a huge vector.
    return std::vector<int>(static_cast<std::size_t>(std::max(groupCount, 0)), 0);
}

std::vector<int> TimeSeriesReferences(int groupCount)
{
    std::vector<int> references;
    // Four groups give 0, 0, 1, 2.
    for (int i = 0; i < groupCount; ++i)
        references.push_back(i == 0 ? 0 : i - 1);
    return references;
}

std::vector<int> MfaReferences(std::span<const int> ipsGroups)
{
    std::vector<int> references;
    const auto count = static_cast<int>(ipsGroups.size());
    for (int i = 0; i < count; ++i) {
        const int ips = ipsGroups[static_cast<std::size_t>(i)];
        // Indices outside the groups fall back to i: {2, -1, 2} gives {2, 1, 2}.
        references.push_back(ips >= 0 && ips < count ? ips : i);
    }
    return references;
}

std::string FormatReferenceItem(const std::string& name, int reference, std::span<const std::string> names)
{
    std::string item = name + " ( Reference: ";
    if (reference >= 0 && static_cast<std::size_t>(reference) < names.size())
        item += names[static_cast<std::size_t>(reference)] + " )";
    else
        item += " not set ";
    return item;
}

void CustomReferenceChoice::Select(int index)
{
    if (group_ < 0) {
        group_ = index;
        return;
    }
    // Clicks on 2, 0 and 1 give group 2, its reference 0, then a fresh start with group 1.
    if (reference_ >= 0)
        Clear();
    if (group_ < 0)
        group_ = index;
    else
        reference_ = index;
}

std::string CustomReferenceChoice::Prompt(std::span<const std::string> names) const
{
    if (group_ < 0)
        return "Select analysis group.";
    if (reference_ < 0)
        return "Select reference group for '" + NameOf(names, group_) + "'.";
    return "'" + NameOf(names, group_) + "' has reference '" + NameOf(names, reference_) + "'";
}
