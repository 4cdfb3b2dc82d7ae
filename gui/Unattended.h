#pragma once

#include <functional>
#include <string>

// While a batch file runs no one sits at the screen: message boxes and the
// database error dialog are not shown; their text goes to stderr and to the
// batch protocol, and a question takes the answer that changes nothing
// (Cancel when offered, else No; OK for a plain message).
//
// An UnattendedRun marks such a stretch of work; runs nest, and the innermost
// sink receives the texts.
class UnattendedRun {
public:
    using Sink = std::function<void(const std::string& text)>;

    explicit UnattendedRun(Sink sink = {});
    ~UnattendedRun();
    UnattendedRun(const UnattendedRun&) = delete;
    UnattendedRun& operator=(const UnattendedRun&) = delete;

private:
    Sink sink_;
    UnattendedRun* outer_;
    friend void ReportUnattended(const std::string&, const std::string&);
};

// True while an UnattendedRun exists.
bool IsUnattended();

// Writes "caption: message" to stderr and to the current run's sink.
void ReportUnattended(const std::string& caption, const std::string& message);
