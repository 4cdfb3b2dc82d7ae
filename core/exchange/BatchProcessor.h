#pragma once

#include "core/base/OutOfMemoryEnding.h"
#include "core/exchange/ProtocolFile.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Core;
class Experiment;
class GelGroup;

// The current local date as "YYYY-MM-DD" and time as "HH:MM:SS".
std::string FormatCurrentDate();
std::string FormatCurrentTime();

// BatchProcessor: runs a batch file, a text file of commands that takes
// experiments through their steps with no one at the screen, and writes a
// protocol of what ran beside it ("<batch file>.out").
//
// One command a line, the command word first (compared in upper case), then
// at most one argument: the rest of the line, blanks inside included.
// Leading white space and empty lines are skipped, a line whose first
// character is '#' is a comment, '\r' and trailing blanks are dropped (so
// CRLF files read like LF files). A line longer than 10000 characters (up
// to its last character that is not white space) fails whole, a comment
// too: nothing of it runs, its number and the limit are told, and the run
// goes on with the next line. The batch file must be a regular file: a
// named pipe, a device or a folder is refused before it is opened.
//
//   QUIT                   stop reading; RunFile returns -1
//   DELETE name            delete the experiment of that name in the top folder
//   OPEN name              open the experiment of that name in the top folder;
//                          a name not found there ends the run
//   NEW name               create an experiment in the top folder
//   GROUP name             (experiment) add a group of that name
//   GEL path|folder|glob   (group) add one image file, every file of a
//                          folder, or the files matching "folder/*.tif";
//                          a file whose image cannot be loaded, or that is
//                          no regular file (a pipe, a device), is told
//                          about and left out
//   PROCESS [NO...]        (experiment) run the remaining processing steps
//   EXPORT path            (experiment) write the superspot results table
//   CLEARMATCHMATRIX       (experiment) delete every pair match
//   CLEARSPOTS             (experiment) delete the spots of every gel
//
// The processor keeps a current experiment (OPEN and NEW close the previous
// one, the end of the file closes the last) and a current group. A command
// that fails reports through its operation and the batch goes on; an
// unknown command, or one without its argument, experiment or group, stops
// the reading after the warning "Cannot process batch command:", and so does
// an OPEN that leaves the run without the experiment it named. The user
// is told things through the core (Core::Ask); a shell that runs batches
// unattended hands those texts back through AddMessage so they land in the
// protocol under the command that caused them.
//
// A line fails when its command reports a failure (FailLine), when the
// database reported an error while it ran, when it was cancelled or when it
// is not a command; FailedLines counts them, so that the caller can end the
// run with a non-zero exit status. The protocol itself does not change: the
// messages of a failure stand under its line.
//
// The protocol replaces whatever stood under its name without following a
// link planted there (ProtocolFile). While a file runs, a process that ends
// for want of memory still closes the running line, writes the message
// under it and the total time (OutOfMemoryEnding).
//
// A stop request (BatchStop: SIGTERM, SIGINT) ends the run after the
// running line, which fails, with the line "Batch processing stopped by
// SIGTERM." and the total time; when the running work does not come back
// within BatchStop::kGrace, the run's watch closes the running line, writes
// that the command was cut off and the total time, and ends the process.
// The protocol's writes are serialised for that (protocolLock_).
class BatchProcessor : private OutOfMemoryEnding {
public:
    explicit BatchProcessor(Core& core);
    // Closes a current experiment that is still open.
    ~BatchProcessor();

    BatchProcessor(const BatchProcessor&) = delete;
    BatchProcessor& operator=(const BatchProcessor&) = delete;

    // Runs the batch file: 0 when it or its protocol file cannot be opened
    // (the user is told), -1 when it ended with QUIT, 1 otherwise.
    int RunFile(const std::string& path);

    // A message shown to the user while the batch runs: written into the
    // protocol, indented, after the line of the running command (at once
    // between commands). Nothing when no protocol is open.
    // Before RunFile opened the protocol (start-up, the connection) the
    // messages are kept and written after the protocol's head.
    void AddMessage(const std::string& text);

    // Marks the running line as failed: a database error, a refused
    // operation, a file that could not be read. A non-empty `reason` is told
    // the user (Core::Ask as a warning), which in a batch run puts it on
    // stderr and under the line in the protocol. Any command's failure path
    // calls this; a line counts once however often it fails.
    void FailLine(const std::string& reason = {});
    // The lines that failed so far (0 when every line ran without failure).
    int FailedLines() const { return failedLines_; }
    // Whether the last RunFile's protocol was written whole (false when a
    // write, the sync or the close of it failed: a full disk); the run has
    // then failed, whatever its lines did, as nobody can read what it did.
    bool ProtocolWritten() const { return protocolWritten_; }

    // For a batch that cannot run because no database could be reached:
    // writes the protocol head of `path`, the messages kept so far (the
    // reasons) and the total time. False when the batch file is not there
    // or the protocol cannot be made.
    [[nodiscard]] bool WriteProtocolOfUnstartedRun(const std::string& path);

    // The pauses between the tries of a take-back the database refused,
    // before the next line begins (DefaultTakeBackPauses: about five seconds
    // in all). Empty: one try, no wait.
    void SetTakeBackPauses(std::vector<std::chrono::milliseconds> pauses) { takeBackPauses_ = std::move(pauses); }
    static std::vector<std::chrono::milliseconds> DefaultTakeBackPauses();

    Experiment* CurrentExperiment() const { return experiment_; }
    GelGroup* CurrentGroup() const { return group_; }

private:
    struct Command;
    static const Command kCommands[];

