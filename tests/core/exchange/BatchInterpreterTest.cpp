// The batch-file interpreter: a table of batch files run against a core on
// every engine (commands, bad commands, missing arguments, comments, line
// ends), the exact protocol, gels added from files, folders and patterns,
// the routines table of the operations that later layers provide, and the
// files that cannot be opened.
#include "core/experiment/Core.h"
#include "core/exchange/BatchProcessor.h"
#include "core/exchange/BatchRoutines.h"
#include "core/exchange/BatchStop.h"
#include "core/experiment/ExperimentStore.h"
#include "core/experiment/Folders.h"
#include "core/gel/Gel.h"
#include "core/gel/GelLists.h"
#include "tests/core/experiment/ExperimentTestFixture.h"
#include "tests/core/gel/ReferenceGelAnalysis.h"
#include "tests/core/image/ImageFileWriters.h"
#include "tests/support/FullDisk.h"
#include "tests/support/RecordingCore.h"
#include "tests/support/RecordingProgressScope.h"
#include "tests/support/NonRegularFiles.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <new>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The protocol with its clock readings replaced: "[t - t] " at the start of
// each command line, "<date> <time>" in the head, "<total>" at the end.
std::string Normalized(std::string protocol)
{
    protocol = std::regex_replace(protocol, std::regex(R"(\[\d\d:\d\d:\d\d - \d\d:\d\d:\d\d\] )"), "[t - t] ");
    protocol = std::regex_replace(protocol, std::regex(R"(Date:       \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\n)"),
                                  "Date:       <date> <time>\n");
    return std::regex_replace(protocol, std::regex(R"(Total processing time: \d\d:\d\d:\d\d\n$)"),
                              "Total processing time: <total>\n");
}

// The lines between the head and the total time.
Strings BodyLines(const std::string& protocol)
{
    const std::string text = Normalized(protocol);
    const std::size_t head = text.find("\n\n");
    const std::size_t tail = text.rfind("\n\n\nTotal processing time: ");
    Strings lines;
    if (head == std::string::npos || tail == std::string::npos || tail < head)
        return {"<no protocol body>"};
    std::istringstream body(text.substr(head + 2, tail + 1 - (head + 2)));
    for (std::string line; std::getline(body, line);)
        lines.push_back(line);
    return lines;
}

Strings AskTexts(const RecordingCore& core)
{
    Strings texts;
    for (const RecordingCore::AskCall& call : core.askCalls)
        texts.push_back(call.text);
    return texts;
}

// Installs routine doubles for one test and puts the previous ones back.
class ScopedBatchRoutines {
public:
    explicit ScopedBatchRoutines(BatchRoutines routines) : previous_(SetBatchRoutines(std::move(routines))) {}
    ~ScopedBatchRoutines() { SetBatchRoutines(previous_); }
    ScopedBatchRoutines(const ScopedBatchRoutines&) = delete;
    ScopedBatchRoutines& operator=(const ScopedBatchRoutines&) = delete;

private:
    BatchRoutines previous_;
};

// Gel images for GEL: a.png, b.PNG, c.jpg, a hidden .d.png and sub/e.png,
// in a folder whose path has no '.'.
class GelFolder {
public:
    GelFolder()
    {
        const auto png = imagefiles::Png(24, 16, {0, 8, false}, imagefiles::GreyRamp);
        const auto jpeg = imagefiles::Jpeg(24, 16, true, imagefiles::GreyRamp);
        const std::string pngBytes(png.begin(), png.end());
        dir_.WriteFile("scans/a.png", pngBytes);
        dir_.WriteFile("scans/b.PNG", pngBytes);
        dir_.WriteFile("scans/c.jpg", std::string(jpeg.begin(), jpeg.end()));
        dir_.WriteFile("scans/.d.png", pngBytes);
        dir_.WriteFile("scans/sub/e.png", pngBytes);
    }
    std::string Scans() const { return (dir_ / "scans").string(); }

private:
    testenv::TempDir dir_;
};

class BatchInterpreterTest : public ExperimentFixture {
protected:
    // Writes the batch file and runs it; the result of RunFile.
    int Run(const std::string& text)
    {
        batch_ = files_.WriteFile("run.txt", text);
        core_.askCalls.clear();
        BatchProcessor processor(core_);
        const int result = processor.RunFile(batch_.string());
        failedLines_ = processor.FailedLines();
        return result;
    }

    std::string Protocol() const { return ReadText(batch_.string() + ".out"); }
    Strings Lines() const { return BodyLines(Protocol()); }

    int Find(const std::string& name) { return ExperimentStore(Db()).FindExperimentByName(&name, 0); }

    // Opens a stored experiment the test can look into; closed with the core.
    Experiment& OpenByName(const std::string& name)
    {
        Experiment* experiment = core_.OpenExperiment(Find(name));
        if (experiment == nullptr)
            throw std::runtime_error("experiment " + name + " not opened");
        return *experiment;
    }

    // The group names of a stored experiment, which is closed again (its
    // lock released) afterwards.
    Strings GroupNames(const std::string& experimentName)
    {
        Experiment& experiment = OpenByName(experimentName);
        EXPECT_FALSE(experiment.IsReadOnly()) << "the batch released its lock";
        Strings names;
        for (int i = 0; i < experiment.GetCount(); ++i) {
            experiment.Item(i)->EnsureLoaded();
            names.push_back(experiment.Item(i)->Name());
        }
        core_.Experiments().Remove(&experiment, true);
        return names;
    }

    Strings GelNames(GelGroup& group)
    {
        Strings names;
        for (int i = 0; i < group.GetCount(); ++i)
            names.push_back(group.Item(i)->GetName());
        return names;
    }

    // What a routine double was called with; true, as a routine that worked.
    bool Record(std::string call)
    {
        calls_.push_back(std::move(call));
        return true;
    }

    ReferenceGelAnalysis analysis_;
    testenv::TempDir files_;
    fs::path batch_;
    Strings calls_;
    int failedLines_ = 0;
};

// ---- The command table --------------------------------------------------------

