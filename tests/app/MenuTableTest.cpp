/*
 * Checks the menu, tool and command tables, and the small functions that work on plain values,
 * without starting the application or opening a window. The menu tests read the rows directly or
 * through a map keyed by id. The command tests look rows up with FindCommand and compare handler
 * and enable-rule pointers, so a row wired to the wrong function fails here before any menu is
 * built.
 */
#include "app/CommandDispatch.h"
#include "app/CommandEnable.h"
#include "app/CommandHandlers.h"
#include "app/CommandTable.h"
#include "gui/CommandIds.h"
#include "app/MenuTable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// The pointers lead into the rows that MainMenus() hands out, so they stay good only while that
// table lives. When two rows share an id the later one replaces the earlier, and the uniqueness
// test relies on that.
std::map<int, const MenuRow*> RowsById()
{
    std::map<int, const MenuRow*> rows;
    for (const MenuSpec& menu : MainMenus()) {
        for (const MenuRow& row : menu.rows) {
            // Separators are skipped here and in the item count of the next test, so both totals
            // cover the same rows.
            if (row.kind != MenuKind::Separator)
                rows[row.id] = &row;
        }
    }
    return rows;
}

TEST(MenuTable, EightMenusInOrderWithUniqueIds)
{
    std::vector<std::string> titles;
    std::size_t items = 0;
    for (const MenuSpec& menu : MainMenus()) {
        titles.push_back(menu.title);
        for (const MenuRow& row : menu.rows)
            items += row.kind == MenuKind::Separator ? 0 : 1;
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"&File", "&Edit", "&Process", "&Browse", "V&iew", "&Tools",
                                                "&Options", "&Help"}));
    // A repeated id collapses into one map entry: ids 1, 2, 2 would give a map of two against
    // three counted items.
    EXPECT_EQ(RowsById().size(), items) << "an id appears twice";
}

TEST(MenuTable, ChosenRowsCarryTheirLabelsKindsAndHelp)
{
    struct Row {
        int id;
        const char* label;
        MenuKind kind;
        const char* help;
        // Nesting depth: 0 sits directly in the menu and each submenu adds one. Submenu 1930 is at
        // level 1, so its item 1932 is at level 2.
        int level;
    };
    const Row rows[] = {
        {1910, "Open Experiment...\tCtrl+O", MenuKind::Item, "Open or create new experiment", 0},
        {1932, "Marvello Cortinel ...", MenuKind::Item, "Export the pick list to Marvello Cortinel .csv file format",
         2},
        {1901, "E&xit\tAlt-X", MenuKind::Item, "", 0},
        {12425, "Show Points", MenuKind::Check, "Show calibration points", 1},
        {1983, "Invert Spot Selection\t*", MenuKind::Item, "Invert the spot selection", 0},
        {12386, "Recalculate Secondary Vectors\tCtrl+R", MenuKind::Item, "Rewarp overlays", 0},
        {1970, "Hide Hand-Match Vectors\tShift+Alt+V", MenuKind::Check, "Hide the hand-match vectors", 1},
        {1977, "Colored Background", MenuKind::Radio, "Show colored background image", 1},
        {1979, "Compact Match Matrix", MenuKind::Check, "Do not display empty colums for average gels.", 0},
        {1955, "Show Transparent 3D\tT", MenuKind::Check, "", 0},
        {1930, "Export Pick List To", MenuKind::Submenu, "", 1},
        {12439, "Import Database...", MenuKind::Item, "Import database from an older version of Tessarune", 0},
    };
    const auto byId = RowsById();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        // Stops before at(), which would throw for a missing id and hide which row was at fault.
        ASSERT_TRUE(byId.count(row.id));
        const MenuRow& found = *byId.at(row.id);
        EXPECT_STREQ(found.label, row.label);
        EXPECT_EQ(found.kind, row.kind);
        // EXPECT_STREQ tells a null pointer from an empty string, so a row without help must hold
        // "".
        EXPECT_STREQ(found.help, row.help);
        EXPECT_EQ(found.level, row.level);
    }
}

TEST(MenuTable, BackgroundModeChoosesTheRadioItem)
{
    EXPECT_EQ(BackgroundItemForMode(0), 1975);
    EXPECT_EQ(BackgroundItemForMode(1), 1976);
    EXPECT_EQ(BackgroundItemForMode(2), 1977);
    // Values outside 0 to 2, above or below, land on the same item as mode 2.
    EXPECT_EQ(BackgroundItemForMode(5), 1977);
    EXPECT_EQ(BackgroundItemForMode(-1), 1977);
}

TEST(MenuTable, StepToolsGiveEightToStep103AndNoneTo106)
{
    std::map<int, int> perStep;
    for (const ToolRow& tool : StepTools())
        ++perStep[tool.stepId];
    EXPECT_EQ(perStep[103], 8);
    EXPECT_EQ(perStep[102], 3);
    EXPECT_EQ(perStep[111], 2);
    // Asked with count() because operator[] would insert step 106 with a zero and so create the
    // entry whose absence is tested.
    EXPECT_EQ(perStep.count(106), 0u);
    for (int step : {101, 104, 105, 107, 108, 109, 110})
        EXPECT_EQ(perStep[step], 1) << step;
    ASSERT_EQ(FixedTools().size(), 3u);
    EXPECT_STREQ(FixedTools()[2].shortHelp, "Operation history / Undo");
}

