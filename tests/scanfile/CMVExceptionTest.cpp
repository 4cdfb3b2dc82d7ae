/*
 * Tests the exception classes of the scan file library: who owns the message text, what null does,
 * and which codes and details survive a copy. The derived classes are also thrown and caught as
 * CMVException, the way callers may handle them together.
 */
#include "scanfile/CMVException.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(CMVException, CopiesItsMessageAndCopiesAgainWhenCopied)
{
    char text[] = "disk on fire";
    CMVException e(text);
    // Changing the source text afterwards shows that the exception holds a copy. The copied
    // exception must have its own buffer too, or both would free the same one.
    text[0] = 'D';
    ASSERT_NE(e.Message(), nullptr);
    EXPECT_STREQ(e.Message(), "disk on fire");
    const CMVException copy(e);
    EXPECT_NE(copy.Message(), e.Message());
    EXPECT_STREQ(copy.Message(), "disk on fire");
}

TEST(CMVException, NullTextGivesNoMessageAndSetMessageNullKeepsTheOld)
{
    CMVException none;
    EXPECT_EQ(none.Message(), nullptr);
    EXPECT_EQ(none.What(), "");
    CMVException e(std::string("first"));
    // Null leaves the old message in place; it does not clear it.
    e.SetMessage(nullptr);
    EXPECT_STREQ(e.Message(), "first");
    e.SetMessage("second");
    EXPECT_STREQ(e.Message(), "second");
}

TEST(CMVException, FileExceptionTakesTheTableTextOfItsCode)
{
    const CMVSFileException e(13);
    EXPECT_EQ(e.Code(), 13);
    EXPECT_STREQ(e.Message(), "File not found.");
    EXPECT_EQ(e.Detail(), "");
}

TEST(CMVException, FileExceptionKeepsAtMost128DetailBytesThroughACopy)
{
    std::string bytes(200, 'x');
    CMVSFileException e(30);
    // 200 bytes are offered and 128 are kept, without an error.
    e.SetDetail(bytes.data(), bytes.size());
    const CMVSFileException copy(e);
    EXPECT_EQ(copy.Detail(), std::string(128, 'x'));
    EXPECT_STREQ(copy.Message(), "Old format file");
    EXPECT_EQ(copy.Code(), 30);
}

TEST(CMVException, DerivedExceptionsAreCaughtAsTheBase)
{
    // Takes any callable and returns the text seen through the base class.
    const auto caughtAsBase = [](auto thrower) {
        try {
            thrower();
        } catch (const CMVException& e) {
            return e.What();
        }
        return std::string("not caught");
    };
    EXPECT_EQ(caughtAsBase([] { throw CMVMemoryException("Memory allocation failed."); }),
              "Memory allocation failed.");
    EXPECT_EQ(caughtAsBase([] { throw CMVTIFFException("bad tiff", 7); }), "bad tiff");
    // An error made from a system code alone has no message, and What gives an empty string for
    // it.
    EXPECT_EQ(caughtAsBase([] { throw CMVWin32ErrorException(22); }), "");
    EXPECT_EQ(caughtAsBase([] { throw CMVSocketException(3, "no route"); }), "no route");
}

TEST(CMVException, TiffExceptionCarriesItsCodeAndAZeroExtra)
{
    const CMVTIFFException e("x", 9);
    const CMVTIFFException copy(e);
    EXPECT_EQ(copy.Code(), 9);
    EXPECT_EQ(copy.Extra(), 0);
}
