/*
 * Checks the reading of CUPS lpoptions text: which printer is the default, and which options of a
 * named printer become print settings. ApplyPrinterOption handles one key and value, and
 * PrinterDefaultsInLpOptions gathers the options of the lines that name the printer. A setting
 * that no option touches keeps its default value.
 */
#include "gui/widgets/PrinterDefaults.h"

#include <gtest/gtest.h>

#include <wx/cmndata.h>

namespace {

TEST(PrinterDefaults, TheLastDefaultLineNamesTheDefaultPrinter)
{
    EXPECT_FALSE(DefaultPrinterInLpOptions("").has_value());
    EXPECT_FALSE(DefaultPrinterInLpOptions("Dest office copies=2\n").has_value());
    EXPECT_EQ(DefaultPrinterInLpOptions("Default old\nDest lab\nDefault office sides=one-sided\n"), "office");
}

TEST(PrinterDefaults, OptionsOfTheNamedPrinterBecomeDocumentProperties)
{
    const char* text = "Dest Office copies=3 orientation-requested=4 collate=true print-color-mode=monochrome "
                       "sides=two-sided-long-edge media=a4 print-quality=5\n"
                       "Dest lab copies=9\n";
    // The name matches whatever its case, so "office" finds "Dest Office", and the lab line's 9
    // copies stay out. Orientation 4 is landscape, and print quality 5 becomes -1, the value of
    // wxPRINT_QUALITY_HIGH.
    const auto d = PrinterDefaultsInLpOptions(text, "office");
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->copies, 3);
    EXPECT_EQ(d->landscape, true);
    EXPECT_EQ(d->collate, true);
    EXPECT_EQ(d->colour, false);
    EXPECT_EQ(d->duplex, 2);
    EXPECT_EQ(d->quality, -1);
    EXPECT_EQ(d->paperId, static_cast<int>(wxPAPER_A4));
    EXPECT_FALSE(PrinterDefaultsInLpOptions(text, "office/draft").has_value()) << "an instance is another printer";
    EXPECT_FALSE(PrinterDefaultsInLpOptions(text, "").has_value());
}

TEST(PrinterDefaults, SingleOptionsMapLikeTheirPrinterSettings)
{
    // One option and the whole result expected from it. The full comparison also fails when an
    // option changes a setting it should leave alone.
    struct Row {
        const char* name;
        const char* key;
        const char* value;
        PrinterDefaults expected;
    };
    PrinterDefaults shortEdge;
    shortEdge.duplex = 1;
    PrinterDefaults simplex;
    simplex.duplex = 0;
    PrinterDefaults dpi;
    dpi.quality = 600;
    PrinterDefaults draft;
    draft.quality = -4;
    PrinterDefaults custom;
    custom.paperWidthMm = 100;
    custom.paperHeightMm = 150;
    // 8.5 x 11 inches are 215.9 x 279.4 mm, rounded to 216 x 279.
    PrinterDefaults inches;
    inches.paperWidthMm = 216;
    inches.paperHeightMm = 279;
    PrinterDefaults letter;
    letter.paperId = wxPAPER_LETTER;
    PrinterDefaults portrait;
    portrait.landscape = false;
    PrinterDefaults colour;
    colour.colour = true;
    const Row rows[] = {
        {"short edge", "sides", "two-sided-short-edge", shortEdge},
        {"one sided", "sides", "one-sided", simplex},
        {"resolution", "printer-resolution", "600dpi", dpi},
        {"draft", "print-quality", "3", draft},
        {"custom size", "media", "Custom.100x150mm", custom},
        {"pwg name", "media", "na_foo_8.5x11in", inches},
        {"letter among keywords", "media", "tray1,Letter", letter},
        {"portrait", "orientation-requested", "3", portrait},
        {"colour", "print-color-mode", "color", colour},
        {"unknown option", "fancy", "yes", PrinterDefaults{}},
        {"bad copies", "copies", "-2", PrinterDefaults{}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PrinterDefaults d;
        ApplyPrinterOption(d, row.key, row.value);
        EXPECT_EQ(d, row.expected);
    }
}

TEST(PrinterDefaults, QuotedValuesAndLaterLinesWin)
{
    const char* text = "Dest lab media='Custom.100x200mm' copies=1\nDest lab copies=4\n";
    // The second line replaces only the copies, 1 by 4, while the paper size from the first line
    // stays. The quotes are not part of the value.
    const auto d = PrinterDefaultsInLpOptions(text, "LAB");
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->copies, 4);
    EXPECT_EQ(d->paperHeightMm, 200);
}

}  // namespace
