// The confidence levels of the replicate quality test: their trust factors
// for single- and double-sided regulation, how they are listed, and how the
// pair field is read.
#include "compare/ConfidenceLevels.h"

#include <gtest/gtest.h>


namespace {

TEST(ConfidenceLevels, EachLevelGivesItsTrustFactorForEitherRegulation)
{
    struct Row {
        const char* label;
        double singleSided;
        double doubleSided;
    };
    const Row rows[] = {
        {"0.05", 1.645, 1.96},  {"0.02", 2.054, 2.326},  {"0.01", 2.326, 2.576},
        {"0.005", 2.576, 2.807}, {"0.002", 2.878, 3.09}, {"0.001", 3.09, 3.291},
    };
    // The loop below indexes kConfidenceLevels with the row number, so a differing size has to
    // stop the test here.
    ASSERT_EQ(std::size(rows), kConfidenceLevels.size());
    for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.label);
        EXPECT_EQ(ConfidenceLevelLabel(kConfidenceLevels[static_cast<std::size_t>(i)]), row.label);
        // The doubles are compared exactly, without a tolerance: a factor computed or rounded
        // differently from these literals fails.
        EXPECT_EQ(TrustFactorOf(i, false), row.singleSided);
        EXPECT_EQ(TrustFactorOf(i, true), row.doubleSided);
    }
}

TEST(ConfidenceLevels, NoChosenLevelGivesMinusOne)
{
    // With six levels the valid indexes are 0 to 5, so 6 is the first one past the end and -1 the
    // first one before it.
    for (const int index : {-1, 6, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(TrustFactorOf(index, false), -1.0);
        EXPECT_EQ(TrustFactorOf(index, true), -1.0);
    }
}

TEST(ConfidenceLevels, ThePairFieldIsAPositiveWholeNumberOrNothing)
{
    struct Row {
        const char* text;
        int pairs;
    };
    // Blanks around the number are accepted, but trailing letters, a fraction, zero and a minus
    // sign give 0. 99999999999 does not fit a 32-bit int and gives 0 too, while 1000000000 still
    // fits.
    const Row rows[] = {
        {"500", 500}, {"20", 20},   {" 250 ", 250}, {"1", 1},     {"", 0},           {"abc", 0},
        {"12x", 0},   {"12.5", 0}, {"0", 0},       {"-3", 0},    {"99999999999", 0}, {"1000000000", 1000000000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ParsePairCount(row.text), row.pairs);
    }
}

}  // namespace
