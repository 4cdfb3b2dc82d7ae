/*
 * Checks that a single blank sent to ShowStatusText arrives as "Ready" while an empty text passes
 * unchanged, and that a new experiment joins its core's list and points back to that core.
 */
#include "core/ConfigStore.h"
#include "core/Core.h"
#include "core/LazyList.h"
#include "core/MapConfigStore.h"

#include "tests/support/RecordingCore.h"
#include "tests/support/RecordingProgressScope.h"

#include <gtest/gtest.h>

namespace {

TEST(ShowStatusText, SingleBlankShowsReady)
{
    RecordingCore core;
    ShowStatusText(" ");
    ShowStatusText("");
    EXPECT_EQ(core.statusTexts, (std::vector<std::string>{"Ready", ""}));
}

TEST(Core, NewExperimentJoinsTheList)
{
    RecordingCore core;
    Experiment* experiment = core.NewExperiment();
    EXPECT_EQ(core.Experiments().GetCount(), 1);
    EXPECT_EQ(experiment->GetCore(), &core);
}

}  // namespace
