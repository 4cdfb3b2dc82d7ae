#pragma once

#include <functional>
#include <string>

// Where the GUI-free layers send warnings and errors. The application routes
// them to the GUI log; tests capture them. Messages are finished texts: a sink
// must never use them as a format string.
enum class LogLevel { Info, Warning, Error };

using LogSink = std::function<void(LogLevel, const std::string&)>;

// Installs a sink and returns the previous one. An empty sink restores the
// default, which writes to stderr.
LogSink SetLogSink(LogSink sink);

void LogMessage(LogLevel level, const std::string& text);
inline void LogWarning(const std::string& text) { LogMessage(LogLevel::Warning, text); }
inline void LogError(const std::string& text) { LogMessage(LogLevel::Error, text); }
