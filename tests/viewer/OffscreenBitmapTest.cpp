/*
 * Checks a pixel buffer that can be resized, copied and drawn scaled through its own source
 * interface, and a set of shared scratch bitmaps. The copy and scaling tests set a few pixel words
 * by hand and compare what comes back. The scratch test reads one shared bitmap again and again,
 * so its calls have to run in the written order.
 */
#include "viewer/OffscreenBitmap.h"
#include "viewer/ScratchBitmaps.h"

#include <gtest/gtest.h>

namespace {

TEST(OffscreenBitmap, CreateKeepsItsMemoryForTheSameSizeAndReplacesItForAnother)
{
    OffscreenBitmap bitmap;
    EXPECT_TRUE(bitmap.IsEmpty());
    EXPECT_EQ(bitmap.GetWidth(), 0);
    bitmap.Create(4, 3);
    const uint32_t* first = bitmap.GetPixels();
    bitmap.Create(4, 3);
    EXPECT_EQ(bitmap.GetPixels(), first);
    // 3 x 4 holds as many words as 4 x 3, so a check of the word count alone would miss this
    // change.
    bitmap.Create(3, 4);
    EXPECT_EQ(bitmap.GetRowLength(), 3);
    EXPECT_EQ(bitmap.GetHeight(), 4);
    // One zero side empties the whole bitmap: the height reads 0, not 5.
    bitmap.Create(0, 5);
    EXPECT_TRUE(bitmap.IsEmpty());
    EXPECT_EQ(bitmap.GetHeight(), 0);
}

TEST(OffscreenBitmap, ACopyHasTheSameWordsInPictureOrder)
{
    OffscreenBitmap bitmap;
    bitmap.Create(2, 2);
    bitmap.At(0, 0) = MakePixelWord(1, 2, 3);
    bitmap.At(1, 1) = MakePixelWord(9, 8, 7);
    bitmap.At(1, 0) = bitmap.At(0, 1) = 0;
    const OffscreenBitmap copy(bitmap);
    EXPECT_EQ(copy.GetPixels()[0], MakePixelWord(1, 2, 3));  // row 0 is the top
    EXPECT_EQ(copy.At(1, 1), MakePixelWord(9, 8, 7));
    EXPECT_EQ(PixelBlue(copy.At(0, 0)), 3);
}

TEST(OffscreenBitmap, ItsSourceFaceScalesItsOwnWords)
{
    OffscreenBitmap bitmap;
    bitmap.Create(2, 1);
    bitmap.At(0, 0) = 0x111111;
    bitmap.At(1, 0) = 0x222222;
    // The fill differs from both source words, so a target word left undrawn fails the comparison.
    std::vector<uint32_t> target(4 * 2, 0xFF000000u);
    RasterSource& source = bitmap.GetSource();
    EXPECT_EQ(source.GetWidth(), 2);
    EXPECT_EQ(source.GetDisplayRange(nullptr, nullptr, nullptr), nullptr);
    source.RenderScaled(0, 0, 2, 1, target.data(), 0, 0, 4, 2, 4);
    const std::vector<uint32_t> expected = {0x111111, 0x111111, 0x222222, 0x222222,
                                            0x111111, 0x111111, 0x222222, 0x222222};
    EXPECT_EQ(target, expected);
    // An empty bitmap draws nothing.
    OffscreenBitmap empty;
    EXPECT_FALSE(empty.GetSource().Render(target.data(), 0, 0, 4, 2, 4, 0, 0, 65536, 65536));
}

TEST(ScratchBitmaps, AreSizedOnRequestAndRememberTheRequester)
{
    OffscreenBitmap& bitmap = GetScratchBitmap(nullptr, 30, 20, 2);
    EXPECT_EQ(bitmap.GetWidth(), 30);
    EXPECT_EQ(&GetScratchBitmap(nullptr, 0, 0, 2), &bitmap);  // no size: kept
    EXPECT_EQ(bitmap.GetHeight(), 20);
    EXPECT_EQ(GetScratchBitmapOwner(), nullptr);
    // Index 7 leads to the same bitmap as index 0.
    EXPECT_EQ(&GetScratchBitmap(nullptr, 1, 1, 7), &GetScratchBitmap(nullptr, 0, 0, 0));
}

}  // namespace
