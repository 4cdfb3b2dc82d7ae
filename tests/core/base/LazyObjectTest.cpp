/*
 * Runs the load and unload cycle of LazyObject through a scripted subclass that logs its own
 * hooks. A test sets the probe's switches and callbacks, calls Load, Unload or UnloadAllObjects,
 * and then compares the shared log and the flags. The callbacks run in the middle of a hook, which
 * is how the tests reach re-entrant loads, loads during an unload, and objects that come or go
 * during a sweep. Load suppression and the registry are static, so they cover objects beyond the
 * one being tested.
 */
#include "core/base/LazyObject.h"

#include "tests/support/RecordingProgressScope.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A lazy object whose load and unload run scripted code and log themselves.
class Probe : public LazyObject {
public:
    Probe(std::string probeName, std::vector<std::string>& eventLog) : name(std::move(probeName)), log(eventLog) {}
    // Destruction is logged too, so a test can see where in a sweep an object died. The log is
    // held by reference and must outlive the probe.
    ~Probe() { log.push_back("~" + name); }

    bool Load() { return EnsureLoaded(); }
    // Sets the flag without running DoLoad, so the log gets no "load" entry.
    void MarkLoaded() { SetLoaded(true); }

    std::string name;
    std::vector<std::string>& log;
    bool succeed = true;
    // Runs inside DoLoad after the log entry and before the result is returned. If it throws,
    // DoLoad returns nothing.
    std::function<void()> duringLoad;
    std::function<void()> duringUnload;
    // Filled by the callbacks of the tests; the probe itself never writes it.
    std::vector<bool> reentrantResults;

protected:
    bool DoLoad() override
    {
        log.push_back("load " + name);
        if (duringLoad)
            duringLoad();
        return succeed;
    }
    void DoUnload() override
    {
        log.push_back("unload " + name);
        if (duringUnload)
            duringUnload();
    }
    std::string GetLoadingText() const override { return "Loading " + name + "..."; }
};

class LazyObjectTest : public ::testing::Test {
protected:
    std::vector<std::string> log;
};

TEST_F(LazyObjectTest, EnsureLoadedLoadsOnceAndThenAnswersFromTheFlag)
{
    Probe probe("a", log);
    EXPECT_FALSE(probe.IsLoaded());
    EXPECT_TRUE(probe.Load());
    EXPECT_TRUE(probe.Load());
    EXPECT_EQ(log, (std::vector<std::string>{"load a"}));
}

TEST_F(LazyObjectTest, AFailedLoadIsTriedAgainAtTheNextCall)
{
    Probe probe("a", log);
    probe.succeed = false;
    EXPECT_FALSE(probe.Load());
    // The loading flag must drop after a failure as well, or the next call would look re-entrant
    // and be refused.
    EXPECT_FALSE(probe.IsLoading());
    probe.succeed = true;
    EXPECT_TRUE(probe.Load());
    EXPECT_EQ(log, (std::vector<std::string>{"load a", "load a"}));
}

TEST_F(LazyObjectTest, EnsureLoadedFromInsideItsOwnLoadReturnsFalseWithoutRecursing)
{
    Probe probe("a", log);
    // The nested call runs while DoLoad is still on the stack. It gets false because nothing is
    // loaded yet, while the outer call still succeeds.
    probe.duringLoad = [&] { probe.reentrantResults.push_back(probe.Load()); };
    EXPECT_TRUE(probe.Load());
    EXPECT_EQ(probe.reentrantResults, (std::vector<bool>{false}));
    EXPECT_EQ(log, (std::vector<std::string>{"load a"}));
}

