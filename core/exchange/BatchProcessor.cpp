#include "core/exchange/BatchProcessor.h"

#include "core/exchange/BatchRoutines.h"
#include "core/exchange/BatchStop.h"
#include "core/experiment/Core.h"
#include "core/database/DatabaseManager.h"
#include "core/experiment/Experiment.h"
#include "core/experiment/ExperimentStore.h"
#include "core/helpers/FileFinder.h"
#include "core/experiment/GelGroup.h"
#include "core/gel/Gel.h"
#include "core/gel/GelLists.h"
#include "core/base/ProgressScope.h"
#include "core/database/PendingTakeBackRecord.h"
#include "core/journal/OperationScope.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The longest line a batch file may hold (scanf's " %10000[^\n]"). A longer
// line is refused whole: read as that format reads it, its rest would run
// as the next line, so that the end of a long comment or of a long GEL path
// ran as a command.
constexpr std::size_t kLongestLine = 10000;
// The progress text shows the start of the running line.
constexpr std::size_t kProgressTextLength = 100;

constexpr const char* kUnknownCommand = "ERROR - UNKNOWN COMMAND!";

bool IsSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The current local time in the format, in a buffer of the caller's (the
// protocol's last lines are written when memory has run out).
std::string_view FormatLocalTime(const char* format, char (&text)[32])
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {text, std::strftime(text, sizeof text, format, &local)};
}

// While it lives, the experiment allows every operation, as PROCESS does
// for its steps: nobody is there to move the step bar to the step a batch
// command's operation belongs to, so a refusal would make the command one
// that can never run.
class EveryOperationAllowed {
public:
    explicit EveryOperationAllowed(Experiment& experiment)
        : experiment_(experiment), before_(experiment.AllOperationsAllowed())
    {
        experiment_.SetAllOperationsAllowed(true);
    }
    ~EveryOperationAllowed() { experiment_.SetAllOperationsAllowed(before_); }
    EveryOperationAllowed(const EveryOperationAllowed&) = delete;
    EveryOperationAllowed& operator=(const EveryOperationAllowed&) = delete;

private:
    Experiment& experiment_;
    bool before_;
};

// "HH:MM:SS" of a duration; the hours go on past 23.
std::string_view FormatDuration(std::chrono::seconds duration, char (&text)[48])
{
    const long long total = duration.count() < 0 ? 0 : static_cast<long long>(duration.count());
    const int length =
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
    return {text, length < 0 ? 0 : static_cast<std::size_t>(length)};
}

// The lines of a batch file, read from its descriptor. Each line starts
// after the white space and line ends before it and runs to its line feed.
// Of a line the interpreter takes its text: the bytes up to the first NUL
// (a NUL ends the text, as it ends a C string) without '\r' and blanks at
// its end, so CRLF files read like LF files; its number in the file, from
// 1; and its length up to its last character that is not white space,
// which says whether it is longer than kLongestLine. No more of a line is
// kept than that, however long it is. A read error ends the lines as the
// end of the file does.
class BatchLines {
public:
    explicit BatchLines(int fd) : fd_(fd) {}

    // False at the end of the file.
    bool Next(std::string& text, int& number, std::size_t& length)
    {
        int c = Get();
        while (c >= 0 && IsSpace(c)) {
            if (c == '\n')
                ++line_;
            c = Get();
        }
        if (c < 0)
            return false;
        number = line_;
        text.clear();
        length = 0;
        std::size_t count = 0;
        for (; c >= 0 && c != '\n'; c = Get()) {
            ++count;
            if (!IsSpace(c))
                length = count;
            if (text.size() <= kLongestLine)
                text.push_back(static_cast<char>(c));
        }
        if (c == '\n')
            ++line_;
        if (const std::size_t nul = text.find('\0'); nul != std::string::npos)
            text.erase(nul);
        while (!text.empty() && IsSpace(static_cast<unsigned char>(text.back())))
            text.pop_back();
        return true;
    }

private:
    // The next byte, or -1 at the end.
    int Get()
    {
        if (next_ == end_) {
            ssize_t n = 0;
            do
                n = ::read(fd_, buffer_.data(), buffer_.size());
            while (n < 0 && errno == EINTR);
            if (n <= 0)
                return -1;
            next_ = 0;
            end_ = static_cast<std::size_t>(n);
        }
        return static_cast<unsigned char>(buffer_[next_++]);
    }

