/*
 * Checks which menu commands are on for a given state of the application. CommandEnabled takes a
 * command id and a CommandContext and gives true, false, or no value when the command is to keep
 * the state it has. The first test goes through single rules, each starting from the same writable
 * context with a few fields changed; the other two sweep whole ranges of ids to show that a
 * read-only experiment or an absent window overrides the single rules.
 */
#include "app/CommandEnable.h"

#include <gtest/gtest.h>

namespace {

// A writable experiment in step 103 with one gel and one view selected,
// where every operation is allowed.
CommandContext Writable()
{
    CommandContext c;
    c.databaseOpen = true;
    c.windowActive = true;
    c.currentStepId = 103;
    // Receives an operation code, which is the command's own id: a row below refuses 12369 and
    // thereby turns off that command.
    c.operationAllowed = [](int) { return true; };
    c.gels = 1;
    c.selectedViews = 1;
    c.views = 1;
    return c;
}

TEST(CommandEnable, RulesFollowTheirConditions)
{
    struct Row {
        const char* name;
        int id;
        std::function<void(CommandContext&)> change;
        // No value differs from false: it means that the current state stays, and a comparison of
        // an empty optional with false fails.
        std::optional<bool> expected;
    };
    const Row rows[] = {
        {"open needs the database", 1910, [](CommandContext& c) { c.databaseOpen = false; }, false},
        {"open with the database", 1910, [](CommandContext&) {}, true},
        {"history deletion only without a window", 1908, [](CommandContext&) {}, false},
        {"history deletion without a window", 1908, [](CommandContext& c) { c.windowActive = false; }, true},
        {"close needs a window", 1912, [](CommandContext& c) { c.windowActive = false; }, false},
        {"export image needs one view", 1915, [](CommandContext& c) { c.selectedViews = 2; }, false},
        {"analysis sets before step 111", 1923, [](CommandContext& c) { c.statisticsRows = 3; }, false},
        {"analysis sets in step 111", 1923,
         [](CommandContext& c) {
             // The command comes on with step 111, statistics rows and the experiment page set
             // together; the row before sets the statistics rows alone.
             c.currentStepId = 111;
             c.statisticsRows = 3;
             c.experimentPageShown = true;
         },
         true},
        {"picker image from step 103", 1926, [](CommandContext&) {}, true},
        {"picker image before step 103", 1926, [](CommandContext& c) { c.currentStepId = 102; }, false},
        {"detect is off while the wizard is open", 12369, [](CommandContext& c) { c.wizardOpen = true; }, false},
        {"detect needs a gel", 12369, [](CommandContext& c) { c.gels = 0; }, false},
        {"detect with a gel", 12369, [](CommandContext&) {}, true},
        {"detect not allowed by the step", 12369,
         [](CommandContext& c) { c.operationAllowed = [](int code) { return code != 12369; }; }, false},
        {"replicate test needs two gels", 1986, [](CommandContext&) {}, false},
        {"replicate test with two gels", 1986, [](CommandContext& c) { c.gels = 2; }, true},
        {"link MFA gels needs two", 12359, [](CommandContext&) {}, false},
        {"crop polygon not on an average gel", 12365, [](CommandContext& c) { c.gelIsAverage = true; }, false},
        {"deactivate in step 103 with a selection", 12430,
         [](CommandContext& c) {
             c.hasSelection = true;
             c.selectionNotEmpty = true;
         },
         true},
        {"deactivate in step 102", 12430,
         [](CommandContext& c) {
             c.hasSelection = true;
             c.selectionNotEmpty = true;
             c.currentStepId = 102;
         },
         false},
        {"draw tool needs spot editing", 12446, [](CommandContext&) {}, false},
        {"select tool with one gel", 12445, [](CommandContext&) {}, true},
        {"database settings without a window", 12411, [](CommandContext& c) { c.windowActive = false; }, true},
        {"import database only on SQL Server", 12439,
         [](CommandContext& c) {
             c.windowActive = false;
             c.sqlServerEngine = true;
         },
         true},
        {"an experiment command without a rule is on", 12442, [](CommandContext&) {}, true},
        {"an id without a rule keeps its state", 1959, [](CommandContext&) {}, std::nullopt},
        {"an experiment command without a window keeps its state", 12434,
         [](CommandContext& c) { c.windowActive = false; }, std::nullopt},
        {"an operation code without a window is off", 12357, [](CommandContext& c) { c.windowActive = false; },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh context for each row, so that no change carries over into the next one.
        CommandContext context = Writable();
        row.change(context);
        EXPECT_EQ(CommandEnabled(row.id, context), row.expected);
    }
}

TEST(CommandEnable, AReadOnlyExperimentDisablesEveryExperimentCommand)
{
    CommandContext context = Writable();
    context.readOnly = true;
    // A selection and two gels are supplied so that commands which need them are not off for that
    // reason already, and the read-only flag is what decides.
    context.hasSelection = true;
    context.selectionNotEmpty = true;
    context.gels = 2;
    // The range includes 12442, which has no rule of its own and is on in a writable experiment.
    // It ends at 12452: 12453 gets no value even here.
    for (int id = 12346; id <= 12452; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(CommandEnabled(id, context), false);
    }
    EXPECT_EQ(CommandEnabled(1912, context), true) << "closing stays possible";
    EXPECT_EQ(CommandEnabled(12453, context), std::nullopt);
}

TEST(CommandEnable, WithoutAWindowOperationCodesAreOff)
{
    CommandContext context;
    context.databaseOpen = true;
    // Codes up to 12405 are off without a window, while 12434 further up merely keeps its state,
    // as a row of the first test shows. The two commands checked after the loop depend on the open
    // database and not on a window.
    for (int id = 12346; id <= 12405; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(CommandEnabled(id, context), false);
    }
    EXPECT_EQ(CommandEnabled(1911, context), true);
    EXPECT_EQ(CommandEnabled(12410, context), true);
}

}  // namespace
