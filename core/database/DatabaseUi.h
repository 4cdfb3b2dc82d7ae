#pragma once

#include <optional>
#include <string>

// DatabaseUi: the two windows the database layer needs beyond the questions
// of CoreServices: the modal "Database Error" dialog and a folder chooser.
// The shell implements it and installs it at start-up; tests install a
// recording double. Until one is installed, a fallback that never waits answers: it
// writes the error to the log and answers Ignore (OK for a dialog without
// Terminate), and cancels every folder choice, which is what a batch run
// needs.
class DatabaseUi {
public:
    enum class ErrorAnswer { Terminate, Ignore, Ok };

    virtual ~DatabaseUi() = default;

    // The "Database Error" dialog: the message, the details behind its
    // ">> Details" button, and the buttons Terminate and Ignore when
    // `withTerminate`, else OK. Closing it any other way answers Ignore.
    virtual ErrorAnswer ShowDatabaseError(const std::string& message, const std::string& details,
                                          bool withTerminate) = 0;

    // Lets the user choose a folder, starting at `startFolder`, with a button
    // for a new folder. Empty when cancelled.
    virtual std::optional<std::string> ChooseFolder(const std::string& message, const std::string& startFolder) = 0;

    // Whether no one is at the screen (a batch run): the database layer then
    // takes the answers that need no one where a question would stop the
    // work, such as the default images folder of a new database.
    virtual bool Unattended() const { return false; }
};

// The installed user interface of the database layer, never null.
DatabaseUi& GetDatabaseUi();
// Installs one that the caller keeps alive, or null for the fallback; returns
// the previous one (null for the fallback).
DatabaseUi* SetDatabaseUi(DatabaseUi* ui);
