/*
 * Checks how a core owns its experiments and when it can be reached through GetCore. Experiments
 * are created by the core or adopted into its list, and their destructors write into vectors
 * declared outside the core's scope, so the order of deletion and the state during it can be read
 * after the core is gone.
 */
#include "core/experiment/Core.h"

#include "tests/support/RecordingCore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(Core, IsTheCurrentCoreForItsLifetime)
{
    ASSERT_EQ(GetCore(), nullptr);
    {
        RecordingCore core;
        EXPECT_EQ(GetCore(), &core);
    }
    EXPECT_EQ(GetCore(), nullptr);
}

// An experiment that writes its name into a log when deleted.
class LoggedExperiment : public Experiment {
public:
    LoggedExperiment(Core* core, std::string name, std::vector<std::string>& log) : Experiment(core), log_(log)
    {
        SetName(std::move(name));
    }
    ~LoggedExperiment() override { log_.push_back(Name()); }

private:
    // A reference, so the vector must outlive the experiment, whose destructor still writes to it.
    std::vector<std::string>& log_;
};

TEST(Core, NewExperimentBelongsToTheCoreAndJoinsTheList)
{
    RecordingCore core;
    Experiment* first = core.NewExperiment();
    Experiment* second = core.NewExperiment();
    EXPECT_EQ(core.Experiments().GetCount(), 2);
    // Items are counted from 0, so the second experiment stands at index 1, behind the first.
    EXPECT_EQ(core.Experiments().Item(1), second);
    EXPECT_EQ(first->GetOwnerCore(), &core);
    EXPECT_EQ(first->DatabaseId(), 0);
    EXPECT_EQ(first->Name(), "");
    EXPECT_EQ(first->View(), nullptr);
}

TEST(Core, DestructorDeletesTheRemainingExperimentsLastFirst)
{
    std::vector<std::string> deleted;
    std::vector<bool> coreVisible;
    {
        RecordingCore core;
        for (const char* name : {"a", "b", "c"})
            core.Experiments().Adopt(std::make_unique<LoggedExperiment>(&core, name, deleted));
        // Removing "b" deletes it at once and leaves "a" and "c"; the core's destructor then
        // deletes "c" before "a", which gives b, c, a.
        EXPECT_EQ(core.Experiments().Remove(core.Experiments().Item(1), true), 1);
        EXPECT_EQ(deleted, (std::vector<std::string>{"b"}));
    }
    EXPECT_EQ(deleted, (std::vector<std::string>{"b", "c", "a"}));
}

TEST(Core, DuringItsDestructionTheCoreIsNoLongerReachable)
{
    std::vector<Core*> seen;
    class Watcher : public Experiment {
    public:
        Watcher(Core* core, std::vector<Core*>& seenCores) : Experiment(core), seen_(seenCores) {}
        ~Watcher() override
        {
            seen_.push_back(GetCore());
            ShowStatusText("closing");  // would call a destroyed user interface
        }

    private:
        std::vector<Core*>& seen_;
    };
    {
        RecordingCore core;
        core.Experiments().Adopt(std::make_unique<Watcher>(&core, seen));
    }
    // Exactly one null entry: the destructor ran once, and GetCore already returned null by then.
    EXPECT_EQ(seen, std::vector<Core*>{nullptr});
}

}  // namespace
