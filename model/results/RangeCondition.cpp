/*
 * Decides whether a superspot's parameter value meets a range condition in the groups of a table.
 * EvaluateRangeCondition visits the groups and gets each value either straight from
 * EvaluateParameterInGroup or through a RangeValueMemo, which calls the same function on a miss.
 * Each outcome goes into a byte per group and is folded into one overall result by "and" or "or".
 */
#include "model/results/RangeCondition.h"

#include "model/results/RangeParameter.h"
#include "model/results/SuperSpotGridTable.h"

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
    // Kinds that compare need the spots of a second group, so the reference is looked up only past
    // this point.
    const int reference = table.GetReferenceGroup(group);
    if (reference == group && skipOwnReference)
        return std::nullopt;
    const std::vector<Spot*> referenceSpots = table.GetGroupSpots(superSpot, reference);
    return parameter.Evaluate(referenceSpots, spots, testParameter);
}

std::optional<double> RangeValueMemo::Get(const RangeParameter& parameter, const SuperSpotGridTable& table,
                                          const ComparedSuperSpot& superSpot, int group, float testParameter)
{
    // A superspot is recognised by its address, and neither this check nor the entries record the
    // table, so one memo must serve a single table.
    if (superSpot_ != &superSpot.Get()) {
        superSpot_ = &superSpot.Get();
        entries_.clear();
    }
    for (const Entry& entry : entries_) {
        // The factor is matched exactly; 1.5 and 2.0 for the same group are separate entries.
        if (entry.parameterId == parameter.id && entry.group == group && entry.testParameter == testParameter)
            return entry.value;
    }
    const std::optional<double> value =
        EvaluateParameterInGroup(parameter, table, superSpot, group, testParameter, true);
    // An absent value is stored as well, so a group without a result is not evaluated again.
    entries_.push_back({parameter.id, group, testParameter, value});
    return value;
}

bool EvaluateRangeCondition(const RangeParameter& parameter, const SuperSpotGridTable& table,
                            const ComparedSuperSpot& superSpot, const RangeCondition& condition,
                            std::span<uint8_t> perGroup, RangeValueMemo* memo)
{
    const int groupCount = table.GetGroupCount();
    if (condition.disjunctive)
        std::fill(perGroup.begin(), perGroup.end(), uint8_t{0});
    // The starting value is the neutral one for the fold: true for "and", false for "or".
    bool overall = !condition.disjunctive;
    const auto evaluate = [&](int32_t group) {
        // Returning early leaves the overall result untouched, so a conjunctive condition that
        // lists only absent groups still holds.
        if (group < 0 || group >= groupCount || table.GetGroup(group) == nullptr)
            return;
        const float testParameter = condition.testParameter;
        const std::optional<double> value =
            memo != nullptr ? memo->Get(parameter, table, superSpot, group, testParameter)
                            : EvaluateParameterInGroup(parameter, table, superSpot, group, testParameter, true);
        // A comparing parameter never holds for a group that is its own
        // reference: there is nothing to compare.
        bool holds = false;
        if (value.has_value()) {
            const bool inside = *value >= condition.lower && *value <= condition.upper;
            // The data range keeps unavailable values out of inverted conditions. With bounds 0.5
            // to 2 and a data range of 0 to 10, a value of 3 holds, while -1 lies outside the
            // bounds but does not.
            holds = condition.inverted ? !inside && *value >= parameter.dataMin && *value <= parameter.dataMax
                                       : inside;
        }
        if (static_cast<std::size_t>(group) < perGroup.size())
            perGroup[static_cast<std::size_t>(group)] = holds ? 1 : 0;
        overall = condition.disjunctive ? overall || holds : overall && holds;
    };
    // The listed groups, and for a disjunctive condition every group after
    // them (evaluated here without building a list: the marks of many sets
    // run this for every superspot).
    for (const int32_t group : condition.groups)
        evaluate(group);
    // Listed groups come round a second time here; the same value gives the same byte and cannot
    // change the "or".
    if (condition.disjunctive) {
        for (int g = 0; g < groupCount; ++g)
            evaluate(g);
    }
    // This replaces the single outcomes: if groups 0 and 2 are listed and only 0 holds, bytes 0, 1
    // and 2 all end as 0.
    if (!condition.disjunctive)
        std::fill(perGroup.begin(), perGroup.end(), static_cast<uint8_t>(overall ? 1 : 0));
    return overall;
}