TEST_P(BatchInterpreterTest, EachBatchFileWritesItsProtocolLinesAndStopsOnlyWhereItMust)
{
    const std::string longComment = "#" + std::string(9999, 'x');
    struct Row {
        const char* name;
        std::string batch;
        int result;
        Strings lines;
        Strings asks;
    };
    const Row rows[] = {
        {"only comments and blank lines", "# first\n\n   \t\n  # indented\n", 1, {}, {}},
        {"an empty file", "", 1, {}, {}},
        {"new and quit", "NEW x\nQUIT\n", -1, {"[t - t] NEW x", "[t - t] QUIT "}, {}},
        {"lower-case words, argument keeps its case", "new MyExp\nquit\n", -1,
         {"[t - t] NEW MyExp", "[t - t] QUIT "}, {}},
        {"CRLF, blanks inside and after the argument", "  NEW my  exp \t\r\nGROUP\tg 1 \r\nQUIT\r\n", -1,
         {"[t - t] NEW my  exp", "[t - t] GROUP g 1", "[t - t] QUIT "}, {}},
        {"no line end after the last line", "NEW x\nQUIT", -1, {"[t - t] NEW x", "[t - t] QUIT "}, {}},
        {"lines after QUIT are not read", "QUIT\nFROB\n", -1, {"[t - t] QUIT "}, {}},
        {"QUIT with an argument still quits", "QUIT now\n", -1, {"[t - t] QUIT "}, {}},
        {"a comment of 10000 characters is a comment", longComment + "\nQUIT\n", -1, {"[t - t] QUIT "}, {}},
        {"a longer comment runs nothing of its end and the run goes on", longComment + "QUIT\nNEW x\nQUIT\n", -1,
         {"[t - t] LINE 1 ERROR - LINE TOO LONG!", "[t - t] NEW x", "[t - t] QUIT "},
         {"Line 1 of the batch file has 10004 characters, more than the 10000 a line may have: nothing of it ran."}},
        {"an unknown command stops the reading", "NEW x\nFROB y\nQUIT\n", 1,
         {"[t - t] NEW x", "[t - t] FROB ERROR - UNKNOWN COMMAND!"}, {"Cannot process batch command:\nFROB y"}},
        {"NEW without a name", "NEW\nQUIT\n", 1, {"[t - t] NEW ERROR - UNKNOWN COMMAND!"},
         {"Cannot process batch command:\nNEW"}},
        {"OPEN without a name", "OPEN   \nQUIT\n", 1, {"[t - t] OPEN ERROR - UNKNOWN COMMAND!"},
         {"Cannot process batch command:\nOPEN"}},
        {"DELETE without a name", "delete\n", 1, {"[t - t] DELETE ERROR - UNKNOWN COMMAND!"},
         {"Cannot process batch command:\ndelete"}},
        {"GROUP without a name asks for no experiment", "GROUP\n", 1, {"[t - t] GROUP ERROR - UNKNOWN COMMAND!"},
         {"Cannot process batch command:\nGROUP"}},
        {"GROUP without an experiment", "GROUP g\nQUIT\n", 1, {"[t - t] GROUP ERROR - UNKNOWN COMMAND!"},
         {"No active experiment", "Cannot process batch command:\nGROUP g"}},
        {"GEL without a group", "NEW x\nGEL /scans/a.tif\n", 1,
         {"[t - t] NEW x", "[t - t] GEL ERROR - UNKNOWN COMMAND!"},
         {"No active group", "Cannot process batch command:\nGEL /scans/a.tif"}},
        {"GEL without a path", "NEW x\nGROUP g\nGEL\n", 1,
         {"[t - t] NEW x", "[t - t] GROUP g", "[t - t] GEL ERROR - UNKNOWN COMMAND!"},
         {"Cannot process batch command:\nGEL"}},
        {"PROCESS asks for the experiment at once", "PROCESS NO\n", 1, {"[t - t] PROCESS ERROR - UNKNOWN COMMAND!"},
         {"No active experiment", "Cannot process batch command:\nPROCESS NO"}},
        {"EXPORT without an experiment", "EXPORT out.csv\n", 1, {"[t - t] EXPORT ERROR - UNKNOWN COMMAND!"},
         {"No active experiment", "Cannot process batch command:\nEXPORT out.csv"}},
        {"EXPORT without a path", "NEW x\nEXPORT\n", 1, {"[t - t] NEW x", "[t - t] EXPORT ERROR - UNKNOWN COMMAND!"},
         {"Cannot process batch command:\nEXPORT"}},
        {"CLEARMATCHMATRIX without an experiment", "CLEARMATCHMATRIX\n", 1,
         {"[t - t] CLEARMATCHMATRIX ERROR - UNKNOWN COMMAND!"},
         {"No active experiment", "Cannot process batch command:\nCLEARMATCHMATRIX"}},
        {"CLEARSPOTS without an experiment", "clearspots\n", 1, {"[t - t] CLEARSPOTS ERROR - UNKNOWN COMMAND!"},
         {"No active experiment", "Cannot process batch command:\nclearspots"}},
        {"DELETE of a name that does not exist changes nothing", "DELETE nothing\nQUIT\n", -1,
         {"[t - t] DELETE nothing", "[t - t] QUIT "}, {}},
        {"OPEN of a name that does not exist stops the reading", "OPEN nothing\nDELETE nothing\nQUIT\n", 1,
         {"[t - t] OPEN nothing"}, {"There is no experiment 'nothing' in the top folder."}},
        {"a failed OPEN ends the run before the lines meant for that experiment",
         "NEW x\nOPEN nothing\nGROUP g\nQUIT\n", 1, {"[t - t] NEW x", "[t - t] OPEN nothing"},
         {"There is no experiment 'nothing' in the top folder."}},
        // A PROCESS ends at its first step that failed: the steps after it
        // build on it.
        {"operations not in this build are reported and the batch goes on",
         "NEW x\nPROCESS\nPROCESS no detection\nEXPORT /tmp/table.csv\nCLEARMATCHMATRIX\nCLEARSPOTS\nQUIT\n", -1,
         {"[t - t] NEW x", "[t - t] PROCESS ", "[t - t] PROCESS no detection", "[t - t] EXPORT /tmp/table.csv",
          "[t - t] CLEARMATCHMATRIX ", "[t - t] CLEARSPOTS ", "[t - t] QUIT "},
         {"Spot detection is not available in this build.", "Spot detection is not available in this build.",
          "The results table export is not available in this build.",
          "Clearing the match matrix is not available in this build.",
          "Deleting spots is not available in this build."}},
    };
    const ScopedBatchRoutines noRoutines{BatchRoutines{}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Run(row.batch), row.result);
        EXPECT_EQ(Lines(), row.lines);
        EXPECT_EQ(AskTexts(core_), row.asks);
        for (const RecordingCore::AskCall& call : core_.askCalls)
            EXPECT_TRUE(call.warning && !call.question) << call.text;
        EXPECT_EQ(core_.Experiments().GetCount(), 0) << "the batch closes its experiment";
    }
}

