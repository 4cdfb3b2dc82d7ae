// The rules behind the analysis-sets window that need no display: the
// texts of conditions, the cells of both grids and what editing them does,
// the command states, and the search for sets built on a set.

#include "core/analysisset/AnalysisSet.h"
#include "core/analysisset/AnalysisSets.h"
#include "model/results/AnalysisSetCommandStates.h"
#include "model/results/AnalysisSetDependencies.h"
#include "model/results/AnalysisSetGridCells.h"
#include "model/results/AnalysisSetList.h"
#include "model/results/AnalysisSetTexts.h"
#include "model/results/ColumnCatalogue.h"
#include "tests/model/results/ResultsTableFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Groups = std::vector<int32_t>;

// Gives the window rules a real list over the two-group data. The grid functions under test
// address a set by its row, which is its position in the list, so the order in which a test
// creates its sets fixes the row numbers it uses.
class AnalysisSetWindowRulesTest : public ResultsTableFixture {
protected:
    // The ranges have to be computed up front because edits of conditions read them: typed bounds
    // are limited by them, and a newly chosen parameter takes its bounds from them. The shared
    // cache is emptied first so that no range of another test's data is used.
    void SetUp() override
    {
        AnalysisSetList::ClearRangeCache();
        MakeTwoGroups();
        list_ = std::make_unique<AnalysisSetList>(comparison_);
        Groups groups;
        list_->UpdateParameterRanges(-1, groups, false);
    }

    // The name is set as given, without making it unique, so tests can create sets with equal
    // names.
    AnalysisSet& NewSet(const std::string& name, int32_t flags = 0)
    {
        AnalysisSets& sets = list_->Sets();
        AnalysisSet* set = sets.AppendSet(std::make_unique<AnalysisSet>(list_->NextSetId(), &sets));
        set->SetName(name);
        set->SetFlags(flags);
        return *set;
    }
    // The operand ids are not checked here. Tests pass 0 for an operand that is left open, or an
    // id that no set has.
    AnalysisSet& Operation(const std::string& name, int32_t first, int32_t second)
    {
        AnalysisSet& set = NewSet(name, AnalysisSet::kOperationDecides);
        set.SetOperation(AnalysisSet::kUnion, first, second);
        return set;
    }
    // The id must be one of the list's range parameters, as the result is dereferenced without a
    // check. The reference shows later range updates too.
    const RangeParameter& Parameter(int id) { return *list_->GetRangeParameter(id); }

    // Destroyed before the comparison of the base class, which it was built on.
    std::unique_ptr<AnalysisSetList> list_;
};

// ---- Texts ------------------------------------------------------------------------

