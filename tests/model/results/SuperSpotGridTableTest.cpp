// The superspot results table: its grid layout over groups and gels, cell
// texts and labels, missing values, reference groups, hidden columns,
// colours, and sorting.
#include "model/results/CellColour.h"
#include "model/results/ColumnCatalogue.h"
#include "model/results/SuperSpotGridTable.h"

#include "tests/model/results/ResultsTableFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Each test starts from the four superspots of MakeTwoGroups in the order they were added, so grid
// rows 1 to 4 hold 57, 12, 30 and 8 until something sorts them. Row 0 is a header row inside the
// grid, which is why grid rows run one ahead of the superspot positions.
class SuperSpotGridTableTest : public ResultsTableFixture {
protected:
    void SetUp() override
    {
        // The order matters: the gels and joined superspots must exist and the columns must be
        // registered before Refresh builds rows and columns from them.
        MakeTwoGroups();
        RegisterColumnCatalogue(table_);
        table_.Refresh();
    }

    // The grid texts of a data row, all columns.
    std::vector<std::string> RowTexts(int row) const
    {
        std::vector<std::string> texts;
        for (int col = 0; col < table_.GetNumberCols(); ++col)
            texts.push_back(table_.GetValue(row, col));
        return texts;
    }
    std::vector<std::string> Labels() const
    {
        std::vector<std::string> labels;
        for (int col = 0; col < table_.GetNumberCols(); ++col)
            labels.push_back(table_.GetColLabelValue(col));
        return labels;
    }
    // The ids of the superspots in row order.
    std::vector<std::string> IdColumn() const
    {
        std::vector<std::string> ids;
        // Starts at 1 to skip the header row, which holds gel names and no superspot.
        for (int row = 1; row < table_.GetNumberRows(); ++row)
            ids.push_back(table_.GetValue(row, 0));
        return ids;
    }
    // The grid column with that label, -1 when none.
    int ColumnOf(const std::string& label) const
    {
        // Looked up by label at each use, because showing or hiding a column shifts the positions
        // of those after it.
        for (int col = 0; col < table_.GetNumberCols(); ++col) {
            if (table_.GetColLabelValue(col) == label)
                return col;
        }
        return -1;
    }

    // Built while the comparison is still empty, since members are constructed before SetUp runs;
    // the content comes with the first Refresh. The base class, and with it comparison_, is
    // constructed earlier, so the pointer is valid here.
    SuperSpotGridTable table_{&comparison_};
};

TEST_F(SuperSpotGridTableTest, DefaultColumnsAreLaidOutPerGelAndPerGroup)
{
    EXPECT_EQ(table_.GetGroupCount(), 2);
    EXPECT_TRUE(table_.HasGroupStatistics());
    // Four superspots and the header row. The nine columns below are the ID, then for each of the
    // two groups two intensities, a factor and an average: 1 + 2 * (2 + 2).
    EXPECT_EQ(table_.GetNumberRows(), 5);
    const std::vector<std::string> labels = {"ID",    "I.1.1", "I.1.2", "Fac.1", "Avg.1",
                                             "I.2.1", "I.2.2", "Fac.2", "Avg.2"};
    EXPECT_EQ(Labels(), labels);
    EXPECT_EQ(table_.GetRowLabelValue(0), "");
    EXPECT_EQ(table_.GetRowLabelValue(3), "3");
    // Row 0 names each gel above its first spot column.
    EXPECT_EQ(RowTexts(0), (std::vector<std::string>{"", "c1", "c2", "", "", "t1", "t2", "", ""}));
}

