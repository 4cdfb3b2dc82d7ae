/*
 * Installs a sink that appends each message's text to a list, and puts the previous sink back on
 * destruction, so nested captures must end in reverse order of creation.
 */
#pragma once

#include "core/base/Log.h"

#include <algorithm>
#include <string>
#include <vector>

// Collects what the library writes to the log sink while it lives.
class CapturedLog {
public:
    CapturedLog()
    {
        old_ = SetLogSink([this](LogLevel, const std::string& text) { lines.push_back(text); });
    }
    ~CapturedLog() { SetLogSink(old_); }
    // The installed sink holds this object's address, so the object must stay where it was built.
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    bool Contains(const std::string& text) const
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }

    std::vector<std::string> lines;

private:
    LogSink old_;
};
