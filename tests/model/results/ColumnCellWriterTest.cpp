// The column writer of the exports: every cell it forms is the text the
// table itself gives for that cell, over every catalogue column, reference
// groups, missing spots, rows whose spots are not handed over, and columns
// whose getter gives another type than the column shows.
#include "model/results/ColumnCatalogue.h"
#include "model/results/ColumnCellWriter.h"
#include "model/results/SuperSpotGridTable.h"

#include "tests/model/results/ResultsTableFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// Getters whose value type differs from the column's, or that cannot form
// a finite number.
float NotANumber(Gel&, Spot&) { return std::numeric_limits<float>::quiet_NaN(); }
// Infinity passes through a format with two decimals or a percent sign as easily as a number
// would, so the writer has to treat it exactly as the table does.
float Infinite(const ComparedSuperSpot&) { return std::numeric_limits<float>::infinity(); }
// An int behind a column of reals: handing an int to a "%f" format is undefined in C, so the value
// has to become a real before it is formatted.
int SeventeenFor(Gel&, Spot&) { return 17; }
float Half(results::GroupSpotArray) { return 0.5f; }
// The comma and the quotes are among the characters the plain-text check below looks for, so a
// writer that claimed plain text for this column would fail there.
std::string Words(const ComparedSuperSpot&) { return "a, \"b\""; }
int MinusTwo(const ComparedSuperSpot&) { return -2; }

// Holds a table over two groups with the whole catalogue switched on; each test starts from a
// fresh one, and the rows within a test change it step by step.
class ColumnCellWriterTest : public ResultsTableFixture {
protected:
    // The order matters: the groups exist before the table is refreshed, and the catalogue is
    // registered before its ids are walked, as an empty id list would leave nothing switched on.
    void SetUp() override
    {
        MakeTwoGroups();
        RegisterColumnCatalogue(table_);
        for (const int id : table_.GetColumnIds())
            table_.SetColumnVisible(id, true);
        table_.Refresh();
    }

    // Each cell of each data row as the writer forms it (appended to a
    // marker, so that appending is checked too), against the table's text;
    // with `handSpots` false the writer is given no spots and must look
    // them up itself. The number of cells that differ.
    int CountDifferentCells(bool handSpots)
    {
        // One writer per column, at the column's own index, made anew on each call so that it sees
        // the reference groups and columns the current row has set. It then serves all the rows,
        // as in an export.
        std::vector<ColumnCellWriter> writers;
        for (int col = 0; col < table_.GetNumberCols(); ++col)
            writers.emplace_back(table_, table_.LocateCell(0, col));
        // Counts failures rather than cells: a cell that has the wrong text and also breaks the
        // plain-text promise adds two.
        int different = 0;
        std::vector<Spot*> spots;
        // Row 0 holds no superspot, so table row 1 belongs to superspot 0, and the loop takes row
        // - 1.
        for (int row = 1; row < table_.GetNumberRows(); ++row) {
            SuperSpot* superSpot = table_.GetRowSuperSpotPointer(row - 1);
            table_.FillRowSpots(*superSpot, spots);
            // The list is filled first and then emptied; an empty list is what tells the writer
            // that no spots were handed over.
            if (!handSpots)
                spots.clear();
            const RowCells cells{superSpot, spots};
            for (int col = 0; col < table_.GetNumberCols(); ++col) {
                std::string text = "|";
                writers[static_cast<size_t>(col)].Append(cells, text);
                const std::string expected = "|" + table_.GetValue(row, col);
                // The count rises only when the texts differ, since && stops before the increment
                // otherwise. Just the first five failures are printed, a limit shared with the
                // check below, while the returned number stays complete.
                if (text != expected && ++different <= 5)
                    ADD_FAILURE() << "row " << row << ", " << table_.GetColLabelValue(col) << ": " << text
                                  << " instead of " << expected;
                // A writer that reports plain text promises a cell without comma, quote or line
                // break, the characters that force quoting in a comma-separated file. The marker
                // is none of these, so it cannot trip the check.
                if (writers[static_cast<size_t>(col)].FormsPlainText() &&
                    text.find_first_of(",\"\r\n") != std::string::npos && ++different <= 5)
                    ADD_FAILURE() << "row " << row << ", " << table_.GetColLabelValue(col) << ": " << text
                                  << " is not plain";
            }
        }
        return different;
    }

