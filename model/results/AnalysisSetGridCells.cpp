/*
 * Supplies the cell texts, check states and edits of two grids: the list of analysis sets and the
 * range conditions of one set. The set grid reads and writes the set itself for name, comment and
 * disjunct, and the set's display entry for the other ticks. The condition grid works by read,
 * change and write back: Read fills a Condition, the edit alters some fields, and Write passes a
 * mask naming those fields. Bounds are kept in display units, the parameter's data range times its
 * displayFactor. The last three functions translate between a condition's group list and the ticks
 * of a group chooser.
 */
#include "model/results/AnalysisSetGridCells.h"

#include "core/analysisset/AnalysisSet.h"
#include "core/helpers/RangeText.h"
#include "model/results/AnalysisSetList.h"
#include "model/results/AnalysisSetTexts.h"

#include <cstdio>
#include <cstdlib>

namespace {

// "%g" keeps six significant digits, so a cell can show a rounded form of the stored value:
// 1234567 becomes "1.23457e+06".
std::string FormatG(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A set without a display entry is left as it is.
void Show(AnalysisSet& set)
{
    if (AnalysisSetDisplayEntry* entry = set.GetListEntry())
        entry->shown = true;
}

// Whether the whole text is a number (leading and trailing blanks allowed).
bool ReadWholeNumber(const std::string& text, double& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    value = std::strtod(begin, &end);
    // strtod did not move, so the text is empty or starts with no number. The later check of the
    // rest refuses "12a" but takes "12 ".
    if (end == begin)
        return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    return *end == '\0';
}

// A bound text that means something: an operator form or a text that starts
// with a number. Anything else (a word) keeps the bound as it is, where the
// expression reader would take it for 0.
bool IsBoundExpression(const std::string& text)
{
    if (text.empty())
        return false;
    // The second form is any character followed by '=' and at least one more, so "x=" alone does
    // not pass this test.
    if (text[0] == '>' || text[0] == '<' || (text.size() > 2 && text[1] == '='))
        return true;
    const char* begin = text.c_str();
    char* end = nullptr;
    (void)std::strtod(begin, &end);
    // Only the start has to be a number: "5abc" passes, "abc" does not. strtod also reads "INF",
    // the text CellText shows for an infinite upper bound.
    return end != begin;
}

}  // namespace

// ---- Set grid -----------------------------------------------------------------------

namespace analysis_set_grid {

// Guards the row for the functions below: null means no such set, either past the end of the list
// or past the grid's fixed kRows.
AnalysisSet* SetOfRow(AnalysisSetList& list, int row)
{
    if (row < 0 || row >= kRows || row >= list.SetCount())
        return nullptr;
    return list.SetAt(row);
}

std::string ColumnTitle(int column)
{
    static const char* const titles[kColumns] = {" ", "Name", "Comment", "Visible", "Colored", "Selected",
                                                 "Disjunct."};
    return column >= 0 && column < kColumns ? titles[column] : "??";
}

// Relies on the four tick columns being numbered without a gap from kVisibleColumn to
// kDisjunctColumn.
bool IsCheckColumn(int column) { return column >= kVisibleColumn && column <= kDisjunctColumn; }

bool CellBool(AnalysisSetList& list, int row, int column)
{
    AnalysisSet* set = SetOfRow(list, row);
    if (set == nullptr)
        return false;
    // Answered before the display entry is fetched, because this flag belongs to the set and can
    // be read without an entry.
    if (column == kDisjunctColumn)
        return set->HasFlag(AnalysisSet::kDisjunct);
    const AnalysisSetDisplayEntry* entry = set->GetListEntry();
    if (entry == nullptr)
        return false;
    switch (column) {
    case kVisibleColumn: return entry->shown;
    case kColouredColumn: return entry->coloured;
    case kSelectedColumn: return entry->selected;
    default: return false;
    }
}

std::string CellText(AnalysisSetList& list, int row, int column)
{
    AnalysisSet* set = SetOfRow(list, row);
    if (set == nullptr)
        return {};
    switch (column) {
    case kColourColumn: return " ";
    case kNameColumn: return set->Name();
    case kCommentColumn: return set->Description();
    case kVisibleColumn:
    case kColouredColumn:
    case kSelectedColumn:
    case kDisjunctColumn: return CellBool(list, row, column) ? "true" : "false";
    default: return "0";
    }
}

bool SetText(AnalysisSetList& list, int row, int column, const std::string& text)
{
    AnalysisSet* set = SetOfRow(list, row);
    // Automatic factor sets keep their name and comment; every edit of their texts is turned down
    // here.
    if (set == nullptr || set->HasFlag(AnalysisSet::kAutoFactorSet))
        return false;
    if (column == kNameColumn) {
        // An empty name is refused, and an unchanged one returns false so that the caller sees no
        // change.
        if (text.empty() || text == set->Name())
            return false;
        set->SetName(text);
        return true;
    }
    if (column == kCommentColumn)
        set->SetProperties({}, text, set->Colour(), false, AnalysisSet::kDescriptionBit);
    return false;
}

// Keeps the rule that a coloured or selected set is also shown. Ticking Selected on a hidden set
// gives shown and selected; clearing Visible afterwards clears shown, coloured and selected
// together. Clearing Coloured or Selected leaves the set shown.
bool SetBool(AnalysisSetList& list, int row, int column, bool value)
{
    AnalysisSet* set = SetOfRow(list, row);
    if (set == nullptr)
        return false;
    if (column == kDisjunctColumn) {
        // The disjunct flag can be changed only on a set that is purely disjunctive; for others
        // the edit returns false.
        if (!set->IsPureDisjunctive())
            return false;
        set->SetProperties({}, {}, set->Colour(), value, AnalysisSet::kDisjunctBit);
        return true;
    }
    AnalysisSetDisplayEntry* entry = set->GetListEntry();
    if (entry == nullptr)
        return false;
    switch (column) {
    case kVisibleColumn:
        entry->shown = value;
        if (!value)
            entry->coloured = entry->selected = false;
        return true;
    case kColouredColumn:
        if (value)
            entry->shown = true;
        entry->coloured = value;
        return true;
    case kSelectedColumn:
        if (value)
            entry->shown = true;
        entry->selected = value;
        return true;
    default: return false;
    }
}

}  // namespace analysis_set_grid

// ---- Range-condition grid ---------------------------------------------------------------

namespace range_condition_grid {

namespace {

// The condition's parameter with its range recomputed for the condition's
// groups, or null when the list has no parameter of that id.
RangeParameter* UpdatedParameter(AnalysisSetList& list, int32_t columnId, std::vector<int32_t> groups)
{
    RangeParameter* parameter = nullptr;
    const int index = list.FindRangeParameter(columnId, &parameter);
    if (index < 0)
        return nullptr;
    list.UpdateParameterRanges(index, groups, true);
    return parameter;
}

// Working copy of one condition. Changing it has no effect on the set until Write is called with
// the mask bits of the changed fields.
struct Condition {
    int32_t columnId = 0;
    float lower = 0.0f;
    float upper = 0.0f;
    bool inverted = false;
    bool applied = false;
    std::vector<int32_t> groups;
    bool disjunctive = true;
    float parameter = 0.0f;
};

bool Read(const AnalysisSet& set, int row, Condition& c)
{
    return set.GetFilter(row, &c.columnId, &c.lower, &c.upper, &c.inverted, &c.applied, c.groups, &c.disjunctive,
                         &c.parameter);
}

void Write(AnalysisSet& set, int row, const Condition& c, unsigned mask)
{
    // The row is one of the set's conditions.
    static_cast<void>(set.SetFilter(row, c.columnId, c.lower, c.upper, c.inverted, c.applied, c.groups, c.disjunctive,
                                    c.parameter, mask));
}

}  // namespace

std::string ColumnTitle(int column)
{
    static const char* const titles[kColumns] = {"Active", "Groups", "Filter", "Min.", "Max.", "Inverted",
                                                 "Parameter"};
    return column >= 0 && column < kColumns ? titles[column] : "??";
}

bool HasRow(const AnalysisSet* set, int row) { return set != nullptr && row >= 0 && row < set->FilterCount(); }

// A missing set or row counts as read-only, so a caller that gets false may use the set and the
// row without further checks.
bool IsReadOnly(const AnalysisSet* set, int row)
{
    return !HasRow(set, row) || set->HasFlag(AnalysisSetList::kReadOnlyConditions) ||
           set->HasFlag(AnalysisSet::kAutoFactorSet);
}

bool IsCheckColumn(int column) { return column == kActiveColumn || column == kInvertedColumn; }

bool CellBool(const AnalysisSet* set, int row, int column)
{
    Condition c;
    if (!HasRow(set, row) || !Read(*set, row, c))
        return false;
    if (column == kActiveColumn)
        return c.applied;
    if (column == kInvertedColumn)
        return c.inverted;
    return false;
}

std::string CellText(AnalysisSetList& list, const AnalysisSet* set, int row, int column)
{
    Condition c;
    if (!HasRow(set, row) || !Read(*set, row, c))
        return {};
    switch (column) {
    case kActiveColumn: return c.applied ? "true" : "false";
    case kInvertedColumn: return c.inverted ? "true" : "false";
    case kGroupsColumn: {
        // Tested before "ALL", so an empty list reads "ANY" even when there are no groups at all
        // and the two sizes are equal.
        if (c.groups.empty())
            return "ANY";
        const int count = list.GroupCount();
        if (static_cast<int>(c.groups.size()) == count)
            return "ALL";
        std::string text;
        for (std::size_t i = 0; i < c.groups.size(); ++i) {
            // One index out of range replaces the whole text, names gathered so far included. With
            // three groups, {0, 9} gives "GROUP_1(NOT_AVAILABLE)", where 1 is the position in the
            // list.
            if (c.groups[i] < 0 || c.groups[i] >= count)
                return "GROUP_" + std::to_string(i) + "(NOT_AVAILABLE)";
            if (i > 0)
                text += ", ";
            text += list.GetGroupName(c.groups[i]);
        }
        return text;
    }
    case kFilterColumn: {
        const RangeParameter* parameter = list.GetRangeParameter(c.columnId);
        return parameter != nullptr ? parameter->title : "0";
    }
    case kMinColumn: return FormatG(c.lower);
    case kMaxColumn: return analysis_set_texts::IsInfiniteBound(c.upper) ? "INF" : FormatG(c.upper);
    case kParameterColumn: {
        const RangeParameter* parameter = list.GetRangeParameter(c.columnId);
        // Only parametric tests have a parameter value to show; a condition whose range parameter
        // is not found gets "-" as well.
        if (parameter == nullptr || parameter->kind != RangeParameterKind::ParametricTest)
            return "-";
        return FormatG(c.parameter);
    }
    default: return "0";
    }
}

// Returns true only when something was written. Each successful edit also makes the set visible,
// through Show at the end; the early returns leave both the set and its display entry alone.
bool SetText(AnalysisSetList& list, AnalysisSet* set, int row, int column, const std::string& text)
{
    Condition c;
    if (!HasRow(set, row) || set->HasFlag(AnalysisSetList::kReadOnlyConditions) || !Read(*set, row, c))
        return false;
    switch (column) {
    case kFilterColumn: {
        const auto& parameters = list.RangeParameters();
        int index = -1;
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            // Parameters are told apart by title here; of two with the same title the first is
            // taken.
            if (parameters[i]->title == text) {
                index = static_cast<int>(i);
                break;
            }
        }
        // Choosing the parameter already in use must not go further, as the code below would
        // replace the user's bounds by the full range.
        if (index < 0 || parameters[static_cast<std::size_t>(index)]->id == c.columnId)
            return false;
        const RangeParameter& parameter = *parameters[static_cast<std::size_t>(index)];
        std::vector<int32_t> groups = c.groups;
        // Has to precede the reads of dataMin and dataMax, which it brings up to date for the
        // condition's groups. With a range of 0 to 0.05 and a displayFactor of 100, the new bounds
        // are 0 and 5.
        list.UpdateParameterRanges(index, groups, true);
        c.columnId = parameter.id;
        c.lower = static_cast<float>(parameter.dataMin * parameter.displayFactor);
        c.upper = static_cast<float>(parameter.dataMax * parameter.displayFactor);
        c.inverted = false;
        Write(*set, row, c, AnalysisSet::kFilterColumn | AnalysisSet::kFilterLower | AnalysisSet::kFilterUpper |
                                AnalysisSet::kFilterInverted);
        break;
    }
    case kMinColumn:
    case kMaxColumn: {
        // The range is recomputed first because the expression is evaluated against the minimum
        // and maximum of the condition's own groups.
        const RangeParameter* parameter = UpdatedParameter(list, c.columnId, c.groups);
        if (parameter == nullptr || !IsBoundExpression(text))
            return false;
        const double minimum = parameter->dataMin * parameter->displayFactor;
        const double maximum = parameter->dataMax * parameter->displayFactor;
        float& bound = column == kMinColumn ? c.lower : c.upper;
        // Narrowed to float before the comparison: 0.1 as a double differs from the stored float
        // 0.1, so typing the same value again would otherwise count as a change.
        const float value = static_cast<float>(EvaluateValueExpression(text, minimum, maximum, bound));
        if (value == bound)
            return false;
        bound = value;
        Write(*set, row, c, column == kMinColumn ? AnalysisSet::kFilterLower : AnalysisSet::kFilterUpper);
        break;
    }
    case kParameterColumn: {
        double value = 0.0;
        if (!ReadWholeNumber(text, value))
            return false;
        c.parameter = static_cast<float>(value);
        Write(*set, row, c, AnalysisSet::kFilterParameter);
        break;
    }
    default: return false;
    }
    Show(*set);
    return true;
}

bool SetBool(AnalysisSetList&, AnalysisSet* set, int row, int column, bool value)
{
    Condition c;
    if (IsReadOnly(set, row) || !Read(*set, row, c))
        return false;
    if (column == kActiveColumn) {
        c.applied = value;
        Write(*set, row, c, AnalysisSet::kFilterApplied);
    } else if (column == kInvertedColumn) {
        // Ticking "Inverted" means the user wants the condition to act.
        c.inverted = value;
        // Both flags take the same value, so clearing "Inverted" clears "Active" too.
        c.applied = value;
        Write(*set, row, c, AnalysisSet::kFilterInverted | AnalysisSet::kFilterApplied);
    } else {
        return false;
    }
    return true;
}

// Changing the groups changes the range of the data, so the bounds are reset to the full new range
// and the user's own are dropped. When the list has no parameter for the condition, the groups are
// still stored and the old bounds stay.
bool SetGroups(AnalysisSetList& list, AnalysisSet* set, int row, const std::vector<int32_t>& groups)
{
    Condition c;
    if (IsReadOnly(set, row) || !Read(*set, row, c))
        return false;
    c.groups = groups;
    Write(*set, row, c, AnalysisSet::kFilterGroups);
    if (const RangeParameter* parameter = UpdatedParameter(list, c.columnId, c.groups)) {
        c.lower = static_cast<float>(parameter->dataMin * parameter->displayFactor);
        c.upper = static_cast<float>(parameter->dataMax * parameter->displayFactor);
        Write(*set, row, c, AnalysisSet::kFilterLower | AnalysisSet::kFilterUpper);
    }
    Show(*set);
    return true;
}

// The ticks are laid out as ANY, ALL, then one per group, so group g sits at g + 2. With three
// groups, {0, 2} ticks positions 2 and 4, and {0, 1, 2} ticks only position 1. groupCount must not
// be negative.
std::vector<bool> GroupChecks(const std::vector<int32_t>& groups, int groupCount)
{
    std::vector<bool> checks(static_cast<std::size_t>(groupCount) + 2, false);
    if (groups.empty()) {
        checks[0] = true;
    } else if (static_cast<int>(groups.size()) == groupCount) {
        checks[1] = true;
    } else {
        for (const int32_t g : groups) {
            if (g >= 0 && g < groupCount)
                checks[static_cast<std::size_t>(g) + 2] = true;
        }
    }
    return checks;
}

// Reverses GroupChecks. ANY gives an empty list, as does no tick at all; ALL is written out as
// every group, so with three groups it becomes {0, 1, 2}.
std::vector<int32_t> GroupsFromChecks(const std::vector<bool>& checks)
{
    std::vector<int32_t> groups;
    if (checks.size() < 2 || checks[0])
        return groups;
    const int groupCount = static_cast<int>(checks.size()) - 2;
    for (int g = 0; g < groupCount; ++g) {
        if (checks[1] || checks[static_cast<std::size_t>(g) + 2])
            groups.push_back(g);
    }
    return groups;
}

// Call it after the item's own tick has changed: it adjusts the other ticks to fit and needs the
// ANY and ALL entries to be there. ANY and ALL exclude each other and the single groups.
void AfterToggle(std::vector<bool>& checks, int item)
{
    const int n = static_cast<int>(checks.size());
    if (item < 0 || item >= n)
        return;
    if (item <= 1) {
        for (int i = 2; i < n; ++i)
            checks[static_cast<std::size_t>(i)] = false;
        checks[item == 0 ? 1 : 0] = false;
        return;
    }
    bool anyGroup = false;
    for (int i = 2; i < n; ++i)
        anyGroup = anyGroup || checks[static_cast<std::size_t>(i)];
    // Clearing the last single group falls back to ANY. Ticking every group one by one does not
    // tick ALL, but GroupsFromChecks gives the same list for both.
    if (!anyGroup) {
        checks[0] = true;
    } else {
        checks[0] = false;
        checks[1] = false;
    }
}

}  // namespace range_condition_grid
