/*
 * Checks the rules behind dragging and grid layout as plain functions, without opening a window. A
 * text made from a parent id and a panel id must parse back to the same pair, and a text of
 * another shape must give no value. The click rule and the column count are compared with tables
 * of inputs.
 */
#include "gui/widgets/ComponentDragText.h"

#include <gtest/gtest.h>

namespace {

using namespace component_rules;

TEST(ComponentRules, DragTextRoundTripsIncludingNegativeWindowIds)
{
    struct Row {
        const char* name;
        long parent;
        long panel;
    };
    // The last row holds both ends of the signed 32-bit range, so neither sign nor length may get
    // lost.
    const Row rows[] = {
        {"positive", 12, 345},
        {"generated ids are negative", -31999, -32000},
        {"zero", 0, 0},
        {"extremes", -2147483648L, 2147483647L},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text = MakeDragText(row.parent, row.panel);
        EXPECT_EQ(text.rfind("TQcomponent.", 0), 0u);
        EXPECT_EQ(ParseDragText(text), (DragIds{row.parent, row.panel}));
    }
    EXPECT_EQ(MakeDragText(-5, 7), "TQcomponent.-5.7");
}

TEST(ComponentRules, ForeignTextsAreRefused)
{
    // The near misses count as much as foreign texts: a trailing space, a plus sign, a third
    // number or a number too large for a long must be refused, not cut or clamped.
    const char* texts[] = {
        "",
        "TQcomponent",
        "TQcomponent.",
        "TQcomponent.12",
        "TQcomponent.12.",
        "TQcomponent..5",
        "TQcomponent.a.5",
        "TQcomponent.1.2.3",
        "TQcomponent.1.2 ",
        "TQcomponent.+1.2",
        "tqcomponent.1.2",
        "TQExperiment:12",
        "TQcomponentX.1.2",
        "TQcomponent.99999999999999999999.1",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseDragText(text).has_value());
    }
}

TEST(ComponentRules, LongToStringAppends)
{
    std::string text = "id ";
    // The string is changed in place and also returned, hence the two checks.
    EXPECT_EQ(LongToString(text, -42), "id -42");
    EXPECT_EQ(text, "id -42");
}

TEST(ComponentRules, APressMovedLessThanThreePixelsWithoutADropIsAClick)
{
    struct Row {
        const char* name;
        bool dropped;
        int dx;
        int dy;
        bool click;
    };
    const Row rows[] = {
        {"still", false, 0, 0, true},
        {"two pixels", false, 2, -2, true},
        {"three pixels right", false, 3, 0, false},
        {"three pixels up", false, 0, -3, false},
        {"dropped in place", true, 0, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IsClickAfterDrag(row.dropped, row.dx, row.dy), row.click);
    }
}

TEST(ComponentRules, SquareGridColumns)
{
    // The square root rounded up, but at least 1: 9 items fit into 3 columns, 10 need 4.
    const std::pair<int, int> rows[] = {{0, 1}, {1, 1}, {2, 2}, {4, 2}, {5, 3}, {9, 3}, {10, 4}, {100, 10}};
    for (auto [count, columns] : rows) {
        SCOPED_TRACE(count);
        EXPECT_EQ(GridColumnsFor(count), columns);
    }
}

}  // namespace
