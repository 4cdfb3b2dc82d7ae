// Package imports that are stopped from outside: a child process imports and
// is killed with SIGKILL at chosen points (a hook stops it at its n-th
// progress text and tells the parent, which kills it), on every engine.
// Whatever the point, the database holds nothing of the import or an
// experiment marked as an unfinished import (and named so), and the next
// start says so.
#include "tests/core/exchange/PackageTestFixture.h"

#include "core/exchange/UnfinishedImports.h"
#include "core/experiment/ExperimentSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace packagetest;

// Stops the process at its n-th progress text: tells the parent through the
// pipe, then waits to be killed.
class StopAtText : public ProgressScope {
public:
    StopAtText(int stopAt, int tellFd) : stopAt_(stopAt), tellFd_(tellFd) {}
    void ShowText(const std::string&) override
    {
        if (++texts_ != stopAt_)
            return;
        const char stopped = 'k';
        if (::write(tellFd_, &stopped, 1) != 1)
            ::_exit(3);
        for (;;)
            ::pause();
    }

private:
    int stopAt_;
    int tellFd_;
    int texts_ = 0;
};

class PackageKillTest : public PackageFixture {
protected:
    // Imports the package as `name` in a child process that is killed with
    // SIGKILL at its `stopAt`-th progress text; true when it was killed
    // there (false: the import ended before). The core's connection is
    // made anew afterwards.
    bool ImportKilledAt(const fs::path& package, const std::string& name, int folder, int stopAt)
    {
        // The child opens the database as a program of its own would: the
        // file engine admits one program at a time.
        EXPECT_TRUE(Db().Commit());
        Db().ResetConnection();
        int pipe[2];
        if (::pipe(pipe) != 0)
            throw std::runtime_error("no pipe");
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipe[0]);
            // Nothing of the test's own (its assertions, its destructors)
            // runs here: the child imports and ends with _exit.
            static_cast<void>(core_.OpenDatabase(true));  // the next line checks the connection
            if (core_.Database() != nullptr && core_.Database()->IsOpen()) {
                StopAtText scope(stopAt, pipe[1]);
                // Killed or not, the parent judges the import by what the database holds
                static_cast<void>(ImportExperimentPackage(core_, package.string(), name, folder));
            }
            const char ended = 'e';
            if (::write(pipe[1], &ended, 1) != 1)
                ::_exit(4);
            ::_exit(0);
        }
        ::close(pipe[1]);
        char said = 0;
        const bool heard = ::read(pipe[0], &said, 1) == 1;
        ::close(pipe[0]);
        if (heard && said == 'k')
            ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(core_.OpenDatabase(true));
        EXPECT_TRUE(core_.Database() != nullptr && core_.Database()->IsOpen());
        core_.askCalls.clear();
        return heard && said == 'k' && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // The names, in any folder, that begin with `prefix`, as the experiment
    // manager lists them.
    Strings NamesBeginningWith(const std::string& prefix)
    {
        Strings names;
        for (const std::string& name : ExperimentSearch(Db()).Search(nullptr, -1, false).names) {
            if (name.rfind(prefix, 0) == 0)
                names.push_back(name);
        }
        return names;
    }
};

