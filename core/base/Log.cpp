/*
 * Passes each message to one process-wide sink, which SetLogSink swaps; no lock guards it, so a
 * swap must not overlap a LogMessage call.
 */
#include "core/base/Log.h"

#include <cstdio>
#include <utility>

namespace {

void WriteToStderr(LogLevel level, const std::string& text)
{
    const char* tag = level == LogLevel::Error ? "error" : level == LogLevel::Warning ? "warning" : "info";
    std::fprintf(stderr, "tessarune %s: %s\n", tag, text.c_str());
}

LogSink& CurrentSink()
{
    // Built on first use, so messages sent during static initialisation find a sink.
    static LogSink sink = WriteToStderr;
    return sink;
}

}  // namespace

LogSink SetLogSink(LogSink sink)
{
    LogSink old = std::move(CurrentSink());
    CurrentSink() = sink ? std::move(sink) : LogSink(WriteToStderr);
    return old;
}

void LogMessage(LogLevel level, const std::string& text)
{
    CurrentSink()(level, text);
}