TEST_F(AnalysisSetWindowRulesTest, ConditionTextsJoinTheirPiecesWithTheBlanksEachPieceBrings)
{
    struct Row {
        const char* name;
        int column;
        Groups groups;
        bool inverted;
        float lower;
        float upper;
        std::string expected;
    };
    // The double blanks are intended: a piece of text brings its own blank, so two meet before
    // "from" and before "not". An unknown parameter has no title, and the text then starts with
    // the blank of the next piece. The number in GROUP_1 is not the group's index, which is 7 in
    // that row.
    const Row rows[] = {
        {"any group", column_id::kAverage, {}, false, 1.0f, 2.5f,
         "Group Average Intensity of any in the range  from 1.000000 to 2.500000."},
        {"no upper bound", column_id::kRegulationFactor, {1}, false, 0.5f, AnalysisSetList::kInfiniteFactor,
         "Regulation factor of Treated in the range  from 0.500000 to INF."},
        {"all groups inverted", column_id::kTTest, {0, 1}, true, 0.0f, 0.05f,
         "Student T-test of all  not in the range  from 0.000000 to 0.050000."},
        {"missing group", column_id::kAverage, {0, 7, 1}, false, 0.0f, 1.0f,
         "Group Average Intensity of Control,GROUP_1(NOT_AVAILABLE),Treated in the range  from 0.000000 to "
         "1.000000."},
        {"unknown parameter", 999, {}, false, 0.0f, 1.0f, " of any in the range  from 0.000000 to 1.000000."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new set for each row, so the condition to describe is always number 0 and there is
        // never a number 1.
        AnalysisSet& set = NewSet(row.name, AnalysisSet::kFiltersDecide);
        set.AddFilter(row.column, row.lower, row.upper, row.inverted, true, row.groups, 0.0f);
        EXPECT_EQ(analysis_set_texts::ConditionText(*list_, set, 0), row.expected);
        // A condition number past the end gives an empty text, not an error.
        EXPECT_EQ(analysis_set_texts::ConditionText(*list_, set, 1), "");
    }
}

TEST_F(AnalysisSetWindowRulesTest, SetOperationsAndManualMembersHaveTheirLabels)
{
    EXPECT_EQ(analysis_set_texts::SetOperationText(0), "OR relation");
    EXPECT_EQ(analysis_set_texts::SetOperationText(1), "AND relation");
    EXPECT_EQ(analysis_set_texts::SetOperationText(2), "XOR relation");
    AnalysisSet& set = NewSet("hand");
    // A set without entries made by hand still gets the full sentence with zeros.
    EXPECT_EQ(analysis_set_texts::ManualMembersText(set), "Inserted 0, removed 0 superspots manually.");
}

// ---- Set grid ------------------------------------------------------------------------

TEST_F(AnalysisSetWindowRulesTest, SetGridShowsOneSetPerRowAndEmptyRowsBeyond)
{
    AnalysisSet& set = NewSet("Up \"regulated\" é");
    // Only the description is taken over. The empty name passed with it does not overwrite the
    // name set above.
    set.SetProperties({}, "a comment", set.Colour(), false, AnalysisSet::kDescriptionBit);
    namespace g = analysis_set_grid;
    struct Row {
        const char* name;
        int row;
        int column;
        std::string expected;
    };
    // An empty text means there is no set in that row, so the colour cell of an existing set gives
    // a blank instead. An unknown column in a row with a set gives "0". Row 300 lies beyond the
    // 256 rows of the table and is answered like any other empty row.
    const Row rows[] = {
        {"colour", 0, g::kColourColumn, " "},
        {"name with quotes and accent", 0, g::kNameColumn, "Up \"regulated\" é"},
        {"comment", 0, g::kCommentColumn, "a comment"},
        {"visible", 0, g::kVisibleColumn, "false"},
        {"disjunct", 0, g::kDisjunctColumn, "false"},
        {"unknown column", 0, 9, "0"},
        {"row beyond", 1, g::kNameColumn, ""},
        {"row past the table", 300, g::kNameColumn, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(g::CellText(*list_, row.row, row.column), row.expected);
    }
    EXPECT_EQ(g::ColumnTitle(6), "Disjunct.");
    // Columns are numbered from 0, so 6 is the last one with a title.
    EXPECT_EQ(g::ColumnTitle(7), "??");
}

// Set 255 fills the last row. Set 256 exists in the list, but no row leads to it.
TEST_F(AnalysisSetWindowRulesTest, SetGridShowsOnlyTheFirst256Sets)
{
    for (int i = 0; i < 300; ++i)
        NewSet("set " + std::to_string(i));
    EXPECT_EQ(analysis_set_grid::CellText(*list_, 255, 1), "set 255");
    EXPECT_EQ(analysis_set_grid::SetOfRow(*list_, 256), nullptr);
}

// Rows 0, 1 and 2 are the plain set, the auto factor set and the one whose name is typed again. A
// refused edit must both return false and leave the text alone, so the tests look at the set as
// well.
TEST_F(AnalysisSetWindowRulesTest, SetGridEditsNamesAndCommentsExceptOfAutoFactorSets)
{
    namespace g = analysis_set_grid;
    AnalysisSet& plain = NewSet("plain");
    // The flags are what make this an auto factor set. Its name and comment cannot be edited,
    // whatever the name is.
    AnalysisSet& automatic = NewSet("fac", AnalysisSetList::kAutoFactorSetFlags);
    automatic.AddFilter(column_id::kRegulationFactor, 0.0f, 2.0f, false, true, {}, 0.0f);
    NewSet("other");

    EXPECT_FALSE(g::SetText(*list_, 0, g::kNameColumn, ""));
    EXPECT_EQ(plain.Name(), "plain");
    // The name is already used by the third set. Typing does not go through the search for a
    // unique name, so two sets may now have the same one.
    EXPECT_TRUE(g::SetText(*list_, 0, g::kNameColumn, "other"));
    EXPECT_EQ(plain.Name(), "other") << "a typed name is kept as typed";
    g::SetText(*list_, 0, g::kCommentColumn, "note");
    EXPECT_EQ(plain.Description(), "note");

    EXPECT_FALSE(g::SetText(*list_, 1, g::kNameColumn, "renamed"));
    g::SetText(*list_, 1, g::kCommentColumn, "note");
    EXPECT_EQ(automatic.Name(), "fac");
    EXPECT_EQ(automatic.Description(), "");
    // Row 200 is inside the table, but no set stands there.
    EXPECT_FALSE(g::SetText(*list_, 200, g::kNameColumn, "x"));
}

// Coloured and selected both require shown. Switching one of them on therefore shows the set, and
// hiding the set switches both off.
TEST_F(AnalysisSetWindowRulesTest, DisplayChecksFollowEachOther)
{
    namespace g = analysis_set_grid;
    AnalysisSet& set = NewSet("shown");
    // Refers to the entry the list itself uses, so writing to it sets the starting state and
    // reading it gives the result of the edit.
    AnalysisSetDisplayEntry& entry = *set.GetListEntry();
    struct Row {
        const char* name;
        AnalysisSetDisplayEntry before;
        int column;
        bool value;
        AnalysisSetDisplayEntry after;
    };
    // The three values are shown, coloured and selected, in that order. Switching colour off is
    // the case without a side effect: {true, true, true} becomes {true, false, true}.
    const Row rows[] = {
        {"unticking visible clears all", {true, true, true}, g::kVisibleColumn, false, {false, false, false}},
        {"colouring a hidden set shows it", {false, false, false}, g::kColouredColumn, true, {true, true, false}},
        {"selecting a hidden set shows it", {false, false, false}, g::kSelectedColumn, true, {true, false, true}},
        {"uncolouring keeps it shown", {true, true, true}, g::kColouredColumn, false, {true, false, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Overwrites all three checks, so a row does not depend on what the row before left
        // behind.
        entry = row.before;
        EXPECT_TRUE(g::SetBool(*list_, 0, row.column, row.value));
        EXPECT_EQ(entry.shown, row.after.shown);
        EXPECT_EQ(entry.coloured, row.after.coloured);
        EXPECT_EQ(entry.selected, row.after.selected);
        EXPECT_EQ(g::CellBool(*list_, 0, row.column), row.value);
    }
}

// The sets are made in the order of their rows: 0 without conditions, 1 an auto factor set, 2
// conjunctive and 3 disjunctive. The first three must refuse the check.
TEST_F(AnalysisSetWindowRulesTest, DisjunctIsTakenOnlyByPurelyDisjunctiveSets)
{
    namespace g = analysis_set_grid;
    NewSet("no conditions");
    NewSet("fac", AnalysisSetList::kAutoFactorSetFlags)
        .AddFilter(column_id::kRegulationFactor, 0.0f, 2.0f, false, true, {}, 0.0f);
    AnalysisSet& conjunctive = NewSet("conjunctive", AnalysisSet::kFiltersDecide);
    conjunctive.AddFilter(column_id::kAverage, 0.0f, 2.0f, false, true, {0}, 0.0f);
    // The last argument limits the change to the disjunctive mark. The zeros and empty values
    // before it leave the parameter, bounds and groups of the condition as they are.
    ASSERT_TRUE(conjunctive.SetFilter(0, 0, 0, 0, false, false, {}, false, 0, AnalysisSet::kFilterDisjunctive));
    AnalysisSet& disjunctive = NewSet("disjunctive", AnalysisSet::kFiltersDecide);
    disjunctive.AddFilter(column_id::kAverage, 0.0f, 2.0f, false, true, {}, 0.0f);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const bool before = g::CellBool(*list_, row, g::kDisjunctColumn);
        // Tries the opposite of the current state, whatever that is. Asking for the state already
        // there would not show that the edit is refused.
        EXPECT_FALSE(g::SetBool(*list_, row, g::kDisjunctColumn, !before));
        EXPECT_EQ(g::CellBool(*list_, row, g::kDisjunctColumn), before);
    }
    EXPECT_TRUE(g::SetBool(*list_, 3, g::kDisjunctColumn, true));
    EXPECT_EQ(g::CellText(*list_, 3, g::kDisjunctColumn), "true");
}

// ---- Range-condition grid --------------------------------------------------------------

TEST_F(AnalysisSetWindowRulesTest, ConditionCellsShowGroupsParameterAndBounds)
{
    namespace r = range_condition_grid;
    AnalysisSet& set = NewSet("filtered", AnalysisSet::kFiltersDecide);
    // Five conditions, one for each kind of row: any group, all groups, one group, groups that are
    // missing and a parameter that is unknown.
    set.AddFilter(column_id::kAverage, 1.5f, 300.0f, false, true, {}, 0.0f);
    set.AddFilter(column_id::kRegulationFactor, 0.5f, AnalysisSetList::kInfiniteFactor, true, false, {0, 1}, 0.0f);
    set.AddFilter(column_id::kParametricTTest, 0.0f, 0.05f, false, true, {1}, 2.0f);
    set.AddFilter(column_id::kAverage, 0.0f, 1.0f, false, true, {0, 5, 9}, 0.0f);
    set.AddFilter(4242, 0.0f, 1.0f, false, true, {0}, 0.0f);
    struct Row {
        int row;
        std::vector<std::string> texts;
    };
    // No groups read as ANY, both groups of the fixture as ALL, and a single one by its name. If a
    // group is missing, the cell names that one instead of the list, even though group 0 exists.
    // Only the parametric test shows its extra value, here 2; the others show a dash. Row 5 is
    // past the last condition and stays blank.
    const Row rows[] = {
        {0, {"true", "ANY", "Group Average Intensity", "1.5", "300", "false", "-"}},
        {1, {"false", "ALL", "Regulation factor", "0.5", "INF", "true", "-"}},
        {2, {"true", "Treated", "Param. T-test", "0", "0.05", "false", "2"}},
        {3, {"true", "GROUP_1(NOT_AVAILABLE)", "Group Average Intensity", "0", "1", "false", "-"}},
        {4, {"true", "Control", "0", "0", "1", "false", "-"}},
        {5, {"", "", "", "", "", "", ""}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.row);
        for (int column = 0; column < r::kColumns; ++column)
            EXPECT_EQ(r::CellText(*list_, &set, row.row, column), row.texts[static_cast<std::size_t>(column)])
                << "column " << column;
    }
    // A column past the last gives "0" when there is a condition in the row, while no set at all
    // gives an empty text.
    EXPECT_EQ(r::CellText(*list_, &set, 0, 7), "0");
    EXPECT_EQ(r::CellText(*list_, nullptr, 0, 0), "");
    EXPECT_EQ(r::ColumnTitle(3), "Min.");
}

// A bound can be typed as a number or as an expression on its present value. What cannot be read
// leaves the cell as it was and returns false.
TEST_F(AnalysisSetWindowRulesTest, BoundsAndParameterTakeValueExpressions)
{
    namespace r = range_condition_grid;
    const RangeParameter& average = Parameter(column_id::kAverage);
    AnalysisSet& set = NewSet("filtered", AnalysisSet::kFiltersDecide);
    set.AddFilter(column_id::kAverage, 100.0f, 120.0f, false, true, {}, 0.0f);
    set.AddFilter(column_id::kParametricTTest, 0.0f, 0.05f, false, true, {}, 2.0f);
    Groups groups;
    list_->UpdateParameterRanges(list_->FindRangeParameter(column_id::kAverage), groups, true);
    const float maximum = static_cast<float>(average.dataMax);
    // The rows below need room for 100 doubled to 200. A smaller maximum would clamp that value
    // and hide the doubling.
    ASSERT_GT(maximum, 240.0f);
    char maximumText[64];
    // Formatted like the cells, so the texts can be compared directly.
    std::snprintf(maximumText, sizeof maximumText, "%g", maximum);
    // An empty `after` means the cell keeps its text.
    struct Row {
        const char* name;
        int row;
        int column;
        std::string text;
        bool changed;
        std::string after;
    };
    // The rows build on each other, so their order matters. The first raises the upper bound from
    // 120 to the maximum. Then 100 * 2 gives a lower bound of 200, and 200 * 100 = 20000 is cut
    // back to the maximum, before "<" takes it down to 0.
    const Row rows[] = {
        {"greater gives the maximum", 0, r::kMaxColumn, ">", true, maximumText},
        {"star equals doubles", 0, r::kMinColumn, "*=2", true, "200"},
        {"star equals is clamped to the maximum", 0, r::kMinColumn, "*=100", true, maximumText},
        {"less gives the minimum", 0, r::kMinColumn, "<", true, "0"},
        {"a word keeps the bound", 0, r::kMinColumn, "abc", false, ""},
        {"an empty text keeps the bound", 0, r::kMaxColumn, "", false, ""},
        {"a word is no parameter", 1, r::kParameterColumn, "abc", false, ""},
        {"a number is a parameter", 1, r::kParameterColumn, "3.5", true, "3.5"},
        {"a plain parameter shows no test value", 0, r::kParameterColumn, "3", true, "-"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Read before the edit, as the expected text for rows whose cell must not change.
        const std::string before = r::CellText(*list_, &set, row.row, row.column);
        EXPECT_EQ(r::SetText(*list_, &set, row.row, row.column, row.text), row.changed);
        EXPECT_EQ(r::CellText(*list_, &set, row.row, row.column), row.after.empty() ? before : row.after);
    }
    EXPECT_TRUE(set.GetListEntry()->shown) << "an edited set is shown";
}

// Choosing another parameter replaces the whole condition setting: the old bounds belong to
// another scale, so they give way to the full range of the new parameter, and the inversion is
// dropped.
TEST_F(AnalysisSetWindowRulesTest, ANewFilterTakesItsRangeAndIsNotInverted)
{
    namespace r = range_condition_grid;
    AnalysisSet& set = NewSet("filtered", AnalysisSet::kFiltersDecide);
    // Starts inverted, so that the check for "false" below shows the reset.
    set.AddFilter(column_id::kAverage, 100.0f, 120.0f, true, true, {}, 0.0f);
    EXPECT_FALSE(r::SetText(*list_, &set, 0, r::kFilterColumn, "no such parameter"));
    // Choosing the parameter the condition already has counts as no change, and its bounds are
    // kept.
    EXPECT_FALSE(r::SetText(*list_, &set, 0, r::kFilterColumn, "Group Average Intensity"));
    ASSERT_TRUE(r::SetText(*list_, &set, 0, r::kFilterColumn, "Student T-test"));
    const RangeParameter& test = Parameter(column_id::kTTest);
    EXPECT_EQ(r::CellText(*list_, &set, 0, r::kFilterColumn), "Student T-test");
    EXPECT_EQ(r::CellText(*list_, &set, 0, r::kInvertedColumn), "false");
    float lower = 0.0f;
    float upper = 0.0f;
    // The null pointers stand for fields that aren't wanted; only the two bounds are read.
    ASSERT_TRUE(set.GetFilterNoGroups(0, nullptr, &lower, &upper, nullptr, nullptr, nullptr, nullptr));
    // A condition holds its bounds in the units the user sees, so the range from the data has to
    // be multiplied by the display factor.
    EXPECT_FLOAT_EQ(lower, static_cast<float>(test.dataMin * test.displayFactor));
    EXPECT_FLOAT_EQ(upper, static_cast<float>(test.dataMax * test.displayFactor));
}

// Inverting a condition also applies it, and taking the inversion back also stops applying it. A
// condition of an auto factor set refuses edits of its cells and of its groups.
TEST_F(AnalysisSetWindowRulesTest, InvertedSetsActiveTooAndAutoFactorRowsStayUnchanged)
{
    namespace r = range_condition_grid;
    AnalysisSet& set = NewSet("filtered", AnalysisSet::kFiltersDecide);
    // Neither inverted nor applied, so both checks can be seen to change with one edit.
    set.AddFilter(column_id::kAverage, 100.0f, 120.0f, false, false, {}, 0.0f);
    EXPECT_TRUE(r::SetBool(*list_, &set, 0, r::kInvertedColumn, true));
    EXPECT_TRUE(r::CellBool(&set, 0, r::kInvertedColumn));
    EXPECT_TRUE(r::CellBool(&set, 0, r::kActiveColumn));
    EXPECT_TRUE(r::SetBool(*list_, &set, 0, r::kInvertedColumn, false));
    EXPECT_FALSE(r::CellBool(&set, 0, r::kActiveColumn));

    AnalysisSet& automatic = NewSet("fac", AnalysisSetList::kAutoFactorSetFlags);
    automatic.AddFilter(column_id::kRegulationFactor, 0.5f, 2.0f, false, true, {}, 0.0f);
    // A copy, so that the comparison at the end covers every field of the conditions after all the
    // refused edits.
    const std::vector<AnalysisSetFilter> before = automatic.Filters();
    EXPECT_TRUE(r::IsReadOnly(&automatic, 0));
    EXPECT_FALSE(r::SetBool(*list_, &automatic, 0, r::kActiveColumn, false));
    EXPECT_FALSE(r::SetText(*list_, &automatic, 0, r::kMaxColumn, ">"));
    EXPECT_FALSE(r::SetText(*list_, &automatic, 0, r::kFilterColumn, "Student T-test"));
    EXPECT_FALSE(r::SetGroups(*list_, &automatic, 0, {1}));
    EXPECT_EQ(automatic.Filters(), before);
}

TEST_F(AnalysisSetWindowRulesTest, GroupChecksFollowTheListRules)
{
    namespace r = range_condition_grid;
    using Checks = std::vector<bool>;
    // Item 0 is ANY, item 1 is ALL and the groups follow from item 2, so four groups give six
    // checks. Groups 1 and 3 are therefore items 3 and 5.
    EXPECT_EQ(r::GroupChecks({}, 4), (Checks{true, false, false, false, false, false}));
    // The complete list is shown as ALL alone, and the single groups stay unchecked.
    EXPECT_EQ(r::GroupChecks({0, 1, 2, 3}, 4), (Checks{false, true, false, false, false, false}));
    EXPECT_EQ(r::GroupChecks({1, 3}, 4), (Checks{false, false, false, true, false, true}));
    // The number of groups follows from the length: four checks minus ANY and ALL leave two, so
    // ALL becomes {0, 1}.
    EXPECT_EQ(r::GroupsFromChecks({false, true, false, false}), (Groups{0, 1}));
    EXPECT_EQ(r::GroupsFromChecks({false, false, true, false, true}), (Groups{0, 2}));
    // ANY outweighs the groups that are checked beside it and gives the empty list, which is how a
    // condition stores any group.
    EXPECT_EQ(r::GroupsFromChecks({true, false, true, true}), Groups{});

    struct Row {
        const char* name;
        Checks checks;  // after the user's toggle
        int item;
        Checks expected;
    };
    // After a toggle exactly one kind stays checked: ANY, ALL or single groups. Unchecking the
    // last group would leave nothing, so ANY takes over.
    const Row rows[] = {
        {"a group unchecks ANY", {true, false, true, false}, 2, {false, false, true, false}},
        {"the last group unchecked checks ANY", {false, false, false, false}, 2, {true, false, false, false}},
        {"ALL unchecks ANY and the groups", {true, true, true, true}, 1, {false, true, false, false}},
        {"ANY unchecks ALL and the groups", {true, true, true, false}, 0, {true, false, false, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A copy, because AfterToggle corrects the checks in place.
        Checks checks = row.checks;
        r::AfterToggle(checks, row.item);
        EXPECT_EQ(checks, row.expected);
    }
}

TEST_F(AnalysisSetWindowRulesTest, NewGroupsResetTheBoundsToTheirRange)
{
    namespace r = range_condition_grid;
    AnalysisSet& set = NewSet("filtered", AnalysisSet::kFiltersDecide);
    // The bounds 120 to 130 are narrower than the range of the data, so keeping them would be
    // noticed.
    set.AddFilter(column_id::kAverage, 120.0f, 130.0f, false, true, {}, 0.0f);
    ASSERT_TRUE(r::SetGroups(*list_, &set, 0, {1}));
    EXPECT_EQ(r::CellText(*list_, &set, 0, r::kGroupsColumn), "Treated");
    // The average is compared with the range the list holds after the group change. For the
    // treated group alone that is 50 to 400 in this data.
    const RangeParameter& average = Parameter(column_id::kAverage);
    float lower = 0.0f;
    float upper = 0.0f;
    ASSERT_TRUE(set.GetFilterNoGroups(0, nullptr, &lower, &upper, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FLOAT_EQ(lower, static_cast<float>(average.dataMin));
    EXPECT_FLOAT_EQ(upper, static_cast<float>(average.dataMax));
}

// ---- Command states -------------------------------------------------------------------

TEST_F(AnalysisSetWindowRulesTest, CommandStatesFollowTheSelection)
{
    namespace c = analysis_set_commands;
    using K = c::ItemKind;
    // A row lists only the commands it is about. Commands in neither list are not checked, so a
    // new command does not break the existing rows.
    struct Row {
        const char* name;
        c::Context context;
        std::vector<int> enabled;
        std::vector<int> disabled;
        bool manipulation;
    };
    // The facts stand for items of the window's tree, so no window is needed. Fields left out at
    // the end, as for the operand and the conditions, take their defaults.
    const c::ItemFacts plainSet{K::Set, AnalysisSet::kFiltersDecide, 1, 0, false, true, true};
    const c::ItemFacts emptySet{K::Set, 0, 0, 0, false, false, false};
    const c::ItemFacts autoSet{K::Set, AnalysisSetList::kAutoFactorSetFlags, 1, 0, false, true, true};
    const c::ItemFacts halfOperation{K::Set, AnalysisSet::kOperationDecides, 0, 1, false, true, true};
    const c::ItemFacts operation{K::Operation, AnalysisSet::kOperationDecides, 0, 2, true, true, true};
    const c::ItemFacts operand{K::Operand, AnalysisSet::kOperationDecides, 0, 0, true};
    const c::ItemFacts autoCondition{K::Condition, AnalysisSetList::kAutoFactorSetFlags, 1};
    const c::ItemFacts condition{K::Condition, AnalysisSet::kFiltersDecide, 1};
    // An auto factor set can be deleted, but not copied, renamed, exported or extended, and its
    // condition can't even be deleted. A set that has conditions offers no new set operation,
    // while an empty one offers both. The last value of the context tells that the clipboard is
    // empty, which alone switches off pasting for the empty set.
    const Row rows[] = {
        {"nothing selected", {{}, false, true}, {c::kNewSet}, {c::kImport, c::kDelete, c::kExpand, c::kCollapse},
         false},
        {"built from others", {{}, true, true}, {c::kImport}, {}, false},
        {"a set with conditions", {{plainSet}, false, false},
         {c::kCopy, c::kRename, c::kDelete, c::kExport, c::kNewCondition, c::kPaste, c::kCollapse},
         {c::kNewSetOperationMenu, c::kExpand}, true},
        {"an empty set with an empty clipboard", {{emptySet}, false, true},
         {c::kNewSetOperationMenu, c::kNewCondition}, {c::kPaste, c::kExpand, c::kCollapse}, true},
        {"an auto factor set", {{autoSet}, false, false}, {c::kDelete},
         {c::kCopy, c::kRename, c::kExport, c::kNewCondition, c::kPaste}, false},
        {"a set operation lacking an operand", {{halfOperation}, false, false}, {c::kDelete},
         {c::kExport, c::kNewCondition}, true},
        {"a set-operation item", {{operation}, false, false},
         {c::kDelete, c::kModifySetOperationMenu, c::kModifyAnd, c::kModifyOr, c::kModifyXor}, {c::kChooseOperand},
         false},
        {"an operand item", {{operand}, false, false}, {c::kModifySetOperationMenu, c::kChooseOperand},
         {c::kModifyAnd, c::kModifyOr, c::kModifyXor, c::kDelete}, false},
        {"a condition of an auto factor set", {{autoCondition}, false, false}, {}, {c::kCopy, c::kDelete}, false},
        {"a condition", {{condition}, false, false}, {c::kCopy, c::kDelete}, {}, false},
        {"two sets", {{plainSet, emptySet}, false, false}, {c::kCopy, c::kDelete, c::kCollapse}, {c::kExpand},
         true},
        {"a set and an operand", {{plainSet, operand}, false, false}, {}, {c::kCopy, c::kDelete}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts from fresh states for each row, so nothing enabled by one selection carries over
        // to the next.
        const c::States states = c::Compute(c::States{}, row.context);
        for (const int id : row.enabled)
            EXPECT_TRUE(states.IsEnabled(id)) << id;
        for (const int id : row.disabled)
            EXPECT_FALSE(states.IsEnabled(id)) << id;
        EXPECT_EQ(states.manipulation, row.manipulation);
    }
    // The operator that is checked in the menu is known only when a set-operation item is
    // selected, so it is tested apart from the table.
    const c::States checked = c::Compute(c::States{}, {{operation}, false, false});
    EXPECT_EQ(checked.checkedOperator, 2);
}

// ---- Dependencies ---------------------------------------------------------------------

TEST_F(AnalysisSetWindowRulesTest, DependentsAreTheSetOperationsThatReachASet)
{
    AnalysisSet& a = NewSet("A", AnalysisSet::kFiltersDecide);
    AnalysisSet& b = NewSet("B", AnalysisSet::kFiltersDecide);
    // P is built on A and B, and Q on B and P, so Q reaches A only through P. The last set names
    // an id that no set has, but reaches A through its second operand.
    AnalysisSet& p = Operation("P", a.Id(), b.Id());
    AnalysisSet& q = Operation("Q", b.Id(), p.Id());
    AnalysisSet& other = Operation("other", b.Id(), 0);
    Operation("broken", 999, a.Id());
    AnalysisSets& sets = list_->Sets();

    auto names = [](const std::vector<AnalysisSet*>& found) {
        std::vector<std::string> result;
        for (const AnalysisSet* set : found)
            result.push_back(set->Name());
        return result;
    };
    using Names = std::vector<std::string>;
    // The results come in list order, and a set that is reached on two ways is named once. The
    // unknown operand of the last set does not stop the search at its other operand.
    EXPECT_EQ(names(DependentsToDelete(sets, a, {})), (Names{"P", "Q", "broken"}));
    EXPECT_EQ(names(DependentsToDelete(sets, a, {&q})), (Names{"P", "broken"}))
        << "a set selected later is deleted on its own turn";
    EXPECT_EQ(names(DependentsToDelete(sets, p, {})), (Names{"Q"}));
    // A set may become an operand if it is neither the edited set nor built on it, since otherwise
    // the choice would close a loop. For P this also rules out Q.
    EXPECT_EQ(names(OperandCandidates(sets, q)), (Names{"A", "B", "P", "other", "broken"}))
        << "P is built on by Q, not on Q";
    EXPECT_EQ(names(OperandCandidates(sets, p)), (Names{"A", "B", "other", "broken"}));
    EXPECT_EQ(names(OperandCandidates(sets, other)), (Names{"A", "B", "P", "Q", "broken"}));
}

TEST_F(AnalysisSetWindowRulesTest, AStoredLoopEndsTheSearch)
{
    AnalysisSet& a = NewSet("A", AnalysisSet::kFiltersDecide);
    // Created without operands, because Y must exist before X can refer to it. Afterwards X uses Y
    // and Y uses X, with A as the way out of the loop.
    AnalysisSet& x = NewSet("X", AnalysisSet::kOperationDecides);
    AnalysisSet& y = Operation("Y", x.Id(), a.Id());
    x.SetOperation(AnalysisSet::kUnion, y.Id(), 0);
    AnalysisSet& z = Operation("Z", x.Id(), 0);
    // Each query below gets a search of its own, because the object keeps marks from the query it
    // has run.
    AnalysisSetDependencies search(list_->Sets());
    // The marks stand at list positions A, X, Y, Z. Y uses A directly, X reaches it through Y, and
    // Z through X; A itself is not marked.
    EXPECT_EQ(search.MarkDependents(&a), (std::vector<uint8_t>{0, 1, 1, 1}));
    AnalysisSetDependencies again(list_->Sets());
    // The one mark stands at Z's own position. X and Y run in their loop without reaching Z and
    // stay unmarked.
    EXPECT_EQ(again.MarkDependents(&z), (std::vector<uint8_t>{0, 0, 0, 1}));
    // The search itself, its on-path marks cutting the loop.
    AnalysisSetDependencies single(list_->Sets());
    // The arguments are list positions: first the set to start from, then the one to look for.
    EXPECT_TRUE(single.DependsOn(3, 0)) << "Z reaches A through X and Y";
    AnalysisSetDependencies unrelated(list_->Sets());
    EXPECT_FALSE(unrelated.DependsOn(1, 3)) << "X never reaches Z";
}

TEST_F(AnalysisSetWindowRulesTest, ADeepChainIsSearchedWithoutDeepRecursion)
{
    // Deep enough that a search which called itself once per level would risk running out of
    // stack.
    const int depth = 10000;
    AnalysisSet& bottom = NewSet("bottom", AnalysisSet::kFiltersDecide);
    std::vector<AnalysisSet*> chain;
    int32_t previous = bottom.Id();
    for (int i = 0; i < depth; ++i) {
        // Each set has the one before it as its only real operand, so the whole chain rests on the
        // bottom set.
        chain.push_back(&Operation("op " + std::to_string(i), previous, 0));
        previous = chain.back()->Id();
    }
    AnalysisSets& sets = list_->Sets();
    EXPECT_EQ(DependentsToDelete(sets, bottom, {}).size(), static_cast<std::size_t>(depth));
    // The first operation is excluded as the edited set, and the 9999 above it because they are
    // built on it.
    EXPECT_EQ(OperandCandidates(sets, *chain.front()).size(), 1u) << "only the bottom set stays";
    // The chain closed into a loop still ends.
    AnalysisSet& top = *chain.back();
    // The first operation now uses the last one, so all 10000 form a loop. The bottom set stays
    // its first operand, and therefore each of them still reaches it and is counted once.
    chain.front()->SetOperation(AnalysisSet::kUnion, bottom.Id(), top.Id());
    EXPECT_EQ(DependentsToDelete(sets, bottom, {}).size(), static_cast<std::size_t>(depth));
}

}  // namespace