TEST_P(BatchInterpreterTest, TheProtocolHasItsHeadOneLinePerCommandAndTheTotalTime)
{
    EXPECT_EQ(Run("# a comment\nNEW x\nQUIT\n"), -1);
    const std::string protocol = Protocol();
    EXPECT_EQ(Normalized(protocol), "Halvorith Tessarune Protocol\n"
                                    "--------------------------------\n"
                                    "Date:       <date> <time>\n"
                                    "Batch file: " + batch_.string() + "\n\n"
                                    "[t - t] NEW x\n"
                                    "[t - t] QUIT \n"
                                    "\n\nTotal processing time: <total>\n");
    EXPECT_NE(protocol.find("Date:       " + FormatCurrentDate() + " "), std::string::npos) << "today's date";
}

TEST_P(BatchInterpreterTest, ARunTwiceEmptiesTheProtocolFirst)
{
    Run("NEW x\nNEW y\nNEW z\n");
    EXPECT_EQ(Run("QUIT\n"), -1);
    EXPECT_EQ(Lines(), Strings{"[t - t] QUIT "});
}

// ---- Experiments and groups -----------------------------------------------------

TEST_P(BatchInterpreterTest, NewCreatesTheExperimentInTheTopFolderAndTheEndClosesIt)
{
    EXPECT_EQ(Run("NEW first\nGROUP control\nGROUP treated\n"), 1);
    EXPECT_EQ(core_.Experiments().GetCount(), 0);
    ASSERT_NE(Find("first"), 0);
    EXPECT_EQ(GroupNames("first"), (Strings{"control", "treated"}));
    EXPECT_EQ(OperationsOfType("CREATE_GROUP").size(), 2u);
    EXPECT_EQ(OperationsOfType("MODIFY_GROUP_NAME").size(), 2u);
}

TEST_P(BatchInterpreterTest, NewAndOpenCloseThePreviousExperimentAndForgetTheGroup)
{
    EXPECT_EQ(Run("NEW a\nGROUP ga\nNEW b\nGROUP gb\nOPEN a\nGROUP ga2\nQUIT\n"), -1);
    EXPECT_EQ(GroupNames("a"), (Strings{"ga", "ga2"}));
    EXPECT_EQ(GroupNames("b"), (Strings{"gb"}));

    // After OPEN there is no current group until a GROUP line.
    EXPECT_EQ(Run("OPEN b\nGEL /scans/a.tif\n"), 1);
    EXPECT_EQ(AskTexts(core_), (Strings{"No active group", "Cannot process batch command:\nGEL /scans/a.tif"}));
}

TEST_P(BatchInterpreterTest, DeleteEndsANamedExperimentAndLeavesTheCurrentOne)
{
    EXPECT_EQ(Run("NEW keep\nNEW gone\nNEW current\nDELETE gone\nGROUP g\nQUIT\n"), -1);
    EXPECT_NE(Find("keep"), 0);
    EXPECT_EQ(Find("gone"), 0);
    EXPECT_EQ(GroupNames("current"), Strings{"g"});
    EXPECT_EQ(OperationsOfType("DELETE_EXPERIMENT").size(), 1u);
}

TEST_P(BatchInterpreterTest, WithoutADatabaseNewLeavesNoExperimentAndTheNextGroupStops)
{
    core_.SetDatabase(nullptr);
    EXPECT_EQ(Run("DELETE x\nNEW x\nGROUP g\n"), 1);
    EXPECT_EQ(Lines(), (Strings{"[t - t] DELETE x", "[t - t] NEW x", "[t - t] GROUP ERROR - UNKNOWN COMMAND!"}));
    EXPECT_EQ(Run("OPEN x\nNEW y\n"), 1);
    EXPECT_EQ(Lines(), Strings{"[t - t] OPEN x"});
    EXPECT_EQ(AskTexts(core_), Strings{"No database is connected; the experiment 'x' cannot be opened."});
}

// An OPEN of a name not in the top folder used to fail without a word and
// leave the previous experiment current: the EXPORT after it wrote that
// experiment's table under the name of the one asked for. The reason is
// told and the run ends, with the line failed (exit status 1).
TEST_P(BatchInterpreterTest, AnOpenOfAMissingNameEndsTheRunInsteadOfGoingOnWithThePreviousExperiment)
{
    BatchRoutines routines;
    routines.exportResultsTable = [&](Experiment& experiment, const std::string& path) {
        return Record("export " + experiment.Name() + " " + path);
    };
    const ScopedBatchRoutines installed(routines);
    // One of that name in a folder is not in the top folder.
    Experiment& inFolder = Create("elsewhere", FolderStore(Db()).CreateFolder("sub", 0));
    core_.Experiments().Remove(&inFolder, true);

    EXPECT_EQ(Run("NEW previous\nOPEN elsewhere\nEXPORT imported.csv\nQUIT\n"), 1);
    EXPECT_EQ(failedLines_, 1);
    EXPECT_TRUE(calls_.empty()) << "nothing ran on the previous experiment";
    EXPECT_EQ(Lines(), (Strings{"[t - t] NEW previous", "[t - t] OPEN elsewhere"}));
    EXPECT_EQ(AskTexts(core_), Strings{"There is no experiment 'elsewhere' in the top folder."});
    EXPECT_TRUE(core_.askCalls.at(0).warning);

    EXPECT_EQ(Run("OPEN previous\nEXPORT found.csv\nQUIT\n"), -1) << "a name that is there opens as before";
    EXPECT_EQ(calls_, Strings{"export previous found.csv"});
}

// ---- Gels -------------------------------------------------------------------------

TEST_P(BatchInterpreterTest, GelAddsOneFileEveryFileOfAFolderOrTheFilesOfAPattern)
{
    const GelFolder folder;
    const std::string scans = folder.Scans();
    struct Row {
        const char* name;
        std::string line;
        std::string protocol;
        Strings gels;
    };
    const Row rows[] = {
        {"one file", "GEL " + scans + "/c.jpg", "GEL " + scans + "/c.jpg", {"c"}},
        {"a pattern, letters in either case", "GEL " + scans + "/*.png", "GEL " + scans + " (2 files)",
         {"a", "b"}},
        {"a folder with its separator", "GEL " + scans + "/", "GEL " + scans + "/ (3 files)",
         {"a", "b", "c"}},
        {"a path without a dot is a folder", "GEL " + scans, "GEL " + scans + " (3 files)",
         {"a", "b", "c"}},
        {"a pattern that matches nothing", "GEL " + scans + "/*.tif", "GEL " + scans + " (0 files)", {}},
        {"a folder that does not exist", "GEL " + scans + "/none/", "GEL " + scans + "/none/ (0 files)", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Run("NEW " + std::string(row.name) + "\nGROUP g\n" + row.line + "\nQUIT\n"), -1);
        EXPECT_EQ(Lines(), (Strings{"[t - t] NEW " + std::string(row.name), "[t - t] GROUP g", "[t - t] " + row.protocol,
                                    "[t - t] QUIT "}));
        Experiment& experiment = OpenByName(row.name);
        ASSERT_EQ(experiment.GetCount(), 1);
        EXPECT_EQ(GelNames(*experiment.Item(0)), row.gels);
        core_.Experiments().Remove(&experiment, true);
    }
}

