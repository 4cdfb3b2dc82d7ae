#pragma once

#include <span>
#include <string>
#include <vector>

// The reference-group schemes of the analysis groups: each result holds one
// reference group index per group (a group that refers to itself has no
// reference).

// "Standard": the first group is the reference of every group.
std::vector<int> StandardReferences(int groupCount);
// "Time series": group 0 refers to itself, every later group to the one
// before it.
std::vector<int> TimeSeriesReferences(int groupCount);
// "MFA": each group refers to the group that holds its internal-standard
// gel: `ipsGroups[i]` is that group's analysis index, -1 when it has none or
// it is no analysis group, which leaves the group its own reference.
std::vector<int> MfaReferences(std::span<const int> ipsGroups);

// A list item of the reference groups dialog: "name ( Reference: other )",
// or "name ( Reference:  not set " without a valid reference.
std::string FormatReferenceItem(const std::string& name, int reference, std::span<const std::string> names);

// The custom choice of the reference groups dialog: clicks on list items
// choose an analysis group, then its reference; a third click starts over.
class CustomReferenceChoice {
public:
    // A click on list item `index`.
    void Select(int index);
    void Clear() { group_ = reference_ = -1; }
    int Group() const { return group_; }
    int Reference() const { return reference_; }
    // "Apply" is possible once both are chosen.
    bool Complete() const { return group_ >= 0 && reference_ >= 0; }
    // The prompt beside "Custom: " for the group names.
    std::string Prompt(std::span<const std::string> names) const;

private:
    int group_ = -1;
    int reference_ = -1;
};