TEST_F(SuperSpotGridTableTest, CellTextsShowValuesAndWhatIsNotAvailable)
{
    struct Row {
        const char* name;
        int row;
        std::vector<std::string> texts;
    };
    // Averages are geometric: for 57, sqrt(100 * 400) = 200 and sqrt(200 * 800) = 400, which gives
    // the factor 400 / 200 = 2. A missing spot is left out and does not count as zero, so 12
    // averages 50 on the treated side and its factor is 50 / 100. An excluded spot still shows its
    // own intensity.
    const Row rows[] = {
        {"all spots", 1, {"57", "100.000", "400.000", "N.A.", "200.000", "200.000", "800.000", "2.0000", "400.000"}},
        {"missing on one gel", 2,
         {"12", "100.000", "100.000", "N.A.", "100.000", "N.A.", "50.000", "0.5000", "50.000"}},
        {"missing from the reference", 3,
         {"30", "N.A.", "N.A.", "N.A.", "N.A.", "300.000", "300.000", "N.A.", "300.000"}},
        {"excluded spot", 4, {"8", "100.000", "100.000", "N.A.", "100.000", "100.000", "100.000", "1.0000", "100.000"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RowTexts(row.row), row.texts);
    }
}

TEST_F(SuperSpotGridTableTest, IntegersWithoutValueShowXAndPercentagesShowTimesHundred)
{
    table_.SetColumnVisible(column_id::kSpotId, true);
    table_.SetColumnVisible(column_id::kCoefficientOfVariation, true);
    // Only the columns changed, so recounting them is enough and the rows need no rebuild.
    table_.UpdateColumnCount();
    // Superspot 12 has no spot on t1.
    EXPECT_EQ(table_.GetValue(2, ColumnOf("Spot ID.2.1")), "X");
    // The second spot appended to t2, after the one of superspot 57.
    EXPECT_EQ(table_.GetValue(2, ColumnOf("Spot ID.2.2")), "2");
    // Equal intensities have no deviation: 0.00%.
    EXPECT_EQ(table_.GetValue(2, ColumnOf("CV.1")), "0.00%");
    // Superspot 30 has no spot in the control, so there is nothing to take a deviation of, unlike
    // the zero deviation above.
    EXPECT_EQ(table_.GetValue(3, ColumnOf("CV.1")), "N.A.");
}

TEST_F(SuperSpotGridTableTest, CoefficientOfVariationShowsAsPercentWithTwoDecimals)
{
    // exp(sd) - 1 = 0.153 for two values whose ratio is 1.153^sqrt(2).
    const float ratio = static_cast<float>(std::pow(1.153, std::sqrt(2.0)));
    SuperSpot& superSpot = AddSuperSpot(99, {{0, 100.0f}, {1, 100.0f * ratio}});
    Join();
    (void)superSpot;
    table_.SetColumnVisible(column_id::kCoefficientOfVariation, true);
    // The added superspot needs a new row, so the whole table is rebuilt here; it lands in row 5,
    // behind the four from SetUp.
    table_.Refresh();
    EXPECT_EQ(table_.GetValue(5, ColumnOf("CV.1")), "15.30%");
}

TEST_F(SuperSpotGridTableTest, AGroupThatIsItsOwnReferenceHasNoComparisonValues)
{
    // Replaces the hidden list with intensity alone, which brings the test columns into view. The
    // list must not be empty, as an empty one is ignored.
    table_.SetHiddenColumns({column_id::kIntensity});
    table_.UpdateColumnCount();
    for (const char* label : {"Fac.1", "T.1", "F.1", "M-Whit..1", "KS.1"}) {
        SCOPED_TRACE(label);
        // Stops before a missing label would pass -1 to GetValue as a column.
        ASSERT_GE(ColumnOf(label), 0);
        EXPECT_EQ(table_.GetValue(1, ColumnOf(label)), "N.A.");
    }
    // Compared with the control, two gels each side: the tests run.
    EXPECT_NE(table_.GetValue(1, ColumnOf("M-Whit..2")), "N.A.");
    // With the treated group as the control's reference, the control's
    // factor is the inverse.
    table_.SetReferenceGroup(0, 1);
    // Control average over treated average, 200 / 400. It is read before the Refresh below, so the
    // new reference works without a rebuild.
    EXPECT_EQ(table_.GetValue(1, ColumnOf("Fac.1")), "0.5000");
    table_.Refresh();
    EXPECT_EQ(table_.GetReferenceGroup(0), 1) << "a rebuild keeps the reference groups";
}

// "Edit Puzzle Info..." with a fraction id on one gel of a group zeroed the
// group's factors: every row where that gel has a spot showed Avg "N.A." and
// Fac "0.0000", a factor that says the protein is missing from a group that
// holds it.
TEST_F(SuperSpotGridTableTest, AFractionOnOneGelOfAGroupLeavesItsAverageAndFactorNotAvailable)
{
    struct Row {
        const char* name;
        const char* fractionT1;
        const char* fractionT2;
        std::vector<std::string> superspot57;  // Fac.2, Avg.2
        std::vector<std::string> superspot12;  // no spot on t1
    };
    // The rows run in order on the same gels, so the last one shows that clearing the fractions
    // restores the first result. With one fraction on both gels the average is arithmetic: (200 +
    // 800) / 2 = 500, and 500 / 200 = 2.5. Superspot 12 has its only treated spot on t2, so it
    // never mixes gels with and without a fraction and stays at 50.
    const Row rows[] = {
        {"no fractions", "", "", {"2.0000", "400.000"}, {"0.5000", "50.000"}},
        {"a fraction on t2 only: gels with and without", "", "F1", {"N.A.", "N.A."}, {"0.5000", "50.000"}},
        {"one fraction on both: the run's mean", "F1", "F1", {"2.5000", "500.000"}, {"0.5000", "50.000"}},
        {"cleared again", "", "", {"2.0000", "400.000"}, {"0.5000", "50.000"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both gels are set in every row, empty texts included, so no fraction is left over from
        // the row before.
        EXPECT_TRUE(GelAt(2).InfoRecord().SetPuzzleInfo(row.fractionT1, ""));
        EXPECT_TRUE(GelAt(3).InfoRecord().SetPuzzleInfo(row.fractionT2, ""));
        table_.Refresh();
        EXPECT_EQ(table_.GetValue(1, ColumnOf("Fac.2")), row.superspot57[0]);
        EXPECT_EQ(table_.GetValue(1, ColumnOf("Avg.2")), row.superspot57[1]);
        EXPECT_EQ(table_.GetValue(2, ColumnOf("Fac.2")), row.superspot12[0]);
        EXPECT_EQ(table_.GetValue(2, ColumnOf("Avg.2")), row.superspot12[1]);
    }
}

TEST_F(SuperSpotGridTableTest, HiddenColumnsFollowTheStoredListUnlessItIsEmpty)
{
    const std::vector<int> before = table_.GetHiddenColumnIds();
    table_.SetHiddenColumns({});
    // An empty list leaves the current hidden columns as they were instead of showing everything.
    EXPECT_EQ(table_.GetHiddenColumnIds(), before);

    table_.SetHiddenColumns({column_id::kEuid, column_id::kIntensity});
    table_.UpdateColumnCount();
    EXPECT_EQ(table_.GetHiddenColumnIds(), (std::vector<int>{column_id::kEuid, column_id::kIntensity}));
    // 7 superspot columns, 9 spot columns per gel, 8 group columns per group.
    EXPECT_EQ(table_.GetNumberCols(), 7 + 4 * 9 + 2 * 8);
    // Both id lists include hidden columns: 7 + 9 + 8 visible and 2 hidden make 26, and the 9
    // visible spot columns with the hidden intensity make 10.
    EXPECT_EQ(table_.GetColumnIds().size(), 26u);
    EXPECT_EQ(table_.GetSpotColumnIds().size(), 10u);
}

TEST_F(SuperSpotGridTableTest, CellsOutsideTheTableLocateNothing)
{
    table_.SetHiddenColumns({column_id::kIntensity, column_id::kRegulationFactor, column_id::kAverage});
    // Hides whatever the list above left visible except the ID, so neither groups nor gels have a
    // column and column 1 already lies past the end.
    for (int id : table_.GetColumnIds()) {
        if (id != column_id::kId)
            table_.SetColumnVisible(id, false);
    }
    table_.UpdateColumnCount();
    EXPECT_EQ(table_.GetNumberCols(), 1);
    EXPECT_EQ(table_.LocateCell(1, 1).column, nullptr);
    EXPECT_EQ(table_.LocateCell(1, -1).column, nullptr);

    // A table without a comparison still has its header row and the ID column, and has to answer
    // for them without reading any gel.
    SuperSpotGridTable noGroups(nullptr);
    RegisterColumnCatalogue(noGroups);
    noGroups.Refresh();
    EXPECT_EQ(noGroups.GetNumberRows(), 1);
    EXPECT_EQ(noGroups.GetNumberCols(), 1);
    EXPECT_EQ(noGroups.LocateCell(0, 1).column, nullptr);
    EXPECT_EQ(noGroups.GetValue(0, 0), "");
}

TEST_F(SuperSpotGridTableTest, SortingARealColumnTwiceGivesLargestThenSmallestWithNotAvailableLast)
{
    const int average = ColumnOf("Avg.1");  // 57: 200, 12: 100, 30: N.A., 8: 100
    // The first sort by a column puts the largest value first and a repeat on the same column
    // turns the order round. Superspot 30 has no control average and stays last both ways, so the
    // second order is not simply the first reversed.
    table_.SortByColumnIndex(average);
    std::vector<std::string> ids = IdColumn();
    EXPECT_EQ(ids.front(), "57");
    EXPECT_EQ(ids.back(), "30");
    table_.SortByColumnIndex(average);
    ids = IdColumn();
    // Superspots 12 and 8 tie at 100, so the test accepts either one in front.
    EXPECT_TRUE(ids.front() == "12" || ids.front() == "8");
    EXPECT_EQ(ids[2], "57");
    EXPECT_EQ(ids.back(), "30");
    // The sort remembers where its column belongs: Avg.1 is a column of the first group and of no
    // single gel, hence -1.
    EXPECT_EQ(table_.SortGroup(), 0);
    EXPECT_EQ(table_.SortGel(), -1);
    // The experiment's own superspot order follows the table.
    EXPECT_EQ(multiMatch_.SuperSpotAt(3)->DatabaseId(), 30);
}

TEST_F(SuperSpotGridTableTest, SortingByIdOrdersNumbersNotTexts)
{
    // Direction 1 puts the largest first and -1 the smallest; the two -1 before it stand for no
    // group and no gel. Compared as texts, 8 would come before 57 in the descending order.
    table_.SortRows(table_.FindColumn(column_id::kId), -1, -1, 1);
    EXPECT_EQ(IdColumn(), (std::vector<std::string>{"57", "30", "12", "8"}));
    table_.SortRows(table_.FindColumn(column_id::kId), -1, -1, -1);
    EXPECT_EQ(IdColumn(), (std::vector<std::string>{"8", "12", "30", "57"}));
    // Sorting again as last time keeps the order.
    EXPECT_TRUE(table_.ReapplySort());
    EXPECT_EQ(IdColumn(), (std::vector<std::string>{"8", "12", "30", "57"}));
}

TEST_F(SuperSpotGridTableTest, SortingASpotColumnPutsSuperspotsWithoutSpotLast)
{
    const int onT1 = ColumnOf("I.2.1");  // 57: 200, 12: none, 30: 300, 8: 100
    table_.SortByColumnIndex(onT1);
    EXPECT_EQ(IdColumn(), (std::vector<std::string>{"30", "57", "8", "12"}));
    table_.SortByColumnIndex(onT1);
    EXPECT_EQ(IdColumn(), (std::vector<std::string>{"8", "57", "30", "12"}));
    // The gel is counted over all compared gels, not within its group: t1 is the first gel of the
    // second group and has index 2.
    EXPECT_EQ(table_.SortGel(), 2);
}

TEST_F(SuperSpotGridTableTest, CellColoursComeFromTheGroupsAndTheSelection)
{
    const RgbColour shadedControl = MakeShadedColour(kControlColour);
    EXPECT_EQ(table_.GetAttr(0, ColumnOf("Avg.1")).background, kControlColour);
    EXPECT_EQ(table_.GetAttr(1, ColumnOf("Avg.1")).background, shadedControl);
    EXPECT_EQ(table_.GetAttr(1, 0).background, kWhiteColour);
    EXPECT_EQ(table_.GetAttr(1, 0).horizontal, CellAlignment::Left);
    EXPECT_EQ(table_.GetAttr(1, ColumnOf("I.1.1")).horizontal, CellAlignment::Right);
    // The header of a gel spans its spot columns.
    EXPECT_EQ(table_.GetAttr(0, ColumnOf("I.1.1")).columnSpan, 1);
    // A dark group colour gets white header text.
    EXPECT_EQ(table_.GetAttr(0, ColumnOf("I.2.1")).textColour, kWhiteColour);
    // No spot: grey text; an excluded spot: grey background.
    EXPECT_EQ(table_.GetAttr(2, ColumnOf("I.2.1")).textColour, (RgbColour{120, 120, 120}));
    EXPECT_EQ(table_.GetAttr(4, ColumnOf("I.1.1")).background, (RgbColour{180, 180, 180}));

    // A wholly selected superspot is darker, and bold on the current gel.
    ComparedSuperSpot(*table_.GetRowSuperSpotPointer(0), comparison_).SelectSpots(true);
    table_.SetCurrentGel(&GelAt(0));
    const CellAttributes onCurrent = table_.GetAttr(1, ColumnOf("I.1.1"));
    EXPECT_TRUE(onCurrent.bold);
    // On the current gel the darkening starts from the full group colour, while the average cell
    // below starts from the shaded one.
    EXPECT_EQ(onCurrent.background, ScaleColour(kControlColour, 0.8));
    EXPECT_EQ(table_.GetAttr(1, ColumnOf("Avg.1")).background, ScaleColour(shadedControl, 0.8));
}

TEST_F(SuperSpotGridTableTest, FactorCellsTakeTheRegulationClassColourWhenAsked)
{
    // Both 2 and 0.5 lie between the limits 0.3 and 3 and so take the middle colour. Its value
    // reads the same in either byte order, so the expected green does not depend on which end
    // holds red.
    comparison_.SetClassColours({0x0000FF, 0x00FF00, 0xFF0000});  // below 0.3, to 3, from 3
    const int factor = ColumnOf("Fac.2");
    const RgbColour tint = MakeShadedColour(kTreatedColour);
    EXPECT_EQ(table_.GetAttr(1, factor).background, tint) << "only when asked";
    table_.SetColourFactorCells(true);
    EXPECT_EQ(table_.GetAttr(1, factor).background, (RgbColour{0, 255, 0})) << "factor 2";
    EXPECT_EQ(table_.GetAttr(2, factor).background, (RgbColour{0, 255, 0})) << "factor 0.5";
    // The control is its own reference: no factor, no class colour.
    EXPECT_EQ(table_.GetAttr(1, ColumnOf("Fac.1")).background, MakeShadedColour(kControlColour));
}

TEST_F(SuperSpotGridTableTest, ARebuildNotesAChangedNumberOfComparedGels)
{
    // Clears whatever the Refresh in SetUp noted, so that the flag tells only of what follows.
    table_.ClearGelsChanged();
    table_.Refresh();
    EXPECT_FALSE(table_.GelsChanged());
    // Takes t2 out of the comparison only; the fixture still owns the gel.
    comparison_.RemoveGel(&GelAt(3));
    table_.Refresh();
    EXPECT_TRUE(table_.GelsChanged());
    EXPECT_EQ(table_.GetGroupGelCount(1), 1);
    // One group with a single gel is enough to turn this off, although the control still has two.
    EXPECT_FALSE(table_.HasGroupStatistics()) << "a group of one gel";
    // The ID, one intensity for each of the three gels left, and factor and average for both
    // groups: 8.
    EXPECT_EQ(table_.GetNumberCols(), 1 + 3 + 2 * 2);
}

TEST_F(SuperSpotGridTableTest, EditableTextColumnsTakeTheirTexts)
{
    table_.SetColumnVisible(column_id::kName, true);
    table_.UpdateColumnCount();
    const int name = ColumnOf("Name");
    EXPECT_FALSE(table_.GetAttr(1, name).readOnly);
    EXPECT_TRUE(table_.GetAttr(1, 0).readOnly);
    table_.SetValue(1, name, "Albumin");
    EXPECT_EQ(table_.GetValue(1, name), "Albumin");
    // The text is written through to the superspot itself. Its row is 0 here because this call
    // does not count the header.
    EXPECT_EQ(table_.GetRowSuperSpotPointer(0)->Name(), "Albumin");
    table_.SetValue(1, 0, "999");  // not editable: ignored
    EXPECT_EQ(table_.GetValue(1, 0), "57");
}

TEST_F(SuperSpotGridTableTest, RowsShowOnlySuperspotsWithAnActiveSpotUnlessAllAreAsked)
{
    // Superspot 30 has spots on t1 and t2 only, so making both inactive leaves it without an
    // active one.
    for (int gel = 2; gel < 4; ++gel)
        SpotOf(*multiMatch_.SuperSpotAt(2), gel)->ChangeFlags(false, Spot::kManualInactive);
    table_.Refresh();
    EXPECT_EQ(table_.GetRowCount(), 3);
    // It is gone from the rows but still in the multi-match, which is why Rebuild(true) can bring
    // it back.
    EXPECT_EQ(table_.FindSuperSpotRow(multiMatch_.SuperSpotAt(2)), -1);
    EXPECT_EQ(table_.SuperSpotRows().count(30), 0u);
    table_.Rebuild(true);
    EXPECT_EQ(table_.GetRowCount(), 4);
}

}  // namespace
