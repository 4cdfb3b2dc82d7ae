#pragma once

#include <cstdint>
#include <string>
#include <vector>

class AnalysisSet;
class AnalysisSetList;

// The texts the analysis-sets window shows for a set's parts: one range
// condition as a sentence, the label of a set operation, the line of hand
// made members. Kept apart from the window so that they can be checked
// without a display.
namespace analysis_set_texts {

// "OR relation", "AND relation" or "XOR relation" for the operations 0, 1
// and 2 (2 is the difference, labelled exclusive or); "" for others.
std::string SetOperationText(int32_t operation);

// One condition as a sentence: the parameter's title, the groups, the
// range. The pieces join without extra blanks, and each brings its own, so
// a condition without an upper bound reads "... in the range  from 0.500000
// to INF." with two blanks. The group part is " of all " when the condition
// names as many groups as the table has, " of any" without groups, else
// " of " with the names joined by ","; a group index that is no table group
// reads "GROUP_%i(NOT_AVAILABLE)" with its position in the condition's
// list. "" for an index outside the conditions.
std::string ConditionText(AnalysisSetList& list, const AnalysisSet& set, int index);

// "Inserted %i, removed %i superspots manually." with the numbers of
// superspots the set holds as added and as removed members.
std::string ManualMembersText(const AnalysisSet& set);

// Whether an upper bound stands for "no upper bound" (the largest float).
bool IsInfiniteBound(double upper);

}  // namespace analysis_set_texts
