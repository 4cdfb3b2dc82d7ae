/*
 * Maps system errors to the library's own codes and texts, and writes the library's diagnostics.
 * Messages are formatted into a bounded buffer and go to a debug log file, to the program's
 * general log, or to both. The log file is opened lazily by the first write or open request made
 * while the log switch is on. One mutex guards the stream, while the switches are atomics that can
 * be read without it.
 */
#include "scanfile/SfErrors.h"

#include "core/base/Log.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>

namespace {

// Indexed by error code, so the order must match the codes. A list shorter than kSfErrorCount
// would still compile and leave null texts at its end.
constexpr std::array<const char*, kSfErrorCount> kErrorTexts = {
    "no error",
    "Corrupted file: unexpected end of file.",
    "Internal error: File segment not found.",
    "Internal error: Segment table full.",
    "No space on device (disk full).",
    "You do not have permission to perform this operation.",
    "Unrecognized file format.",
    "Unrecognized file format.",
    "Internal error: unknown record type.",
    "Memory full.",
    "Memory full.",
    "Corrupted file: bad file format.",
    "Corrupted file: bad file format.",
    "File not found.",
    "Hardware failure: physical I/O error",
    "Internal error: device not found",
    "Internal error: all file handles are used. Close some images.",
    "Unrecognized error",
    "Unable to proceed: file is a directory.",
    "Too many symbolic links",
    "File name is too long.",
    "Loop in symbolic links.",
    "Internal error: dile format dictionary is bad.",
    "Internal error: block already exists.",
    "Internal error: block not found.",
    "Internal error: block table full.",
    "Internal error: no more information.",
    "Internal error: file not open",
    "Internal error: bad file number",
    "Operation cancelled",
    "Old format file",
    "Corrupted file: bad checksum",
};

std::atomic<bool> gLogSwitch{false};
std::atomic<bool> gFlushSwitch{false};
std::atomic<bool> gTraceSwitch{false};

// The debug log: opened on first use while the log switch is on.
struct DebugLog {
    // Guards both members below; hold it when calling OpenLocked.
    std::mutex mutex;
    std::FILE* stream = nullptr;
    bool openFailed = false;
};

DebugLog& Log()
{
    static DebugLog log;
    return log;
}

const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

// Opens the log with the log mutex held.
std::FILE* OpenLocked(DebugLog& log)
{
    // A stream that is already open is returned even when the switch is off; the switch only
    // prevents a new opening.
    if (log.stream || log.openFailed || !gLogSwitch)
        return log.stream;
    std::string folder;
    // An unset or empty HOME falls back to the temporary folder, and to /tmp if that cannot be
    // determined.
    if (const char* home = std::getenv("HOME"); home && *home) {
        folder = home;
    } else {
        std::error_code ec;
        folder = std::filesystem::temp_directory_path(ec).string();
        if (ec || folder.empty())
            folder = "/tmp";
    }
    const std::string path = folder + "/debuglog";
    // Mode "w" empties an existing file, so reopening after sfu_log_reset discards the earlier
    // lines.
    log.stream = std::fopen(path.c_str(), "w");
    if (log.stream) {
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        // The month counts from 0, as the name table does, and the year from 1900: 124 prints as
        // 2024.
        std::fprintf(log.stream, "Log opened at %s %d, %d\n", kMonthNames[t.tm_mon], t.tm_mday,
                     t.tm_year + 1900);
        return log.stream;
    }
    // Logging goes on without output rather than trying again on every line.
    log.stream = std::fopen("/dev/null", "w");
    // Reached only if the null device cannot be opened either; later calls then return null at
    // once until sfu_log_reset.
    if (!log.stream)
        log.openFailed = true;
    return log.stream;
}

// Writes the text as it stands and adds no line end. Testing the switch first avoids the lock
// while logging is off.
void WriteLog(const char* text)
{
    if (!gLogSwitch)
        return;
    DebugLog& log = Log();
    std::lock_guard lock(log.mutex);
    if (std::FILE* f = OpenLocked(log)) {
        std::fputs(text, f);
        if (gFlushSwitch)
            std::fflush(f);
    }
}

// Formats into at most 1023 characters.
std::string FormatText(const char* format, va_list args)
{
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

}  // namespace

// Accepts any int: a code outside the table gets the text for an unrecognized error.
const char* sf_error_text(int code)
{
    if (code < 0 || code >= kSfErrorCount)
        return kErrorTexts[kSfUnrecognizedError];
    return kErrorTexts[static_cast<std::size_t>(code)];
}

// System error numbers must pass through here before sf_error_text: ENOENT is 2 on Linux, but text
// 2 is about a missing segment. Zero and negative values count as no error.
int sf_error_from_code(int err)
{
    if (err <= 0)
        return kSfNoError;
    switch (err) {
    case ENOENT: return kSfFileNotFound;
    case ENOMEM: return kSfMemoryFull;
    case EACCES: return kSfPermission;
    case ENOSPC: return kSfNoSpace;
    case ENFILE:
    case EMFILE: return kSfNoHandles;
    default: return kSfUnrecognizedError;
    }
}

// Call it right after the failing operation, since later library calls may change errno.
int sf_error_from_errno()
{
    return sf_error_from_code(errno);
}

// Meant for use after a short read: without an error mark on the stream, or with a null stream,
// the answer is end of file.
int sf_error_from_stream(std::FILE* stream)
{
    if (stream && std::ferror(stream)) {
        const int code = sf_error_from_errno();
        // The stream did fail, so an errno of 0 must not be reported as success.
        return code == kSfNoError ? kSfUnrecognizedError : code;
    }
    return kSfEndOfFile;
}

// The general log gets every message, the debug log only while its switch is on.
void sfu_debug_printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string line = FormatText(format, args);
    va_end(args);
    WriteLog(line.c_str());
    // The sink takes whole lines; the library's texts carry their own line end.
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    LogMessage(LogLevel::Info, line);
}

// Goes to the debug log alone; the early test also saves the formatting.
void sfu_log_printf(const char* format, ...)
{
    if (!gLogSwitch)
        return;
    va_list args;
    va_start(args, format);
    const std::string text = FormatText(format, args);
    va_end(args);
    WriteLog(text.c_str());
}

// Does not open the log, so it has no effect before the first write.
void sfu_log_flush()
{
    DebugLog& log = Log();
    std::lock_guard lock(log.mutex);
    if (log.stream)
        std::fflush(log.stream);
}

// Returns null if the log is not open and the switch is off. The log keeps ownership of the
// stream: callers must not close it, nor use it after sfu_log_reset.
std::FILE* sfu_log_open()
{
    DebugLog& log = Log();
    std::lock_guard lock(log.mutex);
    return OpenLocked(log);
}

// Returns the previous setting so that a caller can restore it. Switching off leaves an open
// stream open.
bool sfu_set_log_switch(bool on)
{
    return gLogSwitch.exchange(on);
}

bool sfu_set_flush_switch(bool on)
{
    return gFlushSwitch.exchange(on);
}

bool sfu_set_trace_switch(bool on)
{
    return gTraceSwitch.exchange(on);
}

bool sfu_trace_switch()
{
    return gTraceSwitch;
}

// Clearing the failure mark as well lets the next write try to open the file again.
void sfu_log_reset()
{
    DebugLog& log = Log();
    std::lock_guard lock(log.mutex);
    if (log.stream)
        std::fclose(log.stream);
    log.stream = nullptr;
    log.openFailed = false;
}
