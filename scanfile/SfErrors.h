#pragma once

#include <cstdio>

// Error texts and diagnostics of the scan-file library.
//
// Failures carry a code that indexes the library's error table (0..31); the
// table's text is the message of the CMVSFileException raised for it. Errors
// of the C run-time library are mapped onto that table by errno.
//
// Diagnostics (texts that do not stop an operation) go to sfu_debug_printf,
// which hands them to the program's log sink (core/base/Log.h, level Info): stderr
// by default, captured by tests. A debug log file exists too but stays off
// unless sfu_set_log_switch turns it on.

// The short fixed text that names the library in diagnostics and is the
// message of exceptions raised for null arguments.
inline constexpr const char* kSfLibraryTag = "sflib";

inline constexpr int kSfErrorCount = 32;

// Codes with a name in the code (the rest are only table entries).
enum SfError : int {
    kSfNoError = 0,
    kSfEndOfFile = 1,
    kSfNoSpace = 4,
    kSfPermission = 5,
    kSfUnrecognized = 6,
    kSfUnrecognized7 = 7,
    kSfUnknownRecordType = 8,
    kSfAllocRefused = 9,
    kSfMemoryFull = 10,
    kSfBadFormat = 11,
    kSfFileNotFound = 13,
    kSfNoHandles = 16,
    kSfUnrecognizedError = 17,
    kSfBadDictionary = 22,
    kSfBlockNotFound = 24,
    kSfNoMoreInformation = 26,
    kSfOldFormat = 30,
};

// The table's text for a code; codes outside 0..31 give "Unrecognized error".
const char* sf_error_text(int code);

// The library code for an errno value: 0 or below gives 0; ENOENT 13,
// ENOMEM 10, EACCES 5, ENOSPC 4, ENFILE and EMFILE 16; every other value 17.
int sf_error_from_code(int err);
// The same for the current errno.
int sf_error_from_errno();
// The code for a failed or short read or write on a stream: the mapped errno
// when the stream has its error flag set (17 when errno says nothing), else
// 1 "unexpected end of file". A failure is never reported as "no error".
int sf_error_from_stream(std::FILE* stream);

// Diagnostics: formats into at most 1023 characters and passes the text to
// the log sink; also writes it to the debug log when that is on.
void sfu_debug_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Writes to the debug log only, and only when the log switch is on.
void sfu_log_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Flushes the debug log when it is open.
void sfu_log_flush();
// Opens the debug log ($HOME/debuglog, or debuglog in the system's temporary
// folder without HOME); returns the stream or null. Only with the log switch
// on and only while no earlier attempt failed.
std::FILE* sfu_log_open();

// Library switches, all off at start; each setter returns the previous value.
bool sfu_set_log_switch(bool on);
bool sfu_set_flush_switch(bool on);
bool sfu_set_trace_switch(bool on);
bool sfu_trace_switch();
// Closes the debug log and forgets an earlier failure to open it (tests).
void sfu_log_reset();
