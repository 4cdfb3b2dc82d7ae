/*
 * Computes a parameter for a super spot's groups and decides whether a range condition holds.
 * EvaluateRangeCondition picks the groups, gets each value from EvaluateParameterInGroup, tests it
 * against the bounds and joins the outcomes with OR or AND. A group without a value counts as not
 * holding, even when the condition is inverted.
 */
#include "results/model/RangeCondition.h"

#include "results/model/RangeParameter.h"
#include "results/model/SuperSpotGridTable.h"

#include <algorithm>
#include <vector>

std::optional<double> EvaluateParameterInGroup(const RangeParameter& parameter, const SuperSpotGridTable& table,
                                               const ComparedSuperSpot& superSpot, int group, float testParameter,
                                               bool skipOwnReference)
{
    if (group < 0 || group >= table.GetGroupCount() || table.GetGroup(group) == nullptr)
        return std::nullopt;
    const std::vector<Spot*> spots = table.GetGroupSpots(superSpot, group);
    if (parameter.kind == RangeParameterKind::OneGroup)
        return parameter.Evaluate({}, spots, testParameter);
    const int reference = table.GetReferenceGroup(group);
    if (reference == group && skipOwnReference)
        return std::nullopt;
    const std::vector<Spot*> referenceSpots = table.GetGroupSpots(superSpot, reference);
    return parameter.Evaluate(referenceSpots, spots, testParameter);
}

bool EvaluateRangeCondition(const RangeParameter& parameter, const SuperSpotGridTable& table,
                            const ComparedSuperSpot& superSpot, const RangeCondition& condition,
                            std::span<uint8_t> perGroup)
{
    const int groupCount = table.GetGroupCount();
    std::vector<int32_t> groups(condition.groups.begin(), condition.groups.end());
    // OR tests every group of the table besides the listed ones; meeting a group twice does not
    // change an OR.
    if (condition.disjunctive) {
        std::fill(perGroup.begin(), perGroup.end(), uint8_t{0});
        for (int g = 0; g < groupCount; ++g)
            groups.push_back(g);
    }
    // The neutral start value: false for OR, true for AND. An AND that meets no valid group
    // therefore stays true.
    bool overall = !condition.disjunctive;
    for (const int32_t group : groups) {
        if (group < 0 || group >= groupCount || table.GetGroup(group) == nullptr)
            continue;
        const std::optional<double> value =
            EvaluateParameterInGroup(parameter, table, superSpot, group, condition.testParameter, true);
        // A comparing parameter never holds for a group that is its own
        // reference: there is nothing to compare.
        bool holds = false;
        if (value.has_value()) {
            const bool inside = *value >= condition.lower && *value <= condition.upper;
            // Inverting still demands a value within the parameter's data range. With bounds 2 to
            // 5 and data 0 to 10, 7 holds, but 3 and 12 do not.
            holds = condition.inverted ? !inside && *value >= parameter.dataMin && *value <= parameter.dataMax
                                       : inside;
        }
        if (static_cast<std::size_t>(group) < perGroup.size())
            perGroup[static_cast<std::size_t>(group)] = holds ? 1 : 0;
        overall = condition.disjunctive ? overall || holds : overall && holds;
    }
    // For AND the flags set in the loop are replaced, so every entry shows the joint result.
    if (!condition.disjunctive)
        std::fill(perGroup.begin(), perGroup.end(), static_cast<uint8_t>(overall ? 1 : 0));
    return overall;
}
