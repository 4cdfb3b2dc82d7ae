/*
 * Checks that a text resource is found by its name inside the program, that a file in one of the
 * given folders is taken before the built-in copy, and that an unknown name gives no value.
 */
#include "gui/widgets/TextResource.h"

#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

namespace {

TEST(TextResource, TheQuickHelpPageIsCompiledIn)
{
    const auto page = LoadTextResource("T_QHELP", {});
    ASSERT_TRUE(page.has_value());
    EXPECT_NE(page->find("<h2>Tessarune Quick Help</h2>"), std::string::npos);
    EXPECT_NE(page->find("Experiment Building"), std::string::npos);
}

TEST(TextResource, AFileBesideTheProgramTakesThePlaceOfTheCompiledCopy)
{
    testenv::TempDir empty;
    testenv::TempDir folder;
    folder.WriteFile("quickhelp.html", "<p>mended</p>");
    EXPECT_EQ(LoadTextResource("T_QHELP", {empty.Path(), folder.Path()}), "<p>mended</p>");
}

TEST(TextResource, UnknownNamesAreNoResource)
{
    testenv::TempDir folder;
    // The file exists under the very name asked for, so the empty result shows that a name is not
    // simply tried as a file name.
    folder.WriteFile("T_NONE", "x");
    EXPECT_FALSE(LoadTextResource("T_NONE", {folder.Path()}).has_value());
    EXPECT_FALSE(LoadTextResource("../quickhelp.html", {folder.Path()}).has_value());
}

}  // namespace