// The rows of a package import were committed gel by gel under the
// experiment's plain name, which got " [aborted]" only at the end: a killed
// import left an experiment with part of the gels that opened without a
// word.
TEST_P(PackageKillTest, AnImportKilledAnywhereLeavesNothingOrAnExperimentShownAsUnfinished)
{
    Experiment& source = BuildSource();
    ASSERT_TRUE(ExpExchanger(core_).Export(source, (out_ / "pkg").string()));
    core_.Experiments().Remove(&source, true);
    const fs::path package = out_ / "pkg" / "pkg.exp";
    const int folder = FindOrCreateImportFolder(Db());

    // How many progress texts a whole import shows: the points to stop at.
    int texts = 0;
    {
        RecordingProgressScope scope;
        ASSERT_TRUE(ImportExperimentPackage(core_, package.string(), "whole", folder));
        texts = static_cast<int>(scope.texts.size());
    }
    ASSERT_GT(texts, 5);
    EXPECT_EQ(NamesBeginningWith("whole"), Strings{"whole"});
    EXPECT_TRUE(FindUnfinishedImports(Db()).empty()) << "a whole import is finished";

    // The first and the last text, and seeded points between.
    std::set<int> points = {1, texts};
    std::mt19937 random(81);
    std::uniform_int_distribution<int> anywhere(1, texts);
    while (points.size() < 7)
        points.insert(anywhere(random));

    Strings unfinished;
    for (const int point : points) {
        SCOPED_TRACE("killed at progress text " + std::to_string(point) + " of " + std::to_string(texts));
        // No name begins another one ("killed at 1." and "killed at 12.").
        const std::string name = "killed at " + std::to_string(point) + ".";
        ASSERT_TRUE(ImportKilledAt(package, name, folder, point));
        const Strings left = NamesBeginningWith(name);
        if (left.empty())
            continue;
        ASSERT_EQ(left, Strings{name + " [importing]"}) << "never the plain name, never two";
        EXPECT_TRUE(IsImportingExperimentName(left[0]));
        unfinished.push_back(left[0]);
    }
    ASSERT_FALSE(unfinished.empty()) << "the points reach past the experiment's first commit";

    // The next start finds each of them and says so.
    Strings found;
    for (const UnfinishedImport& import : FindUnfinishedImports(Db()))
        found.push_back(import.name);
    std::sort(found.begin(), found.end());
    std::sort(unfinished.begin(), unfinished.end());
    EXPECT_EQ(found, unfinished);
    TellUnfinishedImports(core_);
    ASSERT_EQ(core_.askCalls.size(), 1u);
    EXPECT_TRUE(core_.askCalls[0].warning);
    for (const std::string& name : unfinished)
        EXPECT_NE(core_.askCalls[0].text.find("'" + name + "'"), std::string::npos) << core_.askCalls[0].text;

    // The same package imported again under that name, while the unfinished
    // experiment is still there, runs under an importing name of its own and
    // ends under the plain name; the unfinished one stays as it was.
    const std::string again = unfinished.front().substr(0, unfinished.front().rfind(" [importing]"));
    ASSERT_TRUE(ImportExperimentPackage(core_, package.string(), again, folder));
    Strings both = NamesBeginningWith(again);
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (Strings{again, unfinished.front()}));
}

// An experiment was taken for an unfinished import by its name alone: one
// made by NEW, or imported from a package, under a name ending in
// " [importing]" was reported at every start as a broken import to delete.
TEST_P(PackageKillTest, ACompleteExperimentWhoseNameSaysImportingIsNotReportedAsUnfinished)
{
    Experiment& source = BuildSource();
    ASSERT_TRUE(ExpExchanger(core_).Export(source, (out_ / "pkg").string()));
    core_.Experiments().Remove(&source, true);
    const fs::path package = out_ / "pkg" / "pkg.exp";
    const int folder = FindOrCreateImportFolder(Db());

    Experiment* made = core_.CreateExperiment("made [importing]", 0, 0, false);
    ASSERT_NE(made, nullptr);
    core_.Experiments().Remove(made, true);
    int texts = 0;
    {
        RecordingProgressScope scope;
        ASSERT_TRUE(ImportExperimentPackage(core_, package.string(), "imported [importing]", folder));
        texts = static_cast<int>(scope.texts.size());
    }
    ASSERT_TRUE(ImportExperimentPackage(core_, package.string(), "again [importing] 2", folder));
    EXPECT_EQ(NamesBeginningWith("made"), Strings{"made [importing]"});
    EXPECT_EQ(NamesBeginningWith("imported"), Strings{"imported [importing]"});
    EXPECT_TRUE(FindUnfinishedImports(Db()).empty());
    core_.askCalls.clear();
    TellUnfinishedImports(core_);
    EXPECT_TRUE(core_.askCalls.empty()) << core_.askCalls.front().text;

    // A killed import of that package is still known by its mark.
    ASSERT_TRUE(ImportKilledAt(package, "killed", folder, texts));
    const std::vector<UnfinishedImport> unfinished = FindUnfinishedImports(Db());
    ASSERT_EQ(unfinished.size(), 1u);
    EXPECT_EQ(unfinished[0].name, "killed [importing]");
}

TQ_INSTANTIATE_ENGINES(PackageKillTest);

TEST(UnfinishedImports, TheImportingNameIsKnownAgainAlsoWhenMadeUnique)
{
    const struct {
        const char* name;
        bool importing;
    } rows[] = {
        {"run [importing]", true},   {"run [importing] 2", true}, {"run [importing] 12", true},
        {"run", false},               {"run [aborted]", false},    {"run [importing] x", false},
        {"run [importing]2", false},  {"run [importing] ", false}, {"[importing] run", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(IsImportingExperimentName(row.name), row.importing);
    }
    EXPECT_EQ(ImportingExperimentName("run"), "run [importing]");
    EXPECT_TRUE(UnfinishedImportsText({}).empty());
    EXPECT_EQ(UnfinishedImportsText({{4, "a [importing]"}}),
              "An experiment import did not finish (the program or the computer stopped while it ran):\n"
              "'a [importing]'\n"
              "It holds only part of its package: delete it and import the package again.");
}

}  // namespace