    int fd_;
    std::array<char, 65536> buffer_{};
    std::size_t next_ = 0;
    std::size_t end_ = 0;
    int line_ = 1;
};

// Opens the batch file for reading, when it is a regular file. Anything
// else is refused before it is opened: opening a named pipe without a
// writer waits for ever (out of reach of SIGTERM), and a device or a folder
// is no batch file either. The open does not wait (O_NONBLOCK), and what it
// opened is checked again, in case the name was replaced meanwhile. -1 when
// it is no regular file or cannot be opened.
int OpenBatchFile(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Closes the descriptor of an open batch file when it goes.
class BatchFile {
public:
    explicit BatchFile(const std::string& path) : fd_(OpenBatchFile(path)) {}
    ~BatchFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    BatchFile(const BatchFile&) = delete;
    BatchFile& operator=(const BatchFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }

private:
    int fd_;
};

// The command word and the argument (the rest after the blanks that follow
// the word; empty when there is none).
std::pair<std::string, std::string> SplitCommand(const std::string& line)
{
    std::size_t end = 0;
    while (end < line.size() && !IsBlank(line[end]))
        ++end;
    std::size_t start = end;
    while (start < line.size() && IsBlank(line[start]))
        ++start;
    std::string word = line.substr(0, end);
    for (char& c : word)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return {std::move(word), line.substr(start)};
}

// At most `length` bytes, not cutting a UTF-8 sequence.
std::string Head(const std::string& text, std::size_t length)
{
    if (text.size() <= length)
        return text;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return text.substr(0, length);
}

bool StartsWithNo(const std::string& text)
{
    return text.size() >= 2 && (text[0] == 'N' || text[0] == 'n') && (text[1] == 'O' || text[1] == 'o');
}

// The processing steps of PROCESS through the routines table; a missing
// routine is reported and its step counts as failed, as does a step that
// was refused, cancelled or failed.
class RoutineProcessing : public ProcessingOperations {
public:
    RoutineProcessing(BatchRoutines routines, std::function<void(const std::string&)> unavailable,
                      std::function<void()> failed)
        : routines_(std::move(routines)), unavailable_(std::move(unavailable)), failed_(std::move(failed))
    {
    }

    bool DetectSpots(Experiment& experiment, const std::vector<Gel*>& gels) override
    {
        if (!routines_.detectSpots)
            return Unavailable("Spot detection");
        return Checked(routines_.detectSpots(experiment, gels));
    }
    bool PairmatchGels(Experiment& experiment) override
    {
        if (!routines_.pairmatchGels)
            return Unavailable("Pair matching");
        return Checked(routines_.pairmatchGels(experiment));
    }
    bool MultimatchSpots(Experiment& experiment) override
    {
        if (!routines_.multimatchSpots)
            return Unavailable("Multi-matching");
        return Checked(routines_.multimatchSpots(experiment));
    }
    bool NormalizeSpots(Experiment& experiment, bool standard) override
    {
        if (!routines_.normalizeSpots)
            return Unavailable("Normalization");
        return Checked(routines_.normalizeSpots(experiment, standard));
    }

private:
    bool Unavailable(const std::string& what)
    {
        unavailable_(what);
        return Checked(false);
    }
    bool Checked(bool done)
    {
        if (!done)
            failed_();
        return done;
    }

    BatchRoutines routines_;
    std::function<void(const std::string&)> unavailable_;
    std::function<void()> failed_;
};

}  // namespace

std::string FormatCurrentDate()
{
    char text[32];
    return std::string(FormatLocalTime("%Y-%m-%d", text));
}

std::string FormatCurrentTime()
{
    char text[32];
    return std::string(FormatLocalTime("%H:%M:%S", text));
}

// ---- Commands -------------------------------------------------------------

struct BatchProcessor::Command {
    enum Needs { kNothing, kExperiment, kGroup };

    const char* word;
    bool needsArgument;
    Needs needs;
    std::string (BatchProcessor::*run)(const std::string& argument);
};

