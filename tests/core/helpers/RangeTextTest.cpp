/*
 * Checks two readers of user text: one applies a typed expression to a current value and limits
 * the result, the other takes an integer from between two marks.
 */
#include "core/helpers/RangeText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RangeText, EvaluateValueExpressionAppliesTheFieldToTheCurrentValue)
{
    struct Row {
        std::string text;
        double minimum, maximum, current, result;
    };
    // 3 + 2.5 gives 5.5, and 3 - 9 is raised to 0. Division by zero and empty text leave 3 as it
    // is, even below the minimum of 5. Text without a number counts as 0, so abc ends at the
    // minimum 1.
    const Row rows[] = {
        {"*=2", 0, 10, 3, 6},    {"/=0", 0, 10, 3, 3},   {">", 0, 10, 3, 10},     {"<", 2, 10, 3, 2},
        {"15", 0, 10, 3, 10},    {"", 5, 10, 3, 3},      {"+=2.5", 0, 10, 3, 5.5}, {"-=9", 0, 10, 3, 0},
        {"x=4", 0, 10, 3, 4},    {"*=2a", 0, 10, 3, 2},  {"7kg", 0, 10, 3, 7},     {"abc", 1, 10, 3, 1},
        {"20", 0, -5, 3, 0},  // the minimum wins over the maximum
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("\"" + row.text + "\"");
        EXPECT_DOUBLE_EQ(EvaluateValueExpression(row.text, row.minimum, row.maximum, row.current), row.result);
    }
}

TEST(RangeText, ParseIntBetweenReadsOnlyACompleteNumber)
{
    struct Row {
        std::string text;
        int result;
    };
    // The first pair counts, so (-3) (4) gives -3. Failure is -1, also for a number too large for
    // int.
    const Row rows[] = {
        {"gel (12)", 12}, {"()", -1}, {")5(", -1}, {"gel (1a)", -1}, {"no brackets", -1}, {"(-3) (4)", -3},
        {"(99999999999)", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ParseIntBetween(row.text, '(', ')'), row.result);
    }
}

}  // namespace