    // True with a current experiment; otherwise warns "No active experiment".
    [[nodiscard]] bool RequireExperiment();
    // True with a current group; otherwise warns "No active group".
    [[nodiscard]] bool RequireGroup();

    // Opens a protocol line: "[" + current time + " - ".
    void WriteLogStart();
    // Ends it: current time + "] " + command + " " + text, then the messages
    // that arrived meanwhile.
    void WriteLogEnd(const std::string& command, const std::string& text);
    // Each line of the text indented under the protocol's last line; the
    // writes below allocate nothing, for EndForOutOfMemory.
    void WriteMessageLines(std::string_view text);
    void Write(std::string_view text);
    // "\n\nTotal processing time: HH:MM:SS\n" since the run started.
    void WriteTotalTime();
    // Makes a new "<path>.out"; false when it cannot be made.
    [[nodiscard]] bool OpenProtocol(const std::string& path);
    // Lines 1 to 4 of the protocol, then the messages kept before it opened.
    void WriteHead(const std::string& path);
    void EndForOutOfMemory(std::string_view message) noexcept override;
    // Closes the running line (its command word and argument), writes its
    // messages, `message` and the total time (unless the total was written:
    // then only the close), and closes the protocol; later messages are not
    // written. From any thread; it allocates nothing.
    void EndProtocol(std::string_view message) noexcept;
    // Fails a line longer than kLongestLine, telling its number and length
    // under a protocol line of its own ("LINE <number> ERROR - LINE TOO LONG!").
    void RefuseLongLine(int number, std::size_t length);
    // The errors the database has reported so far (0 without a database).
    int DatabaseErrorCount() const;

    // Runs one command line; false when the reading must stop.
    [[nodiscard]] bool RunLine(const std::string& line);
    // Removes the current experiment from the core's list and deletes it
    // (which releases its lock); no current group afterwards.
    void CloseExperiment();
    // Lets the current scope go on after a refused commit stopped the work
    // of a line (a Cancel stays).
    void ResumeAfterRefusal();
    // After a line: operations whose take-back the database refused are
    // taken back, and a current experiment whose loaded state shows work
    // that is not stored is opened again as OPEN would, with its current
    // group found again by id (none when that group was not stored).
    // Before a line the take-back is tried again over the take-back pauses
    // (`patient`), once for each refused operation: a disk full for a moment
    // is the usual cause, and the line should run on the stored state rather
    // than be refused for it.
    void ReadStoredStateAgain(bool patient = false);
    // Tries the waiting take-backs until they are done, the pauses are over
    // or the run is stopped; true when nothing waits any more.
    bool TakeBackPatiently();
    // After a line whose work an embedded database refused for want of
    // room: notes the room left once that work was rolled back.
    void NoteRoomAfterRefusal();
    // Before the next line: waits over the take-back pauses for more room
    // than that (a server's disk is the server's); false when the pauses
    // ended without it.
    bool WaitForRoomAfterRefusal();
    // Runs the pauses until `ready` holds or the run is stopped.
    bool WaitPatiently(const std::function<bool()>& ready);
    // Writes into the protocol, once each, the operations whose take-back
    // the database refused too.
    void TellPendingTakeBacks();
    // At the end of a run whose database still refuses to write: which
    // operations wait, and where the next start finds them.
    void TellTakeBacksLeftAtTheEnd();

    std::string Quit(const std::string& argument);
    std::string Delete(const std::string& argument);
    std::string Open(const std::string& argument);
    std::string New(const std::string& argument);
    std::string Group(const std::string& argument);
    std::string AddGels(const std::string& argument);
    // Adds the gel of one image file to the current group, unless its image
    // cannot be loaded: then the reason is told and the line failed.
    void AddGelFile(const std::string& path);
    std::string Process(const std::string& argument);
    std::string Export(const std::string& argument);
    std::string ClearMatchMatrix(const std::string& argument);
    std::string ClearSpots(const std::string& argument);

    // Tells the user that the operation is not in this build.
    void ReportUnavailable(const std::string& what);

    Core& core_;
    Experiment* experiment_ = nullptr;
    GelGroup* group_ = nullptr;

    ProtocolFile protocol_;
    // Held while the protocol or the state below it is written, so that a
    // stop's watch can end the protocol from its own thread; recursive, as
    // running out of memory may end it from inside a write.
    std::recursive_timed_mutex protocolLock_;
    std::atomic<bool> protocolEnded_ = false;  // closed: nothing more goes in
    bool totalWritten_ = false;                // the total time stands in it
    std::chrono::steady_clock::time_point started_{};
    // The running line's command word and argument, for a line that must be
    // closed before its command came back.
    std::string runningWord_;
    std::string runningArgument_;
    bool stopReading_ = false;   // the running command ends the run
    bool lineOpen_ = false;      // a command's line waits for its end
    bool atLineStart_ = true;    // the protocol's last character ended a line
    std::vector<std::string> pendingMessages_;
    std::vector<std::string> earlyMessages_;  // before the protocol opened
    bool lineFailed_ = false;                  // the running line failed
    std::vector<int> toldTakeBacks_;           // pending take-backs the protocol names
    std::vector<int> waitedForTakeBacks_;      // pending take-backs a line waited for in vain
    std::optional<std::uintmax_t> roomAtRefusal_;  // free bytes after a line refused for want of room
    std::vector<std::chrono::milliseconds> takeBackPauses_ = DefaultTakeBackPauses();
    int failedLines_ = 0;
    bool protocolWritten_ = true;
    int result_ = 1;
};
