/*
 * Checks the arithmetic that stacks foldable sections: where the next one starts, how far a toggle
 * shifts those below, and how large the content and the scroll area are. Sections are plain values
 * of width, height and an expanded flag, so no window is needed. An open section takes its height
 * plus 6 pixels and a folded one 16, below a first gap of 3.
 */
#include "gui/widgets/FoldLayout.h"

#include <gtest/gtest.h>

namespace {

using namespace fold_layout;

TEST(FoldLayout, SectionsStackWithGapsAndFoldedPlates)
{
    EXPECT_EQ(TopOfNextSection({}), 3);
    EXPECT_EQ(TopOfNextSection({{200, 100, true}}), 3 + 106);
    EXPECT_EQ(TopOfNextSection({{200, 100, true}, {200, 80, false}}), 3 + 106 + 16);
}

TEST(FoldLayout, FoldingTheFirstOfThreeSectionsMovesTheOthersUpAndUnfoldingBack)
{
    const int heights[] = {100, 80, 60};
    const int secondTop = TopOfNextSection({{10, heights[0], true}});
    // The flag is the state after the toggle. Folding trades 106 pixels for 16, so the rest moves
    // by -90.
    const int foldShift = ToggleShift(heights[0], false);
    EXPECT_EQ(foldShift, -90);
    const int unfoldShift = ToggleShift(heights[0], true);
    EXPECT_EQ(unfoldShift, 90);
    EXPECT_EQ(secondTop + foldShift + unfoldShift, secondTop) << "folding and unfolding restores";
    // Folded, the second section starts where it would below a plate.
    EXPECT_EQ(secondTop + foldShift, TopOfNextSection({{10, heights[0], false}}));
    EXPECT_EQ(ToggleShift(heights[1], false), -70);
    EXPECT_EQ(ToggleShift(heights[2], false), -50);
}

TEST(FoldLayout, SectionsAreCentredButNeverLeftOfTheMargin)
{
    struct Row {
        const char* name;
        int panel;
        int section;
        int left;
    };
    // Half the slack is added to the margin of 20: 420 - 200 - 20 leaves 200, which gives 120.
    // Negative slack adds nothing.
    const Row rows[] = {
        {"wide panel", 420, 200, 20 + 100},
        {"exact fit", 220, 200, 20},
        {"one pixel of slack rounds down to the margin", 221, 200, 20},
        {"two pixels of slack move it by one", 222, 200, 21},
        {"narrower than section plus margin", 150, 200, 20},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CentredLeft(row.panel, row.section), row.left);
    }
}

TEST(FoldLayout, ContentCountsOnlyExpandedSectionsAndScrollAreaCountsAll)
{
    const std::vector<Section> sections = {{300, 100, true}, {500, 80, false}, {200, 60, true}};
    // The content is as wide as its widest open section, 300. The scroll area also counts the
    // folded one at full size, so its width is 500 plus the margin of 20.
    EXPECT_EQ(ContentSize(sections), (Size{300, 106 + 66}));
    EXPECT_EQ(ScrollArea(sections), (Size{520, 106 + 86 + 66}));
    EXPECT_EQ(ContentSize({}), (Size{0, 0}));
}

}  // namespace