TEST_P(BatchInterpreterTest, APatternWithoutAFolderSearchesTheCurrentFolder)
{
    const GelFolder folder;
    const fs::path before = fs::current_path();
    fs::current_path(folder.Scans());
    const int result = Run("NEW here\nGROUP g\nGEL *.jpg\nQUIT\n");
    fs::current_path(before);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(Lines()[2], "[t - t] GEL . (1 files)");
    EXPECT_EQ(GelNames(*OpenByName("here").Item(0)), Strings{"c"});
}

// A gel whose image cannot be loaded is reported and left out (it used to
// be stored pointing at nothing); the batch goes on with the next line.
TEST_P(BatchInterpreterTest, AGelThatCannotBeAddedIsReportedAndTheBatchGoesOn)
{
    const GelFolder folder;
    const std::string bad = files_.WriteFile("broken.tif", "not an image").string();
    EXPECT_EQ(Run("NEW x\nGROUP g\nGEL " + bad + "\nGEL " + folder.Scans() + "/c.jpg\nQUIT\n"), -1);
    EXPECT_EQ(Lines().size(), 5u);
    ASSERT_FALSE(core_.askCalls.empty()) << "the failed gel was reported";
    EXPECT_EQ(core_.askCalls.front().text.rfind("The TIFF image '" + bad + "' cannot be loaded.", 0), 0u);
    const Strings gels = GelNames(*OpenByName("x").Item(0));
    EXPECT_EQ(gels, (Strings{"c"}));
}

