/*
 * Checks the image classes, with most weight on who owns the pixels and on the stride, the
 * distance between rows in elements. An Image16 either owns its buffer or is a view of foreign
 * memory, possibly a MappedFile, and replacing or destroying it must treat the two differently.
 * Sizes that make no sense leave an empty image. SpotLabelImage is checked for its initial cells,
 * its border and filling by rows.
 */
#include "core/base/Image16.h"
#include "core/base/Log.h"
#include "core/base/MappedFile.h"

#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

TEST(Image16, DefaultImageHoldsNoBufferAndOwnsIt)
{
    Image16 img;
    EXPECT_EQ(img.height, 0);
    EXPECT_EQ(img.width, 0);
    EXPECT_EQ(img.stride, 0);
    EXPECT_EQ(img.pixels, nullptr);
    EXPECT_EQ(img.useCount, 0);
    EXPECT_TRUE(img.keep);
    EXPECT_TRUE(img.owned);
    EXPECT_EQ(img.mappedFile, nullptr);
}

TEST(Image16, InitSizedWithStrideZeroUsesTheWidth)
{
    Image16 img;
    ASSERT_TRUE(img.InitSized(3, 5, 0));
    EXPECT_EQ(img.stride, 5);
    // Row 2 times stride 5 plus column 4 gives 14.
    EXPECT_EQ(img.PixelAt(2, 4) - img.pixels, 14);
}

TEST(Image16, FillAndCopyReachThePaddingBeyondTheWidth)
{
    // Width 3 with stride 5 leaves two padding elements per row, at indexes 3 and 4.
    Image16 img(2, 3, 5);
    img.Fill(7);
    EXPECT_EQ(img.RowAt(0)[4], 7);
    EXPECT_EQ(img.RowAt(1)[4], 7);
    img.RowAt(1)[4] = 99;

    Image16 copy;
    copy.CopyFrom(img);
    ASSERT_EQ(copy.stride, 5);
    // The padding is copied too, as the whole buffer is taken over and not just the visible width.
    EXPECT_EQ(copy.RowAt(1)[4], 99);
    EXPECT_NE(copy.pixels, img.pixels);
}

TEST(Image16, CopyOfAnEmptyImageIsEmpty)
{
    Image16 src;
    Image16 dst(4, 4);
    // The destination held 4 x 4 pixels, so copying an empty image has to discard them.
    dst.CopyFrom(src);
    EXPECT_EQ(dst.height, 0);
    EXPECT_EQ(dst.pixels, nullptr);
}

TEST(Image16, InvalidSizesAreRefusedAndLeaveTheImageEmpty)
{
    struct Row { const char* name; int rows, width, stride; };
    const Row rows[] = {
        {"negative rows", -1, 4, 4},
        {"negative width", 4, -4, 0},
        {"stride below width", 4, 8, 4},
        {"overflowing product", INT_MAX, INT_MAX, INT_MAX},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts with real pixels, so a refused size is seen to empty the image and not to keep
        // the old contents.
        Image16 img(2, 2);
        EXPECT_FALSE(img.Reallocate(row.rows, row.width, row.stride));
        EXPECT_EQ(img.pixels, nullptr);
        EXPECT_EQ(img.height, 0);
        EXPECT_TRUE(img.IsEmpty());
    }
}

TEST(Image16, DestroyingAMappedViewLeavesThePixelsAlone)
{
    // Memory on the stack, which the image must never try to free.
    uint16_t external[4] = {1, 2, 3, 4};
    {
        Image16 img;
        img.SetMappedView(external, 2, 2, 2, nullptr);
        EXPECT_FALSE(img.owned);
        EXPECT_EQ(*img.PixelAt(1, 1), 4);
    }
    EXPECT_EQ(external[3], 4);  // ASan would flag a delete of stack memory
}

TEST(Image16, CreateOverAMappedViewOwnsAFreshBuffer)
{
    uint16_t external[4] = {1, 2, 3, 4};
    Image16 img;
    img.SetMappedView(external, 2, 2, 2, nullptr);
    // Replacing the view turns the image into an owner: new memory is allocated and the external
    // array is merely let go.
    ASSERT_TRUE(img.Create(3, 3, 3));
    EXPECT_TRUE(img.owned);
    EXPECT_NE(img.pixels, external);
}

