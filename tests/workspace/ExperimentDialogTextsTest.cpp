// What the small dialogs of the experiment window make of their texts: the
// rotation angle, a puzzle id's description on one line, the folder of a
// stored gel path and the size of the path field.
#include "workspace/ExperimentPathDialog.h"
#include "workspace/PuzzleIdPanel.h"
#include "workspace/RotateDialog.h"

#include <gtest/gtest.h>

namespace {

TEST(RotationAngle, OnlyAFiniteNumberIsAnAngle)
{
    struct Row {
        const char* text;
        bool isAngle;
        double degrees;
    };
    // A number may stand between blanks, but nothing else may follow it, so "12.5deg" and "12,5"
    // are refused whole and not read as 12. "1e999" is too large for a double and is refused like
    // "inf".
    const Row rows[] = {
        {"12.5", true, 12.5}, {"-30", true, -30.0}, {" 45 ", true, 45.0}, {"+7", true, 7.0},
        {"1e1", true, 10.0},  {"0", true, 0.0},     {"abc", false, 0.0},  {"", false, 0.0},
        {"   ", false, 0.0},  {"12.5deg", false, 0.0}, {"12,5", false, 0.0}, {"nan", false, 0.0},
        {"NaN", false, 0.0},  {"inf", false, 0.0},  {"-infinity", false, 0.0}, {"1e999", false, 0.0},
        {"++1", false, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // No row expects -99, so a parser that writes its output before it refuses the text is
        // caught.
        double degrees = -99.0;
        EXPECT_EQ(ParseRotationAngle(row.text, degrees), row.isAngle);
        EXPECT_EQ(degrees, row.isAngle ? row.degrees : -99.0) << "unchanged unless an angle";
    }
}

TEST(PuzzleDescription, LinesAreJoinedWithACommaAndABlank)
{
    struct Row {
        const char* name;
        const char* description;
        const char* line;
    };
    // Each line break becomes ", " with no trimming, so "a\n" keeps the joint at its end.
    const Row rows[] = {
        {"two lines", "a\nb", "a, b"},
        {"one line", "pH 3-10", "pH 3-10"},
        {"empty", "", ""},
        {"a trailing line break", "a\n", "a, "},
        {"three lines", "x\ny\nz", "x, y, z"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PuzzleDescriptionLine(row.description), row.line);
    }
}

TEST(GelPath, TheFolderIsTheTextBeforeTheLastSeparatorOfEitherKind)
{
    struct Row {
        const char* path;
        const char* folder;
    };
    // The separator itself is dropped: "/gel.tif" gives the same empty folder as a bare file name.
    // In the mixed path the last slash cuts, and the backslash before it stays.
    const Row rows[] = {
        {"/data/images/exp3/gel1.tif", "/data/images/exp3"},
        {"C:\\Gels\\exp3\\gel1.tif", "C:\\Gels\\exp3"},
        {"/mixed\\old/gel.tif", "/mixed\\old"},
        {"gel.tif", ""},
        {"/gel.tif", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(GelFileFolder(row.path), row.folder);
    }
}

TEST(GelPath, TheFieldFitsThePathAtTheAverageCharacterWidth)
{
    // (8 + 0.5) x 20 = 170; 17 x 1.75 = 29.75, both truncated.
    EXPECT_EQ(PathFieldSize(8, 17, 20), wxSize(170, 29));
    // A length of 0 gives 7.5 x 0 = 0, and 16 x 1.75 is 28 exactly.
    EXPECT_EQ(PathFieldSize(7, 16, 0), wxSize(0, 28));
}

}  // namespace