TEST_F(LazyObjectTest, AnEventHandlerDuringTheLoadingYieldSeesTheObjectLoading)
{
    Probe probe("a", log);
    RecordingProgressScope scope;
    std::vector<bool> seen;
    // The probe must already count as loading at the first yield; otherwise this call would start
    // a load of its own.
    scope.onYield = [&] { seen.push_back(probe.Load()); };
    EXPECT_TRUE(probe.Load());
    // The first yield comes before the load (loading), the second after it.
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST_F(LazyObjectTest, LoadingShowsItsTextThenPostsTheScopesCurrentTextAgain)
{
    Probe probe("gel 3", log);
    RecordingProgressScope scope;
    scope.SetText("Detect spots [1]");
    // Drops the text set up above, so that only texts from the load are compared.
    scope.texts.clear();
    probe.duringLoad = [&] { SetProgressText("Reading rows"); };
    EXPECT_TRUE(probe.Load());
    // The re-posted text is the scope's current one, not the one from before.
    EXPECT_EQ(scope.texts, (std::vector<std::string>{"Loading gel 3...", "Reading rows", "Reading rows"}));
    // Each of the three texts is preceded by one yield; the direct SetText above adds none.
    EXPECT_EQ(scope.yields, 3);
}

TEST_F(LazyObjectTest, LoadingWithoutAScopeShowsNothing)
{
    Probe probe("a", log);
    EXPECT_TRUE(probe.Load());
    EXPECT_EQ(ProgressScope::Current(), nullptr);
}

TEST_F(LazyObjectTest, AThrowingLoadClearsTheLoadingFlag)
{
    Probe probe("a", log);
    probe.duringLoad = [] { throw std::runtime_error("boom"); };
    EXPECT_THROW(probe.Load(), std::runtime_error);
    // A flag left set by the exception would block every later load.
    EXPECT_FALSE(probe.IsLoading());
    EXPECT_FALSE(probe.IsLoaded());
}

TEST_F(LazyObjectTest, NoObjectLoadsWhileAnUnloadRuns)
{
    Probe owner("owner", log);
    Probe other("other", log);
    owner.MarkLoaded();
    owner.duringUnload = [&] {
        EXPECT_TRUE(LazyObject::LoadingSuppressed());
        // The suppression is not tied to the object being unloaded: an unrelated probe is refused
        // too.
        other.reentrantResults.push_back(other.Load());
    };
    owner.Unload();
    EXPECT_FALSE(owner.IsLoaded());
    EXPECT_FALSE(LazyObject::LoadingSuppressed());
    EXPECT_EQ(other.reentrantResults, (std::vector<bool>{false}));
    EXPECT_FALSE(other.IsLoaded());
}

// Regression: an unload inside an unload lifted the suppression when it
// ended, so the rest of the outer unload could start loads.
TEST_F(LazyObjectTest, ANestedUnloadKeepsTheOuterSuppression)
{
    Probe outer("outer", log);
    Probe inner("inner", log);
    Probe other("other", log);
    outer.duringUnload = [&] {
        inner.Unload();
        // Runs after the inner unload has ended but inside the outer one, so it returns false only
        // if the inner unload left the suppression in place.
        other.reentrantResults.push_back(other.Load());
    };
    outer.Unload();
    EXPECT_EQ(other.reentrantResults, (std::vector<bool>{false}));
}

TEST_F(LazyObjectTest, RegistryCountsLiveObjects)
{
    // Lazy objects may exist outside this test, so counts are compared with a starting value.
    const std::size_t before = LazyObject::RegistryCount();
    {
        Probe a("a", log);
        Probe b("b", log);
        EXPECT_EQ(LazyObject::RegistryCount(), before + 2);
    }
    EXPECT_EQ(LazyObject::RegistryCount(), before);
}

TEST_F(LazyObjectTest, UnloadAllObjectsRunsInConstructionOrderAndClearsTheFlags)
{
    Probe a("a", log);
    Probe b("b", log);
    Probe c("c", log);
    a.Load();
    c.Load();
    log.clear();
    UnloadAllObjects();
    // The probe "b" was never loaded, yet its hook runs: the sweep does not skip objects by their
    // loaded flag.
    EXPECT_EQ(log, (std::vector<std::string>{"unload a", "unload b", "unload c"}));
    EXPECT_FALSE(a.IsLoaded());
    EXPECT_FALSE(c.IsLoaded());
}

TEST_F(LazyObjectTest, UnloadAllObjectsSkipsObjectsThatAnUnloadDestroysAndReachesNewOnes)
{
    auto owner = std::make_unique<Probe>("owner", log);
    auto child = std::make_unique<Probe>("child", log);
    auto last = std::make_unique<Probe>("last", log);
    std::unique_ptr<Probe> made;
    // The first hook changes the registry under the sweep: it destroys the next object in line and
    // adds a new one at the end.
    owner->duringUnload = [&] {
        child.reset();
        made = std::make_unique<Probe>("made", log);
    };
    UnloadAllObjects();
    // The child leaves only its destructor entry, as the sweep must not touch it once freed. The
    // object made on the way comes after "last", in construction order.
    EXPECT_EQ(log, (std::vector<std::string>{"unload owner", "~child", "unload last", "unload made"}));
}

TEST_F(LazyObjectTest, TearingDownManyObjectsInAnyOrderKeepsTheRegistrySound)
{
    const std::size_t before = LazyObject::RegistryCount();
    std::vector<std::unique_ptr<Probe>> probes;
    for (int i = 0; i < 1000; ++i)
        probes.push_back(std::make_unique<Probe>("p", log));
    // Front first: the order in which an experiment frees its groups.
    for (std::size_t i = 0; i < probes.size(); i += 2)
        probes[i].reset();
    // Indexes 0, 2, up to 998 are gone, which leaves 500 of the 1000.
    EXPECT_EQ(LazyObject::RegistryCount(), before + 500);
    // The 500 destructors wrote to the log as well; without this the count below would include
    // them.
    log.clear();
    UnloadAllObjects();
    EXPECT_EQ(log.size(), 500u);
    probes.clear();
    EXPECT_EQ(LazyObject::RegistryCount(), before);
}

}  // namespace