// Looked up in this order. The experiment or group is asked for (with its
// warning) only once the argument, when one is needed, is there.
const BatchProcessor::Command BatchProcessor::kCommands[] = {
    {"QUIT", false, Command::kNothing, &BatchProcessor::Quit},
    {"DELETE", true, Command::kNothing, &BatchProcessor::Delete},
    {"OPEN", true, Command::kNothing, &BatchProcessor::Open},
    {"NEW", true, Command::kNothing, &BatchProcessor::New},
    {"GROUP", true, Command::kExperiment, &BatchProcessor::Group},
    {"GEL", true, Command::kGroup, &BatchProcessor::AddGels},
    {"PROCESS", false, Command::kExperiment, &BatchProcessor::Process},
    {"EXPORT", true, Command::kExperiment, &BatchProcessor::Export},
    {"CLEARMATCHMATRIX", false, Command::kExperiment, &BatchProcessor::ClearMatchMatrix},
    {"CLEARSPOTS", false, Command::kExperiment, &BatchProcessor::ClearSpots},
};

BatchProcessor::BatchProcessor(Core& core) : core_(core) {}

BatchProcessor::~BatchProcessor()
{
    CloseExperiment();
}

int BatchProcessor::RunFile(const std::string& path)
{
    const BatchFile batch(path);
    if (!batch.IsOpen()) {
        core_.Ask("Cannot open batch file '" + path + "'", true, false);
        return 0;
    }
    const std::string protocolPath = path + ".out";
    if (!OpenProtocol(path))
        return 0;

    result_ = 1;
    failedLines_ = 0;
    protocolWritten_ = true;
    totalWritten_ = false;
    started_ = std::chrono::steady_clock::now();
    const ScopedOutOfMemoryEnding ending(*this);
    {
        const std::lock_guard lock(protocolLock_);
        WriteHead(path);
    }
    SetProgressText("Processing batch file");

    bool closed = false;
    {
        // A stop that the running work does not come back from in time ends
        // the protocol from the watch's thread.
        const BatchStop::Watch watch([this] { EndProtocol(BatchStop::StoppedText() + " The running command was cut off."); });
        BatchLines lines(batch.Descriptor());
        std::string line;
        int number = 0;
        std::size_t length = 0;
        while (!protocolEnded_ && BatchStop::Signal() == 0 && lines.Next(line, number, length)) {
            lineFailed_ = false;
            if (length > kLongestLine) {
                RefuseLongLine(number, length);
                continue;
            }
            if (line[0] == '#')
                continue;
            // What an earlier line could not store is taken back, and the
            // experiment read again, before this line builds on it.
            ReadStoredStateAgain(true);
            ResumeAfterRefusal();
            const int databaseErrors = DatabaseErrorCount();
            const bool goOn = RunLine(line);
            const bool refused = DatabaseErrorCount() != databaseErrors;
            if (refused)
                FailLine();
            // A refused commit stopped the line's work, not the run: the
            // next line starts on what is stored. Taking the line's work
            // back may meet the refusal again (the disk still full); that
            // stops nothing either.
            ResumeAfterRefusal();
            ReadStoredStateAgain();
            ResumeAfterRefusal();
            if (refused)
                NoteRoomAfterRefusal();
            TellPendingTakeBacks();
            if (!goOn)
                break;
            // Cancel in the status dialog (or a refusal that cancels the
            // running work) ends the batch: what follows would run on a
            // half-done state. A stop request ends it below.
            if (!ProgressShouldContinue() && BatchStop::Signal() == 0) {
                FailLine();
                AddMessage("Batch processing cancelled.");
                break;
            }
        }
        if (BatchStop::Signal() != 0) {
            // The line that ran when the request came (if any) was cut off.
            FailLine();
            AddMessage(BatchStop::StoppedText());
        }
        TellTakeBacksLeftAtTheEnd();

        {
            const std::lock_guard lock(protocolLock_);
            WriteTotalTime();
            totalWritten_ = true;
        }
        // Closing the experiment releases its lock in the database: still
        // under the watch, which ends the process should it not come back.
        CloseExperiment();
        const std::lock_guard lock(protocolLock_);
        closed = protocol_.Close();
        protocolEnded_ = true;
    }
    if (!closed) {
        protocolWritten_ = false;
        core_.Ask("Cannot write protocol file '" + protocolPath + "'", true, false);
    }
    return result_;
}

