#pragma once

#include <string>
#include <vector>

class AnalysisSet;
class AnalysisSetList;

// The cells of the analysis-sets window's two grids as text and checks, and
// what typing into them or ticking them does to the sets; the grid tables
// of the window only pass their calls on. Both grids always have 256 rows
// of 7 columns; a row without a set (or condition) is empty and takes no
// edits.
namespace analysis_set_grid {

inline constexpr int kRows = 256;
inline constexpr int kColumns = 7;
inline constexpr int kColourColumn = 0;
inline constexpr int kNameColumn = 1;
inline constexpr int kCommentColumn = 2;
inline constexpr int kVisibleColumn = 3;
inline constexpr int kColouredColumn = 4;
inline constexpr int kSelectedColumn = 5;
inline constexpr int kDisjunctColumn = 6;

// Row r is the set at list position r; null beyond the sets or the rows.
AnalysisSet* SetOfRow(AnalysisSetList& list, int row);
std::string ColumnTitle(int column);
std::string CellText(AnalysisSetList& list, int row, int column);
bool CellBool(AnalysisSetList& list, int row, int column);
bool IsCheckColumn(int column);
// Name (not empty, as typed) or comment of a set that is no automatic
// factor set; true when the name changed (the tree shows it).
bool SetText(AnalysisSetList& list, int row, int column, const std::string& text);
// The display checks ("Visible" off clears the other two, "Colored" and
// "Selected" on show the set) and "Disjunct.", which only a purely
// disjunctive set takes. True when something changed.
bool SetBool(AnalysisSetList& list, int row, int column, bool value);

}  // namespace analysis_set_grid

namespace range_condition_grid {

inline constexpr int kRows = 256;
inline constexpr int kColumns = 7;
inline constexpr int kActiveColumn = 0;
inline constexpr int kGroupsColumn = 1;
inline constexpr int kFilterColumn = 2;
inline constexpr int kMinColumn = 3;
inline constexpr int kMaxColumn = 4;
inline constexpr int kInvertedColumn = 5;
inline constexpr int kParameterColumn = 6;

std::string ColumnTitle(int column);
// Whether the row holds a condition of the set (which may be null).
bool HasRow(const AnalysisSet* set, int row);
// Rows of sets whose conditions are fixed (0x08) or automatic factor sets
// take no edits.
bool IsReadOnly(const AnalysisSet* set, int row);
std::string CellText(AnalysisSetList& list, const AnalysisSet* set, int row, int column);
bool CellBool(const AnalysisSet* set, int row, int column);
bool IsCheckColumn(int column);
// "Filter" (a parameter title: new bounds from its range, not inverted),
// "Min." and "Max." (a value expression over the parameter's range),
// "Parameter" (a number). True when the condition changed; the set is then
// shown.
bool SetText(AnalysisSetList& list, AnalysisSet* set, int row, int column, const std::string& text);
// "Active", and "Inverted", which sets "Active" to the same value.
bool SetBool(AnalysisSetList& list, AnalysisSet* set, int row, int column, bool value);
// A new group list for the condition; its bounds become the parameter's
// range over those groups. The set is shown.
bool SetGroups(AnalysisSetList& list, AnalysisSet* set, int row, const std::vector<int32_t>& groups);

// The group check list: item 0 "ANY", 1 "ALL", then one item per table
// group. The checks that show a condition's group list.
std::vector<bool> GroupChecks(const std::vector<int32_t>& groups, int groupCount);
// The group list the checks stand for.
std::vector<int32_t> GroupsFromChecks(const std::vector<bool>& checks);
// The other checks after the user toggled `item` (its own check already
// changed): "ANY" and "ALL" exclude each other and every group; a group
// unchecks both, and the last group unchecked checks "ANY".
void AfterToggle(std::vector<bool>& checks, int item);

}  // namespace range_condition_grid
