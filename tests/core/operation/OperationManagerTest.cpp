/*
 * Checks the operation manager's fixed tables without a database or an experiment: the name of
 * each operation code and the work-flow steps in which it may run. Both lookups are static calls
 * that take plain numbers, so the tests share no state and can run in any order. Two helpers turn
 * the answers into text, which lets a whole row of a table be compared at once and makes a failure
 * readable.
 */
#include "core/operation/OperationManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A code without a name gives a null pointer, from which a std::string must not be built, so it is
// replaced by a marker that can be compared like a name.
std::string NameOf(int code)
{
    const char* name = OperationManager::GetOperationName(code);
    return name == nullptr ? "<none>" : name;
}

TEST(OperationManager, NamesEveryCodeOfTheJournalAndNothingElse)
{
    struct Row {
        int code;
        const char* name;
    };
    // Besides samples from within the range, the rows hold both its ends, 12346 and 12405, the
    // codes just outside them, zero, and a valid code with its sign turned.
    const Row rows[] = {
        {12345, "<none>"},
        {12346, "RESET_CORE_PARAMS"},
        {12348, "CHANGE_CORE_PARAM"},
        {12360, "SET_MFA_IPS_IMAGES"},
        {12369, "DETECT_SPOTS"},
        {12371, "APPLY_SD_PARAM_WIZ"},
        {12386, "RECALC_SCND_VECTORS"},
        {12388, "MFA_QUANTIFY"},
        {12398, "ANSET_ADD_RMV_SPOTS"},
        {12404, "PICK_SPOTS"},
        {12405, "MOVE_SPOT"},
        {12406, "<none>"},
        {0, "<none>"},
        {-12369, "<none>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(NameOf(row.code), row.name);
    }
}

TEST(OperationManager, NamesAreUniqueAndTheEnumFollowsTheTable)
{
    EXPECT_EQ(NameOf(OperationCode::CLEAR_MATRIX), "CLEAR_MATRIX");
    EXPECT_EQ(NameOf(OperationCode::NORMALIZE_MFA_GELS), "NORMALIZE_MFA_GELS");
    for (int a = OperationCode::kFirst; a <= OperationCode::kLast; ++a) {
        // Each pair is compared once. Two codes without a name would both give the marker and fail
        // here, so this also finds gaps in the range.
        for (int b = a + 1; b <= OperationCode::kLast; ++b)
            EXPECT_NE(NameOf(a), NameOf(b)) << a << " " << b;
        // The journal column holds 20 characters.
        EXPECT_LE(NameOf(a).size(), 20u) << a;
    }
}

// The allowed steps of a code, as a text such as "101 102s", where "s" marks
// a step that allows it only in a standard experiment.
std::string StepsAllowing(int code)
{
    std::string steps;
    for (int step = 100; step <= 112; ++step) {
        const bool standard = OperationManager::IsAllowedInStep(code, step, true);
        const bool other = OperationManager::IsAllowedInStep(code, step, false);
        // A step open to other experiments must be open to standard ones too. The text has no mark
        // for the opposite case, and the `continue` below would drop it silently.
        EXPECT_FALSE(other && !standard) << code << " in " << step;
        if (!standard)
            continue;
        if (!steps.empty())
            steps += ' ';
        steps += std::to_string(step) + (other ? "" : "s");
    }
    return steps;
}

TEST(OperationManager, EachCodeRunsInTheStepsOfTheTable)
{
    const std::string anyStep = "100 101 102 103 104 105 106 107 108 109 110 111 112";
    struct Row {
        int code;
        std::string steps;
    };
    // A code allowed in steps 101 to 103 for standard experiments only reads "101s 102s 103s"; one
    // allowed in 104 for both kinds reads "104". The codes just outside the range must give an
    // empty text.
    const Row rows[] = {
        {12346, anyStep},  {12347, anyStep},      {12348, anyStep},        {12349, "101s"},
        {12350, "101"},    {12351, "101s"},       {12352, "101"},          {12353, "101"},
        {12354, "101s"},   {12364, "101s"},       {12365, "101s 102s 103s"}, {12368, "101s 102s 103s"},
        {12369, "102s"},   {12371, "102s"},       {12372, "103s"},         {12379, "103s"},
        {12380, "104"},    {12381, "104"},        {12382, "105"},          {12387, "105"},
        {12388, "106"},    {12389, "107"},        {12390, "108"},          {12391, "109"},
        {12392, "109"},    {12393, "110"},        {12394, "111"},          {12404, "111"},
        {12405, "103s"},   {12406, ""},           {12345, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(StepsAllowing(row.code), row.steps);
    }
}

TEST(OperationManager, SettingsOperationsRunEvenOutsideTheKnownSteps)
{
    // Neither -1 nor 0 is a step of the table. The settings codes ignore the step altogether,
    // while an ordinary code such as CREATE_GROUP is refused there even in a standard experiment.
    EXPECT_TRUE(OperationManager::IsAllowedInStep(OperationCode::CHANGE_CORE_PARAM, -1, false));
    EXPECT_TRUE(OperationManager::IsAllowedInStep(OperationCode::RESET_CORE_PARAMS, 0, true));
    EXPECT_FALSE(OperationManager::IsAllowedInStep(OperationCode::CREATE_GROUP, 0, true));
}

}  // namespace