void BatchProcessor::RefuseLongLine(int number, std::size_t length)
{
    // Nothing of it runs, a comment's end included: the rest of a long
    // comment or of a long GEL path must never turn into a command. The
    // refusal stands under a protocol line of its own ("LINE 3 ERROR - LINE
    // TOO LONG!"), not under the line before it, which did not fail.
    const std::string word = "LINE";
    const std::string text = std::to_string(number) + " ERROR - LINE TOO LONG!";
    {
        const std::lock_guard lock(protocolLock_);
        runningWord_ = word;
        runningArgument_ = text;
        WriteLogStart();
    }
    FailLine("Line " + std::to_string(number) + " of the batch file has " + std::to_string(length) +
             " characters, more than the " + std::to_string(kLongestLine) + " a line may have: nothing of it ran.");
    WriteLogEnd(word, text);
}

bool BatchProcessor::RunLine(const std::string& line)
{
    SetProgressText(Head(line, kProgressTextLength));
    const auto [word, argument] = SplitCommand(line);
    stopReading_ = false;
    {
        const std::lock_guard lock(protocolLock_);
        runningWord_ = word;
        runningArgument_ = argument;
        WriteLogStart();
    }

    const Command* command = nullptr;
    for (const Command& candidate : kCommands) {
        if (word == candidate.word) {
            command = &candidate;
            break;
        }
    }
    if (command != nullptr && command->needsArgument && argument.empty())
        command = nullptr;
    if (command != nullptr && command->needs == Command::kExperiment && !RequireExperiment())
        command = nullptr;
    if (command != nullptr && command->needs == Command::kGroup && !RequireGroup())
        command = nullptr;
    // While an operation of the current experiment still waits to be taken
    // back (the database refuses every write), what is loaded of it is not
    // what is stored: no line works on it.
    if (command != nullptr && command->needs != Command::kNothing && experiment_ != nullptr &&
        core_.HasPendingTakeBack(experiment_->DatabaseId())) {
        if (const DatabaseManager* db = core_.Database())
            FailLine(PendingTakeBackRefusal(*db));
        WriteLogEnd(word, argument);
        return true;
    }

    if (command == nullptr) {
        FailLine();
        core_.Ask("Cannot process batch command:\n" + line, true, false);
        WriteLogEnd(word, kUnknownCommand);
        return false;
    }
    const std::string text = (this->*command->run)(argument);
    WriteLogEnd(word, text);
    return result_ != -1 && !stopReading_;
}

bool BatchProcessor::RequireExperiment()
{
    if (experiment_ != nullptr)
        return true;
    core_.Ask("No active experiment", true, false);
    return false;
}

bool BatchProcessor::RequireGroup()
{
    if (group_ != nullptr)
        return true;
    core_.Ask("No active group", true, false);
    return false;
}

void BatchProcessor::FailLine(const std::string& reason)
{
    if (!lineFailed_) {
        lineFailed_ = true;
        ++failedLines_;
    }
    if (!reason.empty())
        core_.Ask(reason, true, false);
}

int BatchProcessor::DatabaseErrorCount() const
{
    const DatabaseManager* db = core_.Database();
    return db != nullptr ? db->ReportedErrorCount() : 0;
}

void BatchProcessor::CloseExperiment()
{
    group_ = nullptr;
    if (experiment_ == nullptr)
        return;
    Experiment* experiment = experiment_;
    experiment_ = nullptr;
    core_.Experiments().Remove(experiment, true);
}

void BatchProcessor::ResumeAfterRefusal()
{
    if (ProgressScope* scope = ProgressScope::Current(); scope != nullptr && scope->StoppedAfterFailure())
        scope->Resume();
}

std::vector<std::chrono::milliseconds> BatchProcessor::DefaultTakeBackPauses()
{
    using std::chrono::milliseconds;
    std::vector<milliseconds> pauses = {milliseconds(10), milliseconds(20),  milliseconds(40),
                                        milliseconds(80), milliseconds(160), milliseconds(320)};
    pauses.insert(pauses.end(), 9, milliseconds(500));
    return pauses;
}

