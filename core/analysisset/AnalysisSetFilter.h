#pragma once

#include <cstdint>
#include <vector>

// AnalysisSetFilter: one range condition of an analysis set on a column of
// the results table.
//
// The bounds are held divided by the column's display factor (the scale of
// the computed values), so a condition entered as 0..50 on a percentage
// column (factor 100) holds 0..0.5; AnalysisSet hands them out multiplied
// again. Both bounds are inclusive. The condition looks at the listed table
// groups and holds for any of them when disjunctive, else for all of them;
// a condition without groups is disjunctive unless told otherwise.
struct AnalysisSetFilter {
    int32_t columnId = 0;       // a range parameter of the results hub
    float factor = 1.0f;        // the column's display factor when set
    bool inverted = false;      // the condition is negated
    bool applied = false;       // takes part in the evaluation
    std::vector<int32_t> groups;
    bool disjunctive = true;
    float parameter = 0.0f;     // passed to the evaluation (test parameter)
    float lower = 0.0f;         // divided by factor
    float upper = 0.0f;         // divided by factor

    friend bool operator==(const AnalysisSetFilter&, const AnalysisSetFilter&) = default;
};