TEST(Image16, ReplacingAViewItsOwnerAlreadyUnmappedDoesNotUnmapItAgain)
{
    // A gel releases its mapped image by unmapping the view and dropping the
    // pixels while keeping the file for the next mapping; replacing that
    // image later must not unmap the file a second time.
    testenv::TempDir dir;
    const std::string path = (dir.Path() / "pixels.raw").string();
    // Four 16-bit pixels with the low byte first, so 1, 2, 3, 4 on a little-endian machine; 2 x 2
    // pixels of two bytes make the 8 bytes mapped below.
    std::ofstream(path, std::ios::binary).write("\x01\x00\x02\x00\x03\x00\x04\x00", 8);
    MappedFile file;
    ASSERT_TRUE(file.Open(path));
    file.SetRange(0, 8);
    const uint8_t* view = file.Map();
    ASSERT_NE(view, nullptr);
    Image16 img;
    img.SetMappedView(reinterpret_cast<uint16_t*>(const_cast<uint8_t*>(view)), 2, 2, 2, &file);
    EXPECT_EQ(*img.PixelAt(1, 1), 4);
    file.Unmap();
    // The image still refers to the file, and only the null pixels tell that its view is already
    // gone.
    img.pixels = nullptr;

    std::vector<std::string> warnings;
    // Captures the log, since a second unmapping would show itself there. The lambda refers to the
    // local vector, so it must not stay installed beyond this test.
    const LogSink old = SetLogSink([&](LogLevel, const std::string& text) { warnings.push_back(text); });
    ASSERT_TRUE(img.Create(3, 3, 3));
    SetLogSink(old);
    // The streamed part is evaluated only if the check fails, so front() is never called on an
    // empty vector.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_TRUE(img.owned);
}

TEST(Image8, FillAndPixelAtAddressRowsThroughTheStride)
{
    Image8 mask(3, 2, 4);
    mask.Fill(0);
    *mask.PixelAt(2, 1) = 255;
    // Row 2 times stride 4 plus column 1 is index 9; using the width of 2 would give 5.
    EXPECT_EQ(mask.pixels[2 * 4 + 1], 255);
    EXPECT_FALSE(mask.Reallocate(-3, 2, 2));
    EXPECT_TRUE(mask.IsEmpty());
}

TEST(SpotLabelImage, FreshCellsAreOneAndSetBorderPaintsTheFrame)
{
    SpotLabelImage labels(40, 50);
    for (int r = 0; r < labels.Rows(); ++r)
        for (int c = 0; c < labels.Columns(); ++c)
            ASSERT_EQ(labels.At(r, c), 1u);

    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 50; ++c)
            labels.At(r, c) = 8;
    // The frame is 15 cells wide on each side: rows 15 to 24 of 40 and columns 15 to 34 of 50 keep
    // their 8.
    labels.SetBorder(15, 1);
    for (int r = 0; r < 40; ++r) {
        for (int c = 0; c < 50; ++c) {
            const bool frame = r < 15 || r >= 25 || c < 15 || c >= 35;
            ASSERT_EQ(labels.At(r, c), frame ? 1u : 8u) << r << "," << c;
        }
    }
}

TEST(SpotLabelImage, FillRowsWritesWholeRowsClampedToTheImage)
{
    // Cells left unset at first, as a detection that fills stripes on
    // several threads has them; a small image and a gel-sized one.
    struct Case {
        const char* name;
        int rows;
        int columns;
    };
    const Case cases[] = {{"small", 7, 9}, {"large", 700, 800}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // UnsetCells skips the initial filling with ones, so a cell has no usable value until it
        // is written. The two fills below cover all rows between them.
        SpotLabelImage labels(c.rows, c.columns, SpotLabelImage::UnsetCells{});
        ASSERT_EQ(labels.Rows(), c.rows);
        ASSERT_EQ(labels.Columns(), c.columns);
        // The end row is exclusive and the range is clamped: -5 to 2 writes rows 0 and 1, and the
        // next call writes from row 2 to the last.
        labels.FillRows(-5, 2, 6u);
        labels.FillRows(2, c.rows + 5, 9u);
        labels.FillRows(3, 3, 1u);  // empty range: nothing written
        // Reading through the moved-to image also shows that a move takes the cells along.
        SpotLabelImage moved(std::move(labels));
        for (int r = 0; r < c.rows; ++r)
            for (int col = 0; col < c.columns; ++col)
                ASSERT_EQ(moved.At(r, col), r < 2 ? 6u : 9u) << r << "," << col;
    }
    // A negative row count yields an image without cells instead of a failure.
    SpotLabelImage invalid(-1, 4, SpotLabelImage::UnsetCells{});
    EXPECT_EQ(invalid.Rows(), 0);
    invalid.FillRows(0, 4, 1u);  // no cells: does nothing
}

}  // namespace