bool BatchProcessor::WaitPatiently(const std::function<bool()>& ready)
{
    SetProgressText("Waiting for the database to take writes again...");
    for (const std::chrono::milliseconds pause : takeBackPauses_) {
        // A refused try stops the running work as any refusal does; waiting
        // is not that work.
        ResumeAfterRefusal();
        // In short slices, so that the status dialog stays alive and a stop
        // request or Cancel is heard at once.
        const auto until = std::chrono::steady_clock::now() + pause;
        while (std::chrono::steady_clock::now() < until && BatchStop::Signal() == 0 && ProgressShouldContinue()) {
            YieldForProgress();
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                until - std::chrono::steady_clock::now(), std::chrono::milliseconds(50)));
        }
        if (BatchStop::Signal() != 0 || !ProgressShouldContinue())
            break;
        if (ready()) {
            ResumeAfterRefusal();
            return true;
        }
    }
    ResumeAfterRefusal();
    return false;
}

namespace {

// More room than a refusal left, and room enough on any disk (see
// WaitForRoomAfterRefusal).
constexpr std::uintmax_t kMoreRoom = 1024 * 1024;
constexpr std::uintmax_t kAmpleRoom = 64 * 1024 * 1024;

// Room enough on a disk of that size: a twentieth of it or 64 MiB,
// whichever is less.
std::uintmax_t AmpleRoom(const std::filesystem::space_info& space)
{
    return std::min(kAmpleRoom, space.capacity / 20);
}

// The room left on the disk that holds `file`; nullopt when it cannot be asked.
std::optional<std::filesystem::space_info> SpaceBeside(const std::filesystem::path& file)
{
    std::error_code ec;
    const std::filesystem::space_info space = std::filesystem::space(file.parent_path(), ec);
    if (ec)
        return std::nullopt;
    return space;
}

}  // namespace

void BatchProcessor::NoteRoomAfterRefusal()
{
    roomAtRefusal_.reset();
    DatabaseManager* db = core_.Database();
    if (db == nullptr || !db->LastReportedFullDisk() || !db->RoomAtLastFullDisk())
        return;
    const std::filesystem::path file = db->LocalDataFile();
    const std::optional<std::filesystem::space_info> space = SpaceBeside(file);
    // A disk that had ample room when the refusal came was not what refused.
    if (space && *db->RoomAtLastFullDisk() < AmpleRoom(*space))
        roomAtRefusal_ = space->available;
}

bool BatchProcessor::WaitForRoomAfterRefusal()
{
    const std::optional<std::uintmax_t> before = std::exchange(roomAtRefusal_, std::nullopt);
    DatabaseManager* db = core_.Database();
    if (!before || db == nullptr)
        return true;
    // What the refused work had written is given back by its rollback (the
    // engine may delete its journal only later), and the work still did not
    // fit: the disk has room again once clearly more than that is free, and
    // ample room at that.
    const auto hasRoom = [file = db->LocalDataFile(), wanted = *before + kMoreRoom] {
        // A disk that cannot be asked is not waited for.
        const std::optional<std::filesystem::space_info> space = SpaceBeside(file);
        return !space || space->available >= std::max(wanted, AmpleRoom(*space));
    };
    return hasRoom() || WaitPatiently(hasRoom);
}

bool BatchProcessor::TakeBackPatiently()
{
    DatabaseManager* db = core_.Database();
    if (db == nullptr || !db->IsOpen())
        return false;
    if (core_.TakeBackPendingOperations())
        return true;
    const auto waitedFor = [this](const PendingTakeBack& pending) {
        return std::find(waitedForTakeBacks_.begin(), waitedForTakeBacks_.end(), pending.operation) !=
               waitedForTakeBacks_.end();
    };
    const std::vector<PendingTakeBack> waiting = db->PendingDiscards();
    if (std::all_of(waiting.begin(), waiting.end(), waitedFor))
        return false;  // the database refused for longer than a moment: each later line tries once
    const bool done = WaitPatiently([this] { return core_.TakeBackPendingOperations(); });
    if (!done)
        for (const PendingTakeBack& pending : db->PendingDiscards())
            waitedForTakeBacks_.push_back(pending.operation);
    return done;
}