// Feeds a named pipe with bytes that are no image, to every reader that opens
// it, until stopped: a reader that opens the pipe gets a writer and an end,
// so a test that opens it by mistake fails on what it read instead of
// waiting for ever.
class PipeFeeder {
public:
    explicit PipeFeeder(const fs::path& pipe) : pipe_(pipe)
    {
        thread_ = std::thread([this] {
            // A reader that closes before the bytes are written must not end
            // the test process with SIGPIPE: the write fails instead.
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
            while (!stop_) {
                // Blocks until a reader opens the pipe.
                const int fd = ::open(pipe_.c_str(), O_WRONLY | O_CLOEXEC);
                if (fd < 0)
                    return;
                if (!stop_)
                    ++opened_;
                [[maybe_unused]] const ssize_t written = ::write(fd, "not an image", 12);
                ::close(fd);
            }
        });
    }
    ~PipeFeeder()
    {
        stop_ = true;
        // Opening the reading end lets the writer's waiting open return.
        const int fd = ::open(pipe_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        thread_.join();
        if (fd >= 0)
            ::close(fd);
    }
    PipeFeeder(const PipeFeeder&) = delete;
    PipeFeeder& operator=(const PipeFeeder&) = delete;

    // How often a reader opened the pipe.
    int Opened() const { return opened_; }

private:
    fs::path pipe_;
    std::atomic<bool> stop_{false};
    std::atomic<int> opened_{0};
    std::thread thread_;
};

// A GEL line naming a named pipe waited for ever in its first read, out of
// reach of Cancel and of SIGTERM (the event loop never ran again). Only
// regular files are read: the line fails with its reason, the pipe is
// never opened and the run goes on.
TEST_P(BatchInterpreterTest, AGelThatIsANamedPipeIsRefusedWithoutOpeningIt)
{
    const GelFolder folder;
    const fs::path pipe = files_ / "scan.png";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << std::strerror(errno);
    int opened = 0;
    {
        const PipeFeeder feeder(pipe);
        EXPECT_EQ(Run("NEW x\nGROUP g\nGEL " + pipe.string() + "\nGEL " + folder.Scans() + "/c.jpg\nQUIT\n"), -1);
        opened = feeder.Opened();
    }
    EXPECT_EQ(opened, 0) << "the pipe was opened";
    EXPECT_EQ(failedLines_, 1);
    EXPECT_EQ(AskTexts(core_), Strings{"The gel image '" + pipe.string() + "' is not a regular file."});
    EXPECT_EQ(Lines().size(), 5u);
    EXPECT_EQ(GelNames(*OpenByName("x").Item(0)), Strings{"c"});
}

// A GEL whose image could not be stored in the experiment's folder (a full
// disk) was told about ("Cannot save gel"), but its line counted as run:
// the batch ended with exit status 0.
TEST_P(BatchInterpreterTest, AGelWhoseImageCannotBeStoredFailsItsLine)
{
    const GelFolder folder;
    using testenv::FullDiskKind;
    testenv::ForEachFullDisk({{FullDiskKind::Tmpfs, 0}, {FullDiskKind::WriteSeam, 0}, {FullDiskKind::WriteSeam, 100}},
                             [&](const testenv::FullDisk& disk, int row) {
        Db().SetDefaultImagesPath(disk.Folder().string());
        EXPECT_TRUE(Db().Commit());
        const std::string name = "full" + std::to_string(row);
        EXPECT_EQ(Run("NEW " + name + "\nGROUP g\nGEL " + folder.Scans() + "/a.png\nGEL " + folder.Scans() +
                      "/c.jpg\nQUIT\n"),
                  -1);
        EXPECT_EQ(failedLines_, 2) << "each GEL line failed";
        const Strings told = AskTexts(core_);
        ASSERT_EQ(told.size(), 2u);
        EXPECT_EQ(told[0].rfind("Cannot save gel: a\n(", 0), 0u) << told[0];
        EXPECT_EQ(told[1].rfind("Cannot save gel: c\n(", 0), 0u) << told[1];
        EXPECT_NE(told[0].find("No space left on device"), std::string::npos) << told[0];
        // Nothing half written is left in the experiment's folder.
        for (const auto& entry : fs::recursive_directory_iterator(disk.Folder()))
            EXPECT_TRUE(entry.is_directory()) << entry.path();
    });
    Db().SetDefaultImagesPath(images_.string());
    EXPECT_TRUE(Db().Commit());
}

// ---- Operations reached through the routines table --------------------------------

TEST_P(BatchInterpreterTest, ProcessRunsTheStepsWithEveryOperationAllowedOnAllGels)
{
    const GelFolder folder;
    BatchRoutines routines;
    routines.detectSpots = [&](Experiment& experiment, const std::vector<Gel*>& gels) {
        return Record("detect " + std::to_string(gels.size()) + (experiment.AllOperationsAllowed() ? " all" : ""));
    };
    routines.pairmatchGels = [&](Experiment&) { return Record("pairmatch"); };
    routines.multimatchSpots = [&](Experiment&) { return Record("multimatch"); };
    routines.normalizeSpots = [&](Experiment&, bool standard) {
        return Record(standard ? "normalize standard" : "normalize mfa");
    };
    const ScopedBatchRoutines installed(routines);

    EXPECT_EQ(Run("NEW x\nGROUP a\nGEL " + folder.Scans() + "/*.png\nGROUP b\nGEL " + folder.Scans() +
                  "/c.jpg\nPROCESS\nPROCESS NOMATCH\nQUIT\n"),
              -1);
    const Strings once = {"detect 3 all", "pairmatch", "multimatch", "normalize standard"};
    Strings twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(calls_, twice);
    EXPECT_EQ(Lines()[5], "[t - t] PROCESS ");
    EXPECT_EQ(Lines()[6], "[t - t] PROCESS NOMATCH");
    EXPECT_EQ(AskTexts(core_), Strings{});
}

TEST_P(BatchInterpreterTest, ExportClearMatchMatrixAndClearSpotsCallTheirRoutines)
{
    const GelFolder folder;
    BatchRoutines routines;
    routines.exportResultsTable = [&](Experiment& experiment, const std::string& path) {
        return Record("export " + experiment.Name() + " " + path);
    };
    routines.clearMatrix = [&](Experiment&, bool keepMfa) {
        return Record(keepMfa ? "clear matrix keep mfa" : "clear matrix");
    };
    routines.deleteSpots = [&](Experiment& experiment, const std::vector<Gel*>& gels) {
        const bool all = gels == CollectExperimentGels(experiment);
        return Record("delete spots " + std::to_string(gels.size()) + (all ? " all" : ""));
    };
    const ScopedBatchRoutines installed(routines);

    EXPECT_EQ(Run("NEW x\nGROUP a\nGEL " + folder.Scans() + "/\nEXPORT /out/my table.htm\nCLEARMATCHMATRIX\n"
                  "CLEARSPOTS\nQUIT\n"),
              -1);
    EXPECT_EQ(calls_, (Strings{"export x /out/my table.htm", "clear matrix", "delete spots 3 all"}));
    EXPECT_EQ(Lines()[3], "[t - t] EXPORT /out/my table.htm");
    EXPECT_EQ(Lines()[4], "[t - t] CLEARMATCHMATRIX ");
    EXPECT_EQ(Lines()[5], "[t - t] CLEARSPOTS ");
}

TEST_P(BatchInterpreterTest, CancelDuringACommandEndsTheBatchAfterIt)
{
    RecordingProgressScope scope;
    BatchRoutines routines;
    routines.detectSpots = [&](Experiment&, const std::vector<Gel*>&) {
        scope.Cancel();
        return false;
    };
    routines.pairmatchGels = [](Experiment&) -> bool { throw std::logic_error("ran after Cancel"); };
    const ScopedBatchRoutines installed(routines);

    EXPECT_EQ(Run("NEW x\nPROCESS\nNEW y\nQUIT\n"), 1);
    EXPECT_EQ(Lines(), (Strings{"[t - t] NEW x", "[t - t] PROCESS ", "    Batch processing cancelled."}));
    EXPECT_EQ(Find("y"), 0);
    EXPECT_NE(std::find(scope.texts.begin(), scope.texts.end(), "Processing batch file"), scope.texts.end());
    EXPECT_NE(std::find(scope.texts.begin(), scope.texts.end(), "NEW x"), scope.texts.end());
}

TEST_P(BatchInterpreterTest, EveryLineThatFailedCountsOnceForTheExitStatus)
{
    const auto failing = [this](const char* name) { return [this, name](auto&&...) { return !Record(name); }; };
    const auto working = [this](const char* name) { return [this, name](auto&&...) { return Record(name); }; };
    // A routine that runs into a database error, as a lost connection does.
    const auto databaseError = [this](auto&&...) {
        Db().ReportError("Server has gone away", false);
        return true;
    };
    struct Row {
        const char* name;
        std::function<void(BatchRoutines&)> routines;
        std::string batch;
        int failed;
    };
    const Row rows[] = {
        {"every line ran", [&](BatchRoutines& r) { r.detectSpots = working("detect"); },
         "NEW x\nGROUP g\nPROCESS\nDELETE nothing\nQUIT\n", 0},
        {"an unknown command", {}, "NEW x\nFROB\n", 1},
        {"a command without its experiment", {}, "GROUP g\n", 1},
        {"OPEN of a name that does not exist", {}, "OPEN nothing\nQUIT\n", 1},
        {"a refused step and the steps after it fail PROCESS once",
         [&](BatchRoutines& r) {
             r.detectSpots = failing("detect");
             r.pairmatchGels = failing("match");
         },
         "NEW x\nPROCESS\nQUIT\n", 1},
        {"an operation not in this build, on two lines", {}, "NEW x\nCLEARSPOTS\nCLEARMATCHMATRIX\nQUIT\n", 2},
        {"an export that could not write", [&](BatchRoutines& r) { r.exportResultsTable = failing("export"); },
         "NEW x\nEXPORT /nowhere/t.csv\nQUIT\n", 1},
        {"a database error while the line ran", [&](BatchRoutines& r) { r.clearMatrix = databaseError; },
         "NEW x\nCLEARMATCHMATRIX\nQUIT\n", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BatchRoutines routines;
        routines.pairmatchGels = working("match");
        routines.multimatchSpots = working("multimatch");
        routines.normalizeSpots = working("normalize");
        if (row.routines)
            row.routines(routines);
        const ScopedBatchRoutines installed(routines);
        Run(row.batch);
        EXPECT_EQ(failedLines_, row.failed);
    }
}

struct ProcessEnded : std::runtime_error {
    ProcessEnded() : std::runtime_error("process ended") {}
};

[[noreturn]] void EndByThrowing()
{
    throw ProcessEnded();
}

// A run that ran out of memory ended the process with its protocol cut
// inside the running line: no end of the line, no reason, no total time.
// Before the process ends the line is closed, the message stands under it
// and the protocol ends as every run's does.
TEST_P(BatchInterpreterTest, RunningOutOfMemoryEndsTheProtocolWithItsMessageAndTheTotalTime)
{
    BatchRoutines routines;
    routines.exportResultsTable = [](Experiment&, const std::string&) -> bool {
        // What operator new calls when the heap is exhausted.
        std::get_new_handler()();
        return true;
    };
    const ScopedBatchRoutines installed(routines);
    ResetOutOfMemoryNotice();
    // The process would end here; the test's exit throws instead.
    const OutOfMemoryExit previousExit = SetOutOfMemoryExit(&EndByThrowing);
    EXPECT_THROW(Run("NEW x\nEXPORT table.csv\nQUIT\n"), ProcessEnded);
    SetOutOfMemoryExit(previousExit);
    ResetOutOfMemoryNotice();

    const std::string protocol = Protocol();
    EXPECT_EQ(Lines(), (Strings{"[t - t] NEW x", "[t - t] EXPORT table.csv",
                                "    Not enough memory (0). Application will be terminated!"}));
    EXPECT_TRUE(std::regex_search(protocol, std::regex(R"(\n\n\nTotal processing time: \d\d:\d\d:\d\d\n$)")))
        << protocol;
    EXPECT_EQ(AskTexts(core_), Strings{"Not enough memory (0). Application will be terminated!"})
        << "the user is told as before";
    EXPECT_EQ(core_.Experiments().GetCount(), 0);
}

// A line longer than the limit ran its first 10000 characters and then
// its rest as the next line: a comment "# " + 9,998 x + "DELETE victim"
// deleted the experiment, and so did the rest of a GEL path of 10,000
// characters (whose cut path ran as a GEL line). Such a line now fails
// whole, whatever it begins with: nothing of it runs, its number and the
// limit are told, and the run goes on with the next line. A line at the
// limit runs as it is.
TEST_P(BatchInterpreterTest, ALineOverTheLimitRunsNothingOfItAndTheRunGoesOn)
{
    ASSERT_EQ(Run("NEW victim\nQUIT\n"), -1);
    // Lines of `length` characters: the head, filling, then the tail.
    const auto line = [](const std::string& head, const std::string& tail, std::size_t length) {
        return head + std::string(length - head.size() - tail.size(), 'x') + tail;
    };
    const std::string folder = files_.Path().string() + "/";
    const std::string gelAtLimit = line("GEL " + folder, ".tif", 10000);
    const std::string refusedLine = "[t - t] LINE 4 ERROR - LINE TOO LONG!";
    const struct Row {
        const char* name;
        std::string line;
        Strings lines;  // of the line and of QUIT
        int failed;
        bool refused;
    } rows[] = {
        {"a comment at the limit", line("# ", "DELETE victim", 10000), {"[t - t] QUIT "}, 0, false},
        {"a comment one past the limit", line("# ", "DELETE victim", 10001), {refusedLine, "[t - t] QUIT "}, 1,
         true},
        {"a GEL path at the limit runs as a GEL line", gelAtLimit, {"[t - t] " + gelAtLimit, "[t - t] QUIT "}, 1,
         false},
        {"a GEL path one past the limit", line("GEL " + folder, ".tif DELETE victim", 10001),
         {refusedLine, "[t - t] QUIT "}, 1, true},
        {"blanks after the limit are no part of the line", line("# ", "DELETE victim", 10000) + "  \t\r",
         {"[t - t] QUIT "}, 0, false},
    };
    const std::string refusal =
        "Line 4 of the batch file has 10001 characters, more than the 10000 a line may have: nothing of it ran.";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A blank line counts: the long line is line 4.
        EXPECT_EQ(Run("OPEN victim\n\nGROUP g\n" + row.line + "\nQUIT\n"), -1);
        Strings expected{"[t - t] OPEN victim", "[t - t] GROUP g"};
        expected.insert(expected.end(), row.lines.begin(), row.lines.end());
        EXPECT_EQ(Lines(), expected);
        EXPECT_EQ(failedLines_, row.failed);
        const Strings told = AskTexts(core_);
        const bool refused = std::find(told.begin(), told.end(), refusal) != told.end();
        EXPECT_EQ(refused, row.refused) << (told.empty() ? "" : told.front());
        EXPECT_NE(Find("victim"), 0) << "the end of the line ran";
    }
    EXPECT_TRUE(OperationsOfType("DELETE_EXPERIMENT").empty());
}

// Clears a stop request however the test ends, so the tests after it run.
struct ClearedStop {
    ClearedStop() { BatchStop::Clear(); }
    ~ClearedStop() { BatchStop::Clear(); }
    ClearedStop(const ClearedStop&) = delete;
    ClearedStop& operator=(const ClearedStop&) = delete;
};

// SIGTERM and SIGINT (BatchStop::Request from the signal handler) stop
// every long operation at its next check; the run ends after the running
// line, which fails, with a line saying it was stopped, the total time and
// the experiment closed. A request from before the run runs no line.
TEST_P(BatchInterpreterTest, AStopRequestEndsTheRunAfterTheRunningLine)
{
    const ClearedStop cleared;
    BatchRoutines routines;
    routines.detectSpots = [](Experiment&, const std::vector<Gel*>&) {
        BatchStop::Request(SIGTERM);
        BatchStop::Request(SIGINT);  // a second signal changes nothing
        return ProgressShouldContinue();
    };
    routines.pairmatchGels = [](Experiment&) -> bool { throw std::logic_error("ran after the stop"); };
    const ScopedBatchRoutines installed(routines);

    EXPECT_EQ(Run("NEW x\nPROCESS\nNEW y\nQUIT\n"), 1);
    EXPECT_EQ(Lines(), (Strings{"[t - t] NEW x", "[t - t] PROCESS ", "    Batch processing stopped by SIGTERM."}));
    EXPECT_EQ(failedLines_, 1);
    EXPECT_EQ(BatchStop::Signal(), SIGTERM);
    EXPECT_EQ(BatchStop::ExitStatus(), 143);
    EXPECT_EQ(Find("y"), 0);
    EXPECT_EQ(core_.Experiments().GetCount(), 0) << "the stopped run closed its experiment";
    EXPECT_TRUE(std::regex_search(Protocol(), std::regex(R"(\n\n\nTotal processing time: \d\d:\d\d:\d\d\n$)")));

    BatchStop::Clear();
    BatchStop::Request(SIGINT);
    EXPECT_EQ(Run("NEW z\nQUIT\n"), 1);
    EXPECT_EQ(Lines(), Strings{"    Batch processing stopped by SIGINT."});
    EXPECT_EQ(BatchStop::ExitStatus(), 130);
    EXPECT_EQ(Find("z"), 0);
}

TQ_INSTANTIATE_ENGINES(BatchInterpreterTest);

// ---- Without a database ---------------------------------------------------------

// A core that hands every message back to the running batch, as the shell's
// unattended run does, so that it lands in the protocol.
class ProtocolCore : public RecordingCore {
public:
    bool Ask(const std::string& text, bool warning, bool question) override
    {
        if (processor != nullptr)
            processor->AddMessage(text);
        return RecordingCore::Ask(text, warning, question);
    }
    BatchProcessor* processor = nullptr;
};

class BatchProtocolTest : public ::testing::Test {
protected:
    int Run(const std::string& name, const std::string& text)
    {
        batch_ = dir_.WriteFile(name, text);
        BatchProcessor processor(core_);
        core_.processor = &processor;
        const int result = processor.RunFile(batch_.string());
        core_.processor = nullptr;
        return result;
    }

