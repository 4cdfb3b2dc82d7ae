#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class ComparedSuperSpot;
class SuperSpot;
class SuperSpotGridTable;
struct RangeParameter;

// RangeCondition: whether a superspot's value of a range parameter lies in
// [lower, upper] (both inclusive) in the listed table groups.
//
// Conjunctive conditions need every listed group, disjunctive ones any group
// of the table (the listed ones and all others). Inverted, a group holds
// when its value lies outside the bounds but inside the parameter's data
// range. Bounds are in the scale of the computed values (the user's numbers
// divided by the display factor).
struct RangeCondition {
    std::span<const int32_t> groups;
    bool disjunctive = false;
    bool inverted = false;
    float lower = 0.0f;
    float upper = 0.0f;
    float testParameter = 1.0f;  // the factor of the parametric tests
};

// The parameter's value of the superspot in table group `group`, against
// the group's reference group for the kinds that compare. None when the
// group is no table group, or (with `skipOwnReference`) when a comparing
// parameter meets a group that is its own reference.
std::optional<double> EvaluateParameterInGroup(const RangeParameter& parameter, const SuperSpotGridTable& table,
                                               const ComparedSuperSpot& superSpot, int group, float testParameter,
                                               bool skipOwnReference);

// The values of EvaluateParameterInGroup (own reference groups skipped) for
// one superspot at a time, so that the conditions of many sets on the same
// parameter compute each group's value once; asked about another superspot,
// it forgets what it held. Only for a stretch of work in which no value can
// change.
class RangeValueMemo {
public:
    std::optional<double> Get(const RangeParameter& parameter, const SuperSpotGridTable& table,
                              const ComparedSuperSpot& superSpot, int group, float testParameter);

private:
    struct Entry {
        int parameterId;
        int group;
        float testParameter;
        std::optional<double> value;
    };
    const SuperSpot* superSpot_ = nullptr;
    std::vector<Entry> entries_;
};

// Evaluates the condition. Each evaluated group's outcome goes to its byte
// of `perGroup` (bytes beyond the table's groups are left alone); a
// conjunctive condition finally writes its overall outcome into every
// byte. A conjunctive condition without groups holds. With a memo the
// group values come from it.
bool EvaluateRangeCondition(const RangeParameter& parameter, const SuperSpotGridTable& table,
                            const ComparedSuperSpot& superSpot, const RangeCondition& condition,
                            std::span<uint8_t> perGroup, RangeValueMemo* memo = nullptr);