void BatchProcessor::ReadStoredStateAgain(bool patient)
{
    if (patient) {
        // A disk full for a moment should cost the run the line it hit,
        // not the lines after it as well.
        if (!WaitForRoomAfterRefusal()) {
            // Still full: waiting for the take-back too would only double
            // the wait; each take-back is tried once before each line.
            if (const DatabaseManager* db = core_.Database())
                for (const PendingTakeBack& pending : db->PendingDiscards())
                    waitedForTakeBacks_.push_back(pending.operation);
        }
    }
    if (DatabaseManager* db = core_.Database(); db != nullptr && db->HasPendingDiscards() && db->IsOpen()) {
        // One still refused is tried again before the next line.
        if (patient)
            static_cast<void>(TakeBackPatiently());
        else
            static_cast<void>(core_.TakeBackPendingOperations());
    }
    if (experiment_ == nullptr || !experiment_->NeedsReload())
        return;
    // Read again only once nothing waits to be taken back: until then the
    // stored rows still hold part of the work.
    if (DatabaseManager* db = core_.Database(); db == nullptr || db->HasPendingDiscards())
        return;
    const int id = experiment_->DatabaseId();
    const int groupId = group_ != nullptr ? group_->Id() : 0;
    CloseExperiment();
    experiment_ = core_.OpenExperiment(id);
    if (experiment_ == nullptr) {
        FailLine();  // the core told why
        return;
    }
    for (int i = 0; groupId != 0 && i < experiment_->GetCount(); ++i) {
        if (experiment_->Item(i)->Id() == groupId)
            group_ = experiment_->Item(i);
    }
}

void BatchProcessor::TellPendingTakeBacks()
{
    const DatabaseManager* db = core_.Database();
    if (db == nullptr)
        return;
    for (const PendingTakeBack& pending : db->PendingDiscards()) {
        if (std::find(toldTakeBacks_.begin(), toldTakeBacks_.end(), pending.operation) != toldTakeBacks_.end())
            continue;
        toldTakeBacks_.push_back(pending.operation);
        AddMessage(PendingTakeBackNote(pending.operation, pending.typeName));
    }
}

void BatchProcessor::TellTakeBacksLeftAtTheEnd()
{
    const DatabaseManager* db = core_.Database();
    if (db == nullptr || !db->HasPendingDiscards())
        return;
    TellPendingTakeBacks();
    std::string operations;
    for (const PendingTakeBack& pending : db->PendingDiscards())
        operations += (operations.empty() ? "" : ", ") + std::to_string(pending.operation);
    const std::filesystem::path record = PendingTakeBackRecord::Folder();
    std::string fate = " is not taken back.";
    if (!record.empty() && db->PendingDiscardsRecorded())
        fate = " is taken back when the program opens the database next (recorded in '" + record.string() + "').";
    else if (!record.empty())
        fate = " is not taken back, and it could not be recorded in '" + record.string() +
               "' either: the next start does not know of it.";
    AddMessage("The database refused writes until the end of the run: operation " + operations + fate);
}

void BatchProcessor::ReportUnavailable(const std::string& what)
{
    FailLine(what + " is not available in this build.");
}

std::string BatchProcessor::Quit(const std::string&)
{
    result_ = -1;
    return {};
}

std::string BatchProcessor::Delete(const std::string& name)
{
    if (DatabaseManager* db = core_.Database(); db != nullptr && db->IsOpen()) {
        ExperimentStore store(*db);
        if (const int id = store.FindExperimentByName(&name, 0); id != 0)
            store.DeleteExperiment(id);
    }
    return name;
}

std::string BatchProcessor::Open(const std::string& name)
{
    // The lines after an OPEN were written for the experiment it names:
    // without it they would change the previous experiment (an EXPORT
    // would write that one's table under the new name) or work on none.
    // The run ends there, as it does at a line without its experiment.
    stopReading_ = true;
    DatabaseManager* db = core_.Database();
    if (db == nullptr || !db->IsOpen()) {
        FailLine("No database is connected; the experiment '" + name + "' cannot be opened.");
        return name;
    }
    const int id = ExperimentStore(*db).FindExperimentByName(&name, 0);
    if (id == 0) {
        FailLine("There is no experiment '" + name + "' in the top folder.");
        return name;
    }
    // Closed first: it releases the lock, also when the same experiment is
    // opened again.
    CloseExperiment();
    experiment_ = core_.OpenExperiment(id);
    if (experiment_ == nullptr) {
        FailLine();  // the core told why
        return name;
    }
    stopReading_ = false;
    return name;
}

