#pragma once

#include <cstdint>
#include <ctime>

// Dates and times of the scan-file library (seconds since 1970, UTC).

int64_t sfu_time_now();
// The current time in milliseconds since 1970.
int64_t sfu_time_ms();
// The text of a time by a format code: the low byte chooses the date part
// (bit 1 "dd-mmm-yyyy", 2 "Mmmmmm dd, yyyy", 4 ISO in UTC, 16 day of year,
// 32 "dd-mm-yyyy", 64 "yyyy-mm-dd", 128 compact), the high byte the time part
// (1 " hh:mm AM/PM", 2 " hh:mm", 8 "hhhr mmmin", 4 with AM/PM, 16 " hh:mm:ss").
// Local time unless date bit 4. Time 0 gives "unknown" (or, with bit 32768,
// the format names). The text lives in a per-thread buffer that the next
// call overwrites.
const char* sfu_format_time(int64_t seconds, int code);
const char* sfu_format_now(int code);
// Seconds since 1970 of a text written by sfu_format_time, or 0.
int64_t sfu_parse_time(const char* text, int code);
// 0..11 for an English month name or its first three letters (any case).
int sfu_month_index(const char* text);
// Re-entrant tokenizer: skips leading delimiters, ends the token at the next
// delimiter run (overwritten with NULs) and stores the position after it.
char* sfu_strtok(char* text, const char* delimiters, char** position);

// The local-time offset east of UTC, in seconds, at that time (tzset and
// tm_gmtoff).
long sfu_utc_offset(int64_t seconds);
