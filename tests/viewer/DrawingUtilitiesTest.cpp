/*
 * Checks the drawing helpers at two levels. Line, outline and bevel functions write pixel words
 * into an OffscreenBitmap, which the tests read back by counting or sampling pixels. The text and
 * swatch helpers work with wx device contexts and bitmaps and are checked through measured extents
 * and converted images.
 */
#include "tests/support/GuiTestSupport.h"
#include "viewer/BitmapDrawing.h"
#include "viewer/DcDrawing.h"
#include "viewer/OffscreenBitmap.h"

#include <gtest/gtest.h>

#include <string>

#include <wx/dcmemory.h>

namespace {

constexpr uint32_t kInk = 0x00ABCDEF;

// Matches the whole word exactly, so a pixel of a slightly different colour is not counted.
int CountInk(const OffscreenBitmap& bitmap, uint32_t word = kInk)
{
    int count = 0;
    for (int y = 0; y < bitmap.GetHeight(); ++y)
        for (int x = 0; x < bitmap.GetWidth(); ++x)
            count += bitmap.At(x, y) == word ? 1 : 0;
    return count;
}

TEST(BitmapDrawing, LinesAndOutlinesClipToTheBitmap)
{
    struct Row {
        std::string name;
        void (*draw)(OffscreenBitmap&);
        int pixels;
    };
    // The counts follow from the 10 x 8 bitmap. A vertical line from row 5 keeps rows 5 to 7, so 3
    // pixels; a 4 x 3 outline has 2 * 4 + 2 * 3 - 4 = 10, its corners counted once. In the last
    // row, start plus length does not fit in an int, yet columns 1 to 9 must still be drawn.
    const Row rows[] = {
        {"horizontal inside", [](OffscreenBitmap& b) { DrawHorizontalLine(b, kInk, 2, 3, 4); }, 4},
        {"horizontal past both ends", [](OffscreenBitmap& b) { DrawHorizontalLine(b, kInk, -5, 3, 100); }, 10},
        {"horizontal below", [](OffscreenBitmap& b) { DrawHorizontalLine(b, kInk, 0, 8, 5); }, 0},
        {"vertical left of the bitmap", [](OffscreenBitmap& b) { DrawVerticalLine(b, kInk, -1, 0, 5); }, 0},
        {"vertical past the bottom", [](OffscreenBitmap& b) { DrawVerticalLine(b, kInk, 4, 5, 50); }, 3},
        {"rectangle outline", [](OffscreenBitmap& b) { DrawRectOutline(b, kInk, 1, 1, 4, 3); }, 10},
        {"square on row and column 0 leaves them out",
         [](OffscreenBitmap& b) { DrawSquareOutline(b, kInk, 0, 0, 4); }, 7},
        {"huge lengths", [](OffscreenBitmap& b) { DrawHorizontalLine(b, kInk, 1, 1, 2147483647); }, 9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        OffscreenBitmap bitmap;
        bitmap.Create(10, 8);
        bitmap.Fill(0);
        row.draw(bitmap);
        EXPECT_EQ(CountInk(bitmap), row.pixels);
    }
}

TEST(BitmapDrawing, ABevelBoxHasLightTopLeftAndDarkBottomRightEdges)
{
    OffscreenBitmap bitmap;
    bitmap.Create(12, 12);
    bitmap.Fill(0);
    const RgbColour colour{100, 0, 200};
    // The box covers 1 to 10 in both directions, so its edges are sampled at 1 and 10, and (0, 0)
    // lies just outside.
    DrawBevelBox(bitmap, colour, 1, 1, 10, 10, true);
    EXPECT_EQ(bitmap.At(1, 5), PixelWordOf(LightenColour(colour, 0.7)));
    EXPECT_EQ(bitmap.At(5, 1), PixelWordOf(LightenColour(colour, 0.7)));
    EXPECT_EQ(bitmap.At(5, 10), PixelWordOf(ScaleColour(colour, 0.7)));
    EXPECT_EQ(bitmap.At(10, 5), PixelWordOf(ScaleColour(colour, 0.7)));
    EXPECT_EQ(bitmap.At(5, 5), PixelWordOf(colour));
    EXPECT_EQ(bitmap.At(0, 0), 0u);

    // Cleared again, or the filled box would still show between the grid lines.
    bitmap.Fill(0);
    DrawBevelBox(bitmap, colour, 1, 1, 10, 10, false);
    EXPECT_EQ(bitmap.At(4, 5), PixelWordOf(colour)) << "column 4 of the grid";
    EXPECT_EQ(bitmap.At(5, 5), 0u) << "between the grid lines";
    DrawBevelBox(bitmap, colour, -20, -20, 100, 100, true);  // clipped, no write outside
}

// Bitmaps and device contexts need an initialised wx application, unlike the plain pixel functions
// above.
class DrawingUtilitiesGui : public GuiTest {};

TEST_F(DrawingUtilitiesGui, FitTextToWidthShortensOrGivesUp)
{
    wxBitmap bitmap(100, 20);
    wxMemoryDC dc(bitmap);
    const wxString text = "A rather long gel name that will not fit";
    EXPECT_EQ(FitTextToWidth(dc, "gel", 200), "gel");
    const wxString fitted = FitTextToWidth(dc, text, 80);
    EXPECT_TRUE(fitted.EndsWith(" ..."));
    EXPECT_LE(dc.GetTextExtent(fitted).x, 80);
    // Three pixels cannot hold even the dots, so a fixed text comes back without regard to the
    // width.
    EXPECT_EQ(FitTextToWidth(dc, text, 3), "Somthing went wrong ...");
    // The return value is the y just below the drawn text, so a caller can stack lines.
    EXPECT_EQ(DrawTextRightAligned(dc, "x", 50, 4), 4 + dc.GetTextExtent("x").y);
    const wxImage swatch = MakeColourSwatch(4, 4, *wxRED, *wxBLUE).ConvertToImage();
    EXPECT_EQ(swatch.GetBlue(0, 0), 255);  // above the anti-diagonal
    EXPECT_EQ(swatch.GetRed(3, 3), 255);
    // With a null second colour the first one fills the upper half too.
    EXPECT_EQ(MakeColourSwatch(4, 4, *wxRED, wxNullColour).ConvertToImage().GetRed(0, 0), 255);
}

}  // namespace