std::string BatchProcessor::New(const std::string& name)
{
    CloseExperiment();
    experiment_ = core_.CreateExperiment(name, 0, 0, false);
    if (experiment_ == nullptr)
        FailLine();
    return name;
}

std::string BatchProcessor::Group(const std::string& name)
{
    // A failed creation leaves no current group, so that the GEL lines after
    // it stop the batch instead of filling the previous group.
    group_ = experiment_->CreateGroup();
    if (group_ == nullptr || !group_->SetName(name, true))
        FailLine();
    return name;
}

void BatchProcessor::AddGelFile(const std::string& path)
{
    // A gel whose image cannot be loaded (a typing error, a file without
    // read permission, a file that is no image) would be stored pointing at
    // nothing; it is left out, the reason goes to the protocol and the run
    // goes on with the gels that load. A pipe or a device is not even
    // opened: its first read may never come back.
    if (const std::optional<std::string> problem = GelImageFileProblem(path)) {
        FailLine(*problem);
        return;
    }
    // An image that could not be stored in the experiment's folder (a full
    // disk) has been told about ("Cannot save gel: ..."); the line fails.
    bool imageStored = false;
    if (group_->AddGelForFile(path, &imageStored) == nullptr || !imageStored)
        FailLine();
}

std::string BatchProcessor::AddGels(const std::string& path)
{
    const bool hasStar = path.find('*') != std::string::npos;
    const bool folderOnly = path.back() == '/' || path.back() == '\\';
    if (path.find('.') != std::string::npos && !hasStar && !folderOnly) {
        AddGelFile(path);
        return path;
    }

    std::string folder = path;
    std::string pattern;
    if (hasStar) {
        std::size_t separator = path.rfind('/');
        if (separator == std::string::npos)
            separator = path.rfind('\\');
        if (separator == std::string::npos) {
            // "*.tif": the files of the current folder.
            folder = ".";
            pattern = path;
        } else {
            folder = path.substr(0, separator);
            pattern = path.substr(separator + 1);
        }
    }
    std::string prefix = folder;
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';

    FileFinder finder;
    finder.SetDepth(1);
    finder.Start(prefix + (pattern.empty() ? std::string("*") : pattern));
    const std::vector<std::string>& files = finder.Found();
    for (const std::string& file : files) {
        AddGelFile(prefix + file);
        if (!ProgressShouldContinue())
            break;
    }
    return folder + " (" + std::to_string(files.size()) + " files)";
}

std::string BatchProcessor::Process(const std::string& argument)
{
    const int mode = StartsWithNo(argument) ? 3 : 1;
    RoutineProcessing processing(
        GetBatchRoutines(), [this](const std::string& what) { ReportUnavailable(what); }, [this] { FailLine(); });
    experiment_->RunRemainingSteps(mode, processing);
    return argument;
}

std::string BatchProcessor::Export(const std::string& path)
{
    const BatchRoutines routines = GetBatchRoutines();
    if (routines.exportResultsTable) {
        if (!routines.exportResultsTable(*experiment_, path))
            FailLine();
    } else
        ReportUnavailable("The results table export");
    return path;
}

std::string BatchProcessor::ClearMatchMatrix(const std::string&)
{
    const BatchRoutines routines = GetBatchRoutines();
    if (routines.clearMatrix) {
        experiment_->EnsureLoaded();
        const EveryOperationAllowed allowed(*experiment_);
        if (!routines.clearMatrix(*experiment_, false))
            FailLine();
    } else
        ReportUnavailable("Clearing the match matrix");
    return {};
}

std::string BatchProcessor::ClearSpots(const std::string&)
{
    const BatchRoutines routines = GetBatchRoutines();
    if (routines.deleteSpots) {
        experiment_->EnsureLoaded();
        const EveryOperationAllowed allowed(*experiment_);
        if (!routines.deleteSpots(*experiment_, CollectExperimentGels(*experiment_)))
            FailLine();
    } else
        ReportUnavailable("Deleting spots");
    return {};
}