    SuperSpotGridTable table_{&comparison_};
};

// The rows build on each other: the reference groups set by the second and third rows and the
// flags of the fourth are still in place when the fifth adds its columns.
TEST_F(ColumnCellWriterTest, EveryCellIsTheTextTheTableGives)
{
    struct Row {
        const char* name;
        std::function<void()> change;
    };
    const Row rows[] = {
        {"every catalogue column", [] {}},
        {"the treated group as the control's reference",
         [this] { table_.SetReferenceGroup(0, 1); }},
        {"the treated group its own reference", [this] { table_.SetReferenceGroup(1, 1); }},
        {"a spot without intensity and one edited by hand",
         [this] {
             SpotOf(*table_.GetRowSuperSpotPointer(0), 0)->flags |= Spot::kNoIntensity;
             SpotOf(*table_.GetRowSuperSpotPointer(1), 1)->flags |= 0x20000;
         }},
        {"getters of other types than their columns",
         [this] {
             using K = ColumnKind;
             using V = ColumnValueType;
             // Ids from 901 up are added next to the catalogue's. Each column pairs a getter with
             // a format or value type that does not fit it, or with a value that is hard to print.
             SuperSpotGridTable& table = table_;
             table.AddColumn(901, "nan", "", "%.3f", true, SpotRealGetter{&NotANumber}, nullptr, nullptr, K::Spot,
                             V::Real);
             table.AddColumn(902, "int as real", "", "%.2f%%", true, SpotIntegerGetter{&SeventeenFor}, nullptr,
                             nullptr, K::Spot, V::Real);
             table.AddColumn(903, "real as int", "", "%ld", true, GroupRealGetter{&Half}, nullptr, nullptr, K::Group,
                             V::Integer);
             table.AddColumn(904, "inf", "", "%.1f%%", true, SuperSpotRealGetter{&Infinite}, nullptr, nullptr,
                             K::SuperSpot, V::Real);
             table.AddColumn(905, "words", "", "", true, SuperSpotTextGetter{&Words}, nullptr, nullptr,
                             K::SuperSpot, V::Text);
             table.AddColumn(906, "text as real", "", "%.3f", true, SuperSpotTextGetter{&Words}, nullptr, nullptr,
                             K::SuperSpot, V::Real);
             table.AddColumn(907, "negative", "", "%ld", true, SuperSpotIntegerGetter{&MinusTwo}, nullptr, nullptr,
                             K::SuperSpot, V::Integer);
             table.AddColumn(908, "no getter", "", "%ld", true, SuperSpotIntegerGetter{nullptr}, nullptr, nullptr,
                             K::SuperSpot, V::Integer);
             // A width in the format pads the text: 0.5 under "%5.1f" is two blanks followed by
             // 0.5, and the writer must keep those blanks.
             table.AddColumn(909, "odd format", "", "%5.1f", true, GroupRealGetter{&Half}, nullptr, nullptr,
                             K::Group, V::Real);
             // Has to follow the last AddColumn, because the comparison reads the number of
             // columns right afterwards.
             table.UpdateColumnCount();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.change();
        EXPECT_EQ(CountDifferentCells(true), 0);
        EXPECT_EQ(CountDifferentCells(false), 0) << "without the row's spots";
    }
}

TEST_F(ColumnCellWriterTest, ColumnsOutsideTheTableAndEmptyTablesWriteNothing)
{
    std::vector<Spot*> spots;
    SuperSpot* superSpot = table_.GetRowSuperSpotPointer(0);
    table_.FillRowSpots(*superSpot, spots);
    std::string text;
    // The number of columns is one past the last valid index, so this cell lies just outside the
    // table and the text must stay untouched.
    ColumnCellWriter(table_, table_.LocateCell(0, table_.GetNumberCols())).Append({superSpot, spots}, text);
    EXPECT_EQ(text, "");

    // This table knows the catalogue but is never refreshed, so it has columns and no rows. The
    // superspot handed over belongs to the other table, so the empty result cannot come from a
    // missing superspot.
    SuperSpotGridTable empty(&comparison_);
    RegisterColumnCatalogue(empty);
    empty.UpdateColumnCount();
    ASSERT_EQ(empty.GetRowCount(), 0);
    ColumnCellWriter(empty, empty.LocateCell(0, 0)).Append({superSpot, spots}, text);
    EXPECT_EQ(text, "");
}

}  // namespace