    testenv::TempDir dir_;
    ProtocolCore core_;
    fs::path batch_;
};

TEST_F(BatchProtocolTest, MessagesFollowTheLineOfTheCommandThatCausedThem)
{
    EXPECT_EQ(Run("run.txt", "GROUP g\n"), 1);
    EXPECT_EQ(BodyLines(ReadText(batch_.string() + ".out")),
              (Strings{"[t - t] GROUP ERROR - UNKNOWN COMMAND!", "    No active experiment",
                       "    Cannot process batch command:", "    GROUP g"}));
}

// The refusal of a line over the limit stood under the protocol line of the
// command before it ("[..] NEW LongLines", then "Line 3 of the batch file
// has 10011 characters...") and read as if that command had failed. It
// stands under a line of its own now.
TEST_F(BatchProtocolTest, ALongLinesRefusalStandsUnderAProtocolLineOfItsOwn)
{
    const std::string longLine = "GEL /scans/" + std::string(10011 - 15, 'x') + ".tif";
    ASSERT_EQ(longLine.size(), 10011u);
    EXPECT_EQ(Run("run.txt", "DELETE LongLines\n" + longLine + "\nQUIT\n"), -1);
    EXPECT_EQ(BodyLines(ReadText(batch_.string() + ".out")),
              (Strings{"[t - t] DELETE LongLines", "[t - t] LINE 2 ERROR - LINE TOO LONG!",
                       "    Line 2 of the batch file has 10011 characters, more than the 10000 a line may have: "
                       "nothing of it ran.",
                       "[t - t] QUIT "}));
}

TEST_F(BatchProtocolTest, AProgressTextShowsTheFirstHundredCharactersWithoutCuttingACharacter)
{
    RecordingProgressScope scope;
    std::string longName;
    for (int i = 0; i < 60; ++i)
        longName += "\xC3\xA9";  // "é", two bytes each
    EXPECT_EQ(Run("run.txt", "DELETE " + longName + "\nQUIT\n"), -1);
    ASSERT_GE(scope.texts.size(), 3u);
    EXPECT_EQ(scope.texts[0], "Processing batch file");
    EXPECT_EQ(scope.texts[1], "DELETE " + longName.substr(0, 92)) << "99 bytes: the 100th would split an é";
    EXPECT_EQ(scope.texts[2], "QUIT");
}

TEST_F(BatchProtocolTest, FilesThatCannotBeOpenedGiveZeroAndTheirWarning)
{
    const std::string missing = (dir_ / "missing.txt").string();
    BatchProcessor processor(core_);
    EXPECT_EQ(processor.RunFile(missing), 0);
    EXPECT_FALSE(fs::exists(missing + ".out")) << "no protocol without a batch file";

    EXPECT_EQ(processor.RunFile(dir_.Path().string()), 0) << "a folder is no batch file";

    const std::string batch = dir_.WriteFile("blocked.txt", "QUIT\n").string();
    fs::create_directory(batch + ".out");
    EXPECT_EQ(processor.RunFile(batch), 0);

    EXPECT_EQ(AskTexts(core_), (Strings{"Cannot open batch file '" + missing + "'",
                                        "Cannot open batch file '" + dir_.Path().string() + "'",
                                        "Cannot open protocol file '" + batch + ".out'"}));
}

// The protocol is made under a new name and renamed onto "<batch>.out":
// a named pipe, a device, a socket or a folder standing there was
// replaced. It is left as it is, and the run does not start, as when the
// protocol cannot be made.
TEST_F(BatchProtocolTest, AProtocolNameHeldByAPipeADeviceASocketOrAFolderIsNotReplaced)
{
    for (const testenv::NonRegularFile kind : testenv::AllNonRegularFiles()) {
        SCOPED_TRACE(testenv::NonRegularFileName(kind));
        const testenv::TempDir dir;
        const std::string batch = dir.WriteFile("run.txt", "QUIT\n").string();
        const fs::path protocol = batch + ".out";
        if (const std::string why = testenv::PlantNonRegularFile(kind, protocol); !why.empty()) {
            std::cerr << "skipped " << testenv::NonRegularFileName(kind) << ": " << why << "\n";
            continue;
        }
        core_.askCalls.clear();
        BatchProcessor processor(core_);
        EXPECT_EQ(processor.RunFile(batch), 0);
        EXPECT_EQ(AskTexts(core_), Strings{"Cannot open protocol file '" + protocol.string() + "'"});
        EXPECT_TRUE(testenv::IsStillNonRegularFile(kind, protocol));
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (Strings{"run.txt", "run.txt.out"})) << "no temporary protocol is left";
    }
    EXPECT_EQ(Run("next.txt", "QUIT\n"), -1) << "the next run works";
}