// ---- Protocol ---------------------------------------------------------------

void BatchProcessor::AddMessage(const std::string& text)
{
    const std::lock_guard lock(protocolLock_);
    if (protocolEnded_)
        return;
    if (!protocol_.IsOpen()) {
        earlyMessages_.push_back(text);
        return;
    }
    if (lineOpen_)
        pendingMessages_.push_back(text);
    else
        WriteMessageLines(text);
}

bool BatchProcessor::OpenProtocol(const std::string& path)
{
    const std::string protocolPath = path + ".out";
    std::string error;
    protocolEnded_ = false;
    atLineStart_ = true;
    if (protocol_.Create(protocolPath, error))
        return true;
    core_.Ask("Cannot open protocol file '" + protocolPath + "'", true, false);
    return false;
}

void BatchProcessor::WriteHead(const std::string& path)
{
    Write("Halvorith Tessarune Protocol\n");
    Write("--------------------------------\n");
    Write("Date:       " + FormatCurrentDate() + " " + FormatCurrentTime() + "\n");
    Write("Batch file: " + path + "\n\n");
    std::vector<std::string> early = std::move(earlyMessages_);
    earlyMessages_.clear();
    for (const std::string& message : early)
        WriteMessageLines(message);
}

bool BatchProcessor::WriteProtocolOfUnstartedRun(const std::string& path)
{
    // No protocol beside a batch file that is not there (nor beside a pipe,
    // whose open would wait for a writer).
    if (!BatchFile(path).IsOpen())
        return false;
    if (!OpenProtocol(path))
        return false;
    started_ = std::chrono::steady_clock::now();
    WriteHead(path);
    WriteTotalTime();
    return protocol_.Close();
}

void BatchProcessor::WriteLogStart()
{
    std::string head = "[";
    head += FormatCurrentTime();
    head += " - ";
    Write(head);
    lineOpen_ = true;
}

void BatchProcessor::WriteLogEnd(const std::string& command, const std::string& text)
{
    const std::lock_guard lock(protocolLock_);
    Write(FormatCurrentTime() + "] " + command + " " + text + "\n");
    lineOpen_ = false;
    std::vector<std::string> messages = std::move(pendingMessages_);
    pendingMessages_.clear();
    for (const std::string& message : messages)
        WriteMessageLines(message);
}

void BatchProcessor::WriteMessageLines(std::string_view text)
{
    if (!atLineStart_)
        Write("\n");
    while (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        Write("    ");
        Write(text.substr(start, end - start));
        Write("\n");
        start = end + 1;
    }
}

void BatchProcessor::WriteTotalTime()
{
    char duration[48];
    // The last line ends with its line feed like every other line, so that
    // tools that read the protocol line by line see it.
    Write("\n\nTotal processing time: ");
    Write(FormatDuration(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_), duration));
    Write("\n");
}

void BatchProcessor::EndForOutOfMemory(std::string_view message) noexcept
{
    EndProtocol(message);
}

void BatchProcessor::EndProtocol(std::string_view message) noexcept
{
    // The thread that runs out of memory may hold the lock already; the
    // watch of a stop waits only a little for it: a thread stuck in a write
    // must not keep the process from ending.
    const std::unique_lock lock(protocolLock_, std::chrono::seconds(2));
    if (!lock.owns_lock() || !protocol_.IsOpen() || protocolEnded_)
        return;
    if (!totalWritten_) {
        if (lineOpen_) {
            char time[32];
            Write(FormatLocalTime("%H:%M:%S", time));
            Write("] ");
            Write(runningWord_);
            Write(" ");
            Write(runningArgument_);
            Write("\n");
            lineOpen_ = false;
        }
        for (const std::string& pending : pendingMessages_)
            WriteMessageLines(pending);
        WriteMessageLines(message);
        WriteTotalTime();
    }
    static_cast<void>(protocol_.Close());  // the process ends with its status whatever the close answers
    protocolEnded_ = true;
}

void BatchProcessor::Write(std::string_view text)
{
    if (text.empty())
        return;
    // Written at once, so that the protocol shows how far a batch got even
    // when the program does not come back from a command.
    protocol_.Write(text);
    atLineStart_ = text.back() == '\n';
}
