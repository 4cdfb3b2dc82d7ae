#pragma once

#include <fstream>
#include <string>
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
// CRLF files read like LF files), and a line longer than 10000 characters
// goes on as the next line.
//
//   QUIT                   stop reading; RunFile returns -1
//   DELETE name            delete the experiment of that name in the top folder
//   OPEN name              open the experiment of that name in the top folder
//   NEW name               create an experiment in the top folder
//   GROUP name             (experiment) add a group of that name
//   GEL path|folder|glob   (group) add one image file, every file of a
//                          folder, or the files matching "folder/*.tif";
//                          a file whose image cannot be loaded is told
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
// the reading after the warning "Cannot process batch command:". The user
// is told things through the core (Core::Ask); a shell that runs batches
// unattended hands those texts back through AddMessage so they land in the
// protocol under the command that caused them.
//
// A line fails when its command reports a failure (FailLine), when the
// database reported an error while it ran, when it was cancelled or when it
// is not a command; FailedLines counts them, so that the caller can end the
// run with a non-zero exit status. The protocol itself does not change: the
// messages of a failure stand under its line.
class BatchProcessor {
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

    // For a batch that cannot run because no database could be reached:
    // writes the protocol head of `path`, the messages kept so far (the
    // reasons) and the total time. False when the batch file is not there
    // or the protocol cannot be made.
    bool WriteProtocolOfUnstartedRun(const std::string& path);

    Experiment* CurrentExperiment() const { return experiment_; }
    GelGroup* CurrentGroup() const { return group_; }

private:
    struct Command;
    static const Command kCommands[];

    // True with a current experiment; otherwise warns "No active experiment".
    bool RequireExperiment();
    // True with a current group; otherwise warns "No active group".
    bool RequireGroup();

    // Opens a protocol line: "[" + current time + " - ".
    void WriteLogStart();
    // Ends it: current time + "] " + command + " " + text, then the messages
    // that arrived meanwhile.
    void WriteLogEnd(const std::string& command, const std::string& text);
    void WriteMessageLines(const std::string& text);
    void Write(const std::string& text);
    // Creates or empties "<path>.out"; false when it cannot be opened.
    bool OpenProtocol(const std::string& path);
    // Lines 1 to 4 of the protocol, then the messages kept before it opened.
    void WriteHead(const std::string& path);
    // The errors the database has reported so far (0 without a database).
    int DatabaseErrorCount() const;

    // Runs one command line; false when the reading must stop.
    bool RunLine(const std::string& line);
    // Removes the current experiment from the core's list and deletes it
    // (which releases its lock); no current group afterwards.
    void CloseExperiment();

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

    std::ofstream protocol_;
    bool lineOpen_ = false;      // a command's line waits for its end
    bool atLineStart_ = true;    // the protocol's last character ended a line
    std::vector<std::string> pendingMessages_;
    std::vector<std::string> earlyMessages_;  // before the protocol opened
    bool lineFailed_ = false;                  // the running line failed
    int failedLines_ = 0;
    int result_ = 1;
};
