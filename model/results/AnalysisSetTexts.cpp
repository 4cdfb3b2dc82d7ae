/*
 * Builds display texts from a set's stored filters, operation code and member counts.
 * ConditionText takes the parameter title and group names from the list at each call, so a text
 * follows the table's current groups.
 */
#include "model/results/AnalysisSetTexts.h"

#include "core/analysisset/AnalysisSet.h"
#include "model/results/AnalysisSetList.h"

#include <cstdio>

namespace analysis_set_texts {

namespace {

// The format may use fewer than two numbers, as surplus arguments are ignored. Two floats printed
// with %f take at most 47 characters each, so the longest range text has 6 + 47 + 4 + 47 + 1 = 105
// characters and fits.
std::string Format(const char* format, double a, double b)
{
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// The empty case is tested first, so it reads " of any" even when the table has no groups. With
// three table groups, {0, 9} gives the name of group 0, then ",GROUP_1(NOT_AVAILABLE)": the 1 is
// the position in the list, not the bad index 9.
std::string GroupPart(AnalysisSetList& list, const std::vector<int32_t>& groups)
{
    if (groups.empty())
        return " of any";
    const int count = list.GroupCount();
    if (static_cast<int>(groups.size()) == count)
        return " of all ";
    std::string text = " of ";
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (i > 0)
            text += ",";
        if (groups[i] < 0 || groups[i] >= count)
            text += "GROUP_" + std::to_string(i) + "(NOT_AVAILABLE)";
        else
            text += list.GetGroupName(groups[i]);
    }
    return text;
}

}  // namespace

bool IsInfiniteBound(double upper)
{
    // Bounds travel as floats divided by and multiplied with a display
    // factor, so the largest float may come back a hair off.
    return upper >= 3.4e38;
}

std::string SetOperationText(int32_t operation)
{
    switch (operation) {
    case AnalysisSet::kUnion: return "OR relation";
    case AnalysisSet::kIntersection: return "AND relation";
    case AnalysisSet::kDifference: return "XOR relation";
    default: return {};
    }
}

std::string ConditionText(AnalysisSetList& list, const AnalysisSet& set, int index)
{
    int32_t columnId = 0;
    float lower = 0.0f;
    float upper = 0.0f;
    bool inverted = false;
    std::vector<int32_t> groups;
    if (!set.GetFilter(index, &columnId, &lower, &upper, &inverted, nullptr, groups, nullptr, nullptr))
        return {};
    std::string text;
    // For an unknown column the title is left out and the sentence starts with the group part.
    if (const RangeParameter* parameter = list.GetRangeParameter(columnId))
        text = parameter->title;
    text += GroupPart(list, groups);
    text += inverted ? " not in the range " : " in the range ";
    if (IsInfiniteBound(upper))
        text += Format(" from %f to INF.", lower, 0.0);
    else
        text += Format(" from %f to %f.", lower, upper);
    return text;
}

std::string ManualMembersText(const AnalysisSet& set)
{
    char text[128];
    std::snprintf(text, sizeof text, "Inserted %i, removed %i superspots manually.",
                  static_cast<int>(set.Members().AddedSuperSpotCount()),
                  static_cast<int>(set.Members().RemovedSuperSpotCount()));
    return text;
}

}  // namespace analysis_set_texts