TEST(CommandDispatch, ReplicateQualityTextFillsTheFormat)
{
    ReplicateQualityReport q;
    q.spotPairs = 500;
    // The deviations are factors around 1 and the text shows the part above 1 as a percentage:
    // 1.1234 becomes 12.34%, 1.05 becomes 5.00% and 1.0707 becomes 7.07%.
    q.replicateDeviation = 1.1234;
    q.groupSize = 4;
    q.groupAverageDeviation = 1.05;
    q.regulationDeviation = 1.0707;
    q.trustFactor = 2.5;
    q.minimalFactor = 1.18654;
    const std::string text = ReplicateQualityMessage(q);
    // With start position 0, rfind can match only at the very beginning, so this is a prefix test;
    // it yields npos when the text begins differently.
    EXPECT_EQ(text.rfind("Based on the 500 highest intensity spot-pairs,\nan average replicate deviation of 12.34% "
                         "was found.\nThe standard deviation of the average intensities\nfor a group with 4 gels is "
                         "5.00%.\n", 0),
              0u)
        << text;
    EXPECT_NE(text.find("standard deviation of 7.07%.\n"), std::string::npos);
    EXPECT_NE(text.find("trust factor of 2.5\n"), std::string::npos);
    // The value is the minimal factor rounded to three decimals, 1.18654 to 1.187.
    EXPECT_EQ(ReplicateQualityValue(q), "1.187");
}

TEST(CommandDispatch, SpotPairsFieldFallsBackTo500)
{
    struct Row {
        const char* field;
        int pairs;
    };
    // The whole field must be a positive number that fits an int. "12x" fails for its trailing
    // letter, "0" and "-3" for their value, and 99999999999 because it exceeds 2147483647.
    for (const Row& row : {Row{"", 500}, Row{"0", 500}, Row{"abc", 500}, Row{"12x", 500}, Row{"-3", 500},
                           Row{"250", 250}, Row{"99999999999", 500}}) {
        SCOPED_TRACE(row.field);
        EXPECT_EQ(SpotPairsFromField(row.field), row.pairs);
    }
}

TEST(CommandTable, RowsNameTheirRulesNeedsQuestionsWrapsAndHandlers)
{
    const CommandRow* clear = FindCommand(cmd::kClearSpots);
    ASSERT_NE(clear, nullptr);
    EXPECT_STREQ(clear->question, "Are you sure you want to clear spots in selected gels?");
    EXPECT_EQ(clear->wrap, CommandWrap::StatusDialog);
    EXPECT_EQ(FindCommand(cmd::kDetectSpots)->wrap, CommandWrap::StatusDialog);
    EXPECT_EQ(FindCommand(cmd::kExportImageToClipboard)->handler, &commands::ResendToSelectedView);
    EXPECT_EQ(FindCommand(cmd::kExportImageToClipboard)->need, CommandNeed::OneView);
    // The rule asks for the one gel already: no need repeats it.
    EXPECT_EQ(FindCommand(cmd::kLoadPickerImage)->enable, &enable::OneGelFromSpotEditing);
    EXPECT_EQ(FindCommand(cmd::kLoadPickerImage)->need, CommandNeed::None);
    EXPECT_EQ(FindCommand(cmd::kShowSpots)->handler, &commands::ViewsReadTheCheck);
    EXPECT_EQ(FindCommand(cmd::kDeactivateSelectedSpots)->askWhen, QuestionWhen::TwoOrMoreSuperSpots);
    EXPECT_EQ(FindCommand(cmd::kReloadExperiment)->scope, CommandScope::Frame);
    // An id without a row gives null, so callers have to test the result before using it.
    EXPECT_EQ(FindCommand(1), nullptr);
}

// One row per id; every command a menu item, a tool or another window sends
// to the main window has exactly one handler there, and an item that opens
// a submenu has none.
TEST(CommandTable, EveryIdHasOneRowAndEveryCommandOneHandler)
{
    std::map<int, int> rows;
    for (const CommandRow& row : CommandTable()) {
        // Separators all carry id 0, so they are kept out of the count of rows per id.
        if (row.kind == MenuKind::Separator) {
            EXPECT_EQ(row.id, 0);
            continue;
        }
        SCOPED_TRACE(row.label);
        ++rows[row.id];
        // Compares addresses, not contents: the lookup has to return this very row. With a doubled
        // id, one of the two rows would fail here.
        EXPECT_EQ(FindCommand(row.id), &row);
        if (row.kind == MenuKind::Submenu) {
            EXPECT_EQ(row.handler, nullptr) << row.id << " opens a submenu";
            EXPECT_EQ(row.work, nullptr) << row.id;
            continue;
        }
        // A row counts as sent to the main window when it has a menu or tools, or is one of two
        // ids that have neither but still need a handler. The comparison below works both ways, so
        // a handler on a row that is not sent fails too.
        const bool sentToTheFrame = row.menu != nullptr || row.tools != 0 || row.id == cmd::kSuperSpotMetadata ||
                                    row.id == cmd::kReloadExperiment;
        EXPECT_EQ(row.handler != nullptr, sentToTheFrame) << row.id;
        // The window's part is reached through its handler only.
        if (row.work != nullptr) {
            // Work is allowed in three cases: the general window handler runs it, the command has
            // frame scope, or the colour scheme handler calls for it.
            EXPECT_TRUE(row.handler == &commands::RunOnWindow || row.scope == CommandScope::Frame ||
                        row.handler == &commands::ShowColourScheme)
                << row.id;
        }
    }
    // Checked after the loop so that a repeated id is reported once, with its total.
    for (const auto& [id, count] : rows)
        EXPECT_EQ(count, 1) << "id " << id << " has " << count << " rows";
}

}  // namespace
