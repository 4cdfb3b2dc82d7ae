// The click rule of selectable containers: plain, Ctrl, Shift and Ctrl+Shift
// clicks on a row of five items.
#include "gui/widgets/ClickSelection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each character stands for one item, and anything but 'x' means not selected, so "x.x.." becomes
// five flags with items 0 and 2 set.
std::vector<bool> Flags(const std::string& pattern)
{
    std::vector<bool> flags;
    for (char c : pattern)
        flags.push_back(c == 'x');
    return flags;
}

TEST(ClickSelection, ModifiersSelectOneToggleOneOrARunFromTheAnchor)
{
    struct Row {
        const char* name;
        const char* before;
        int anchor;
        int index;
        bool ctrl;
        bool shift;
        const char* after;
        int anchorAfter;
    };
    // A Shift click leaves a valid anchor where it was: with anchor 3 and a click at 1 the run is
    // 1 to 3 and the anchor stays 3. An anchor of 9 lies outside the five items, so the run starts
    // at 0 and the anchor becomes 0.
    const Row rows[] = {
        {"plain click selects only the item", "x.x..", 0, 3, false, false, "...x.", 3},
        {"plain click on a selected item keeps it alone", "x..x.", 0, 3, false, false, "...x.", 3},
        {"ctrl click adds an item", "x....", 0, 2, true, false, "x.x..", 2},
        {"ctrl click removes a selected item", "x.x..", 2, 0, true, false, "..x..", 0},
        {"shift click selects the run to the anchor", "x....", 1, 4, false, true, ".xxxx", 1},
        {"shift click before the anchor selects backwards", ".....", 3, 1, false, true, ".xxx.", 3},
        {"shift click with an anchor outside starts at the first", ".....", 9, 2, false, true, "xxx..", 0},
        {"ctrl shift click adds the run", "....x", 0, 2, true, true, "xxx.x", 0},
        {"a click outside the row changes nothing", "x.x..", 0, 7, false, false, "x.x..", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The call changes the flags and the anchor in place, so it works on copies and the table
        // row stays as written.
        std::vector<bool> selected = Flags(row.before);
        int anchor = row.anchor;
        ApplyClickSelection(selected, anchor, row.index, row.ctrl, row.shift);
        EXPECT_EQ(selected, Flags(row.after));
        EXPECT_EQ(anchor, row.anchorAfter);
    }
}

}  // namespace