// A batch file that is a named pipe without a writer blocked the program
// for ever in its open, out of reach of SIGTERM. A batch file that is no
// regular file is refused before it is opened, as a missing one is, and a
// run that could not start writes no protocol beside it either.
TEST_F(BatchProtocolTest, ABatchFileThatIsANamedPipeIsRefusedWithoutOpeningIt)
{
    const fs::path pipe = dir_ / "run.txt";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << std::strerror(errno);
    int opened = 0;
    {
        const PipeFeeder feeder(pipe);
        BatchProcessor processor(core_);
        EXPECT_EQ(processor.RunFile(pipe.string()), 0);
        EXPECT_FALSE(processor.WriteProtocolOfUnstartedRun(pipe.string()));
        opened = feeder.Opened();
    }
    EXPECT_EQ(opened, 0) << "the pipe was opened";
    EXPECT_EQ(AskTexts(core_), Strings{"Cannot open batch file '" + pipe.string() + "'"});
    EXPECT_FALSE(fs::exists(pipe.string() + ".out"));
    EXPECT_EQ(Run("next.txt", "QUIT\n"), -1) << "the next run works";
}

// A core whose answer to the running line's message never comes back, as
// a command that checks nothing for a long time: a stop request must still
// end the run.
class StuckCore : public ProtocolCore {
public:
    bool Ask(const std::string& text, bool warning, bool question) override
    {
        ProtocolCore::Ask(text, warning, question);
        BatchStop::Request(SIGTERM);
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
};

// The run's watch: after the grace period it closes the running line,
// writes that the run was stopped and the command cut off, and the total
// time, and ends the process with 128 + the signal.
TEST_F(BatchProtocolTest, AStopThatTheRunningCommandDoesNotComeBackFromEndsTheProcessAfterTheGrace)
{
    // "fast": the child is this process forked, so that this test reads the
    // protocol the child wrote (no other thread runs here).
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "fast");
    batch_ = dir_.WriteFile("run.txt", "GROUP g\nQUIT\n");
    EXPECT_EXIT(
        {
            StuckCore stuck;
            BatchProcessor processor(stuck);
            stuck.processor = &processor;
            static_cast<void>(processor.RunFile(batch_.string()));
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "");
    GTEST_FLAG_SET(death_test_style, style);
    const std::string protocol = ReadText(batch_.string() + ".out");
    EXPECT_EQ(BodyLines(protocol),
              (Strings{"[t - t] GROUP g", "    No active experiment",
                       "    Batch processing stopped by SIGTERM. The running command was cut off."}));
    EXPECT_TRUE(std::regex_search(protocol, std::regex(R"(\n\n\nTotal processing time: \d\d:\d\d:\d\d\n$)")))
        << protocol;
}

TEST_F(BatchProtocolTest, AFailedLinesReasonIsToldAndWrittenUnderTheLine)
{
    BatchProcessor processor(core_);
    core_.processor = &processor;
    processor.FailLine("Cannot read gel file '/scans/a.tif'");
    processor.FailLine();
    core_.processor = nullptr;
    EXPECT_EQ(processor.FailedLines(), 1) << "one line, failed twice";
    EXPECT_EQ(AskTexts(core_), Strings{"Cannot read gel file '/scans/a.tif'"});
    EXPECT_TRUE(core_.askCalls.at(0).warning);
}

TEST_F(BatchProtocolTest, ARunThatCouldNotStartWritesTheHeadAndTheReasons)
{
    const std::string batch = dir_.WriteFile("run.txt", "NEW x\nQUIT\n").string();
    BatchProcessor processor(core_);
    processor.AddMessage("Database Error: Could not login to the server.\n\nEither the server is not running");
    EXPECT_TRUE(processor.WriteProtocolOfUnstartedRun(batch));
    EXPECT_EQ(Normalized(ReadText(batch + ".out")), "Halvorith Tessarune Protocol\n"
                                                    "--------------------------------\n"
                                                    "Date:       <date> <time>\n"
                                                    "Batch file: " + batch + "\n\n"
                                                    "    Database Error: Could not login to the server.\n"
                                                    "    \n"
                                                    "    Either the server is not running\n"
                                                    "\n\nTotal processing time: <total>\n");

    fs::create_directory(dir_ / "blocked.txt.out");
    EXPECT_FALSE(processor.WriteProtocolOfUnstartedRun((dir_ / "blocked.txt").string()));
}

TEST_F(BatchProtocolTest, MessagesFromBeforeTheRunFollowTheHead)
{
    batch_ = dir_.WriteFile("run.txt", "QUIT\n");
    BatchProcessor processor(core_);
    processor.AddMessage("Tessarune: The default images folder is now '/data/tq_images'.");
    EXPECT_EQ(processor.RunFile(batch_.string()), -1);
    EXPECT_EQ(BodyLines(ReadText(batch_.string() + ".out")),
              (Strings{"    Tessarune: The default images folder is now '/data/tq_images'.", "[t - t] QUIT "}));
}

// The protocol was opened through whatever stood under its name: a symbolic
// link planted there had the run overwrite the file it pointed to (or make
// one where it pointed), and a hard link truncated the other name's file.
// The protocol replaces the name itself; the other file keeps its bytes and
// no temporary file is left behind.
TEST_F(BatchProtocolTest, AProtocolReplacesALinkPlantedUnderItsNameAndLeavesItsTargetAlone)
{
    struct Row {
        const char* name;
        std::function<void(const fs::path& victim, const fs::path& protocol)> plant;
        bool victimExists;
    };
    const Row rows[] = {
        {"a symbolic link to a file", [](const fs::path& v, const fs::path& p) { fs::create_symlink(v, p); }, true},
        {"a symbolic link to no file yet", [](const fs::path& v, const fs::path& p) { fs::create_symlink(v, p); },
         false},
        {"a hard link", [](const fs::path& v, const fs::path& p) { fs::create_hard_link(v, p); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const testenv::TempDir folder;
        const fs::path victim = folder / "victim.txt";
        if (row.victimExists)
            folder.WriteFile("victim.txt", "precious\n");
        const fs::path batch = folder.WriteFile("run.txt", "QUIT\n");
        const fs::path protocol = batch.string() + ".out";
        row.plant(victim, protocol);

        BatchProcessor processor(core_);
        EXPECT_EQ(processor.RunFile(batch.string()), -1);
        EXPECT_FALSE(fs::is_symlink(protocol));
        EXPECT_EQ(BodyLines(ReadText(protocol)), Strings{"[t - t] QUIT "});
        if (row.victimExists)
            EXPECT_EQ(ReadText(victim), "precious\n");
        else
            EXPECT_FALSE(fs::exists(victim)) << "a file was made where the link pointed";
        Strings names;
        for (const auto& entry : fs::directory_iterator(folder.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, row.victimExists ? (Strings{"run.txt", "run.txt.out", "victim.txt"})
                                          : (Strings{"run.txt", "run.txt.out"}));
    }
    EXPECT_TRUE(core_.askCalls.empty());
}

TEST_F(BatchProtocolTest, NulBytesAndBinaryGarbageStopTheBatchCleanly)
{
    EXPECT_EQ(Run("nul.txt", std::string("QUIT\0ignored\n", 13)), -1);
    EXPECT_EQ(Run("garbage.txt", std::string("\x01\x02\xFF\xFE\0\0 \x7F", 8)), 1);
    EXPECT_EQ(BodyLines(ReadText(batch_.string() + ".out")).front(),
              std::string("[t - t] \x01\x02\xFF\xFE ERROR - UNKNOWN COMMAND!"));
}

}  // namespace
