/*
 * Converts between seconds since 1970 and date text, with its own calendar arithmetic and the C
 * library only for the local offset. Formatting adds that offset and breaks the sum into fields;
 * parsing collects fields, composes seconds and subtracts the offset. Both read the same code
 * bits, with the date style in the low byte and the time style in the next, and bit 4 selects ISO
 * text in UTC. Zero doubles as "no time": parsing returns it for text it rejects, and formatting
 * normally shows it as "unknown".
 */
#include "scanfile/SfuTime.h"

#include "scanfile/SfuText.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                 "July",    "August",   "September", "October", "November", "December"};
const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool Leap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

struct Broken {
    int year, month, day, yday, hour, minute, second;  // month 0..11, day and yday from 1
};

// Whole years from 1970, then months, then days, hours, minutes, seconds.
Broken Break(int64_t t)
{
    // Times before 1970 are clamped to the epoch, so the remainders below cannot be negative. This
    // also covers a small time made negative by a western offset.
    if (t < 0)
        t = 0;
    Broken b{};
    b.second = static_cast<int>(t % 60);
    t /= 60;
    b.minute = static_cast<int>(t % 60);
    t /= 60;
    b.hour = static_cast<int>(t % 24);
    int64_t days = t / 24;
    b.year = 1970;
    // days counts from 0, so a year is used up only when days reaches its full length: day 365 of
    // a common year is 1 January of the next.
    while (days >= (Leap(b.year) ? 366 : 365)) {
        days -= Leap(b.year) ? 366 : 365;
        ++b.year;
    }
    b.yday = static_cast<int>(days) + 1;
    b.month = 0;
    for (;;) {
        // Index 1 is February. In a leap year, days 59 less January's 31 leaves 28, which is below
        // 29 and so becomes 29 February.
        const int n = kMonthDays[b.month] + (b.month == 1 && Leap(b.year) ? 1 : 0);
        if (days < n)
            break;
        days -= n;
        ++b.month;
    }
    b.day = static_cast<int>(days) + 1;
    return b;
}

// The inverse of Break, with month from 0 and day from 1. The month must not exceed 11, and
// nothing is normalised: second 60 simply runs into the next minute.
int64_t Compose(int year, int month, int day, int hour, int minute, int second)
{
    int64_t days = 0;
    for (int y = 1970; y < year; ++y)
        days += Leap(y) ? 366 : 365;
    for (int m = 0; m < month; ++m)
        days += kMonthDays[m] + (m == 1 && Leap(year) ? 1 : 0);
    days += day - 1;
    return ((days * 24 + hour) * 60 + minute) * 60 + second;
}

// Holds the result of sfu_format_time and sfu_format_now. Each thread has its own, and the
// returned pointer shows new text after that thread's next call, so callers must copy what they
// want to keep.
thread_local char tBuffer[128];

}  // namespace

// The result is in seconds east of UTC, including daylight saving at that moment. tzset comes
// first because localtime_r is not required to pick up a changed TZ setting.
long sfu_utc_offset(int64_t seconds)
{
    ::tzset();
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return 0;
    return local.tm_gmtoff;
}

int64_t sfu_time_now()
{
    return static_cast<int64_t>(std::time(nullptr));
}

int64_t sfu_time_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// When several style bits are set, the first one tested wins. Code 0x0201 has date bit 1 and time
// bit 2, giving text such as "05-Mar-2021 14:07".
const char* sfu_format_time(int64_t seconds, int code)
{
    const int dateBits = code & 0xFF;
    const int timeBits = (code >> 8) & 0xFF;
    char date[48] = "";
    char time[48] = "";
    if (seconds == 0) {
        // Bit 32768 asks for the pattern of the chosen style instead of "unknown", so code 0x8201
        // gives "dd-mmm-yyyy hh:mm".
        if (!(code & 32768)) {
            std::snprintf(tBuffer, sizeof tBuffer, "unknown");
            return tBuffer;
        }
        const char* dn = dateBits & 1 ? "dd-mmm-yyyy" : dateBits & 2 ? "Mmmmmm dd, yyyy"
                       : dateBits & 4 ? "yyyy-mm-ddThh:mm:ssZ" : dateBits & 16 ? "ddd, yyyy"
                       : dateBits & 32 ? "dd-mm-yyyy" : dateBits & 64 ? "yyyy-mm-dd"
                       : dateBits & 128 ? "yyyymmddhhmmss" : "";
        const char* tn = (dateBits & 128) || (dateBits & 4) ? "" : timeBits & 1 ? " hh:mm AM/PM"
                       : timeBits & 2 ? " hh:mm" : timeBits & 8 ? " hhhr mmmin"
                       : timeBits & 4 ? " hhhr mmmin AM/PM" : timeBits & 16 ? " hh:mm:ss" : "";
        std::snprintf(tBuffer, sizeof tBuffer, "%s%s", dn, tn);
        return tBuffer;
    }
    const bool utc = (dateBits & 4) != 0;
    // Adding the offset lets Break, which knows no zones, produce local fields. Date bit 4 selects
    // UTC even when another bit decides the layout.
    const Broken b = Break(utc ? seconds : seconds + sfu_utc_offset(seconds));
    const int hour12 = b.hour > 12 ? b.hour - 12 : b.hour;
    const char* ampm = b.hour < 12 ? "AM" : "PM";
    if (dateBits & 1)
        std::snprintf(date, sizeof date, "%02d-%.3s-%04d", b.day, kMonths[b.month], b.year);
    else if (dateBits & 2)
        std::snprintf(date, sizeof date, "%s %d, %d", kMonths[b.month], b.day, b.year);
    else if (dateBits & 4)
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", b.year, b.month + 1, b.day);
    else if (dateBits & 16)
        std::snprintf(date, sizeof date, "%03d, %04d", b.yday, b.year);
    else if (dateBits & 32)
        std::snprintf(date, sizeof date, "%02d-%02d-%04d", b.day, b.month + 1, b.year);
    else if (dateBits & 64)
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", b.year, b.month + 1, b.day);
    else if (dateBits & 128)
        std::snprintf(date, sizeof date, "%04d%02d%02d%02d%02d%02d", b.year, b.month + 1, b.day, b.hour, b.minute,
                      b.second);
    // Style 128 already has hours, minutes and seconds in its date part, so time bits are ignored
    // for it.
    if (!(dateBits & 128)) {
        if (timeBits & 1)
            std::snprintf(time, sizeof time, "%2d:%02d %s", hour12, b.minute, ampm);
        else if (timeBits & 2)
            std::snprintf(time, sizeof time, "%02d:%02d", b.hour, b.minute);
        else if (dateBits & 4)
            std::snprintf(time, sizeof time, "T%02d:%02d:%02dZ", b.hour, b.minute, b.second);
        else if (timeBits & 8)
            std::snprintf(time, sizeof time, "%02dhr %02dmin", b.hour, b.minute);
        else if (timeBits & 4)
            std::snprintf(time, sizeof time, "%2dhr %02dmin %s", hour12, b.minute, ampm);
        else if (timeBits & 16)
            std::snprintf(time, sizeof time, "%02d:%02d:%02d", b.hour, b.minute, b.second);
    }
    // The ISO time brings its own 'T' and is joined without a blank. If time bit 1 or 2 is set as
    // well, that style replaces the 'T' form and the usual blank is used.
    if ((dateBits & 4) && time[0] == 'T')
        std::snprintf(tBuffer, sizeof tBuffer, "%s%s", date, time);
    else if (date[0] && time[0])
        std::snprintf(tBuffer, sizeof tBuffer, "%s %s", date, time);
    else
        std::snprintf(tBuffer, sizeof tBuffer, "%s", date[0] ? date : time);
    return tBuffer;
}

const char* sfu_format_now(int code)
{
    return sfu_format_time(sfu_time_now(), code);
}

int sfu_month_index(const char* text)
{
    if (!text)
        return -1;
    const std::size_t n = std::strlen(text);
    for (int m = 0; m < 12; ++m) {
        // The length test admits only exact abbreviations: "Mar" and "march" match, while "Marc"
        // does not.
        if ((n == 3 && sfu_strnicmp(text, kMonths[m], 3) == 0) || sfu_stricmp(text, kMonths[m]) == 0)
            return m;
    }
    return -1;
}

// Like strtok_r, it writes into the text and keeps its state in the caller's position: pass the
// text first, then null with the same position. Without a position, only the first token can be
// had.
char* sfu_strtok(char* text, const char* delimiters, char** position)
{
    char* p = text ? text : (position ? *position : nullptr);
    if (!p || !delimiters)
        return nullptr;
    p += std::strspn(p, delimiters);
    if (!*p) {
        if (position)
            *position = p;
        return nullptr;
    }
    char* token = p;
    p += std::strcspn(p, delimiters);
    // The whole run of delimiters is overwritten, so position lands on the next token or the end.
    // The test of *p must come first, because strchr also finds the terminating NUL.
    while (*p && std::strchr(delimiters, *p))
        *p++ = '\0';
    if (position)
        *position = p;
    return token;
}

// Bits 4 and 256 of the code select ISO text and a 12-hour clock. The order of the date fields is
// otherwise taken from the text: a token made of letters is the month, and three numbers are read
// as day, month, year.
int64_t sfu_parse_time(const char* text, int code)
{
    if (!text)
        return 0;
    char work[64];
    // The tokenizer writes into its input, so it works on a copy, cut to 63 characters.
    sfu_copy_ellipsis(work, text, sizeof work, false);
    char* timePart = nullptr;
    if (char* colon = std::strchr(work, ':')) {
        char* digits = colon;
        // Walking back from the first colon finds the start of the hour. In "2021-03-05T14:07:09Z"
        // it stops at "14", and the 'T' before it becomes the NUL that ends the date part.
        while (digits > work && std::isdigit(static_cast<unsigned char>(digits[-1])))
            --digits;
        timePart = digits;
        if (digits > work)
            digits[-1] = '\0';
        else
            work[0] = '\0';
    }
    char* position = nullptr;
    char tokens[3][20];
    int found = 0;
    for (char* t = sfu_strtok(work, "/-. ,='\\:", &position); t && found < 3;
         t = sfu_strtok(nullptr, "/-. ,='\\:", &position)) {
        sfu_copy_ellipsis(tokens[found++], t, sizeof tokens[0], false);
    }
    if (found < 3)
        return 0;
    const bool iso = (code & 4) != 0;
    int year = 0, month = 0, day = 0;
    // The parser counts months from 1, so the index is raised by one; a name that is not found
    // becomes 0.
    auto monthOf = [](const char* s) { return sfu_month_index(s) + 1; };
    if (iso) {
        year = std::atoi(tokens[0]);
        month = std::atoi(tokens[1]);
        day = std::atoi(tokens[2]);
    } else if (sfu_is_alpha(tokens[0])) {
        month = monthOf(tokens[0]);
        day = std::atoi(tokens[1]);
        year = std::atoi(tokens[2]);
    } else if (sfu_is_alpha(tokens[1])) {
        day = std::atoi(tokens[0]);
        month = monthOf(tokens[1]);
        year = std::atoi(tokens[2]);
    } else {
        day = std::atoi(tokens[0]);
        month = std::atoi(tokens[1]);
        year = std::atoi(tokens[2]);
    }
    // Two-digit years pivot at 70: 21 becomes 2021 and 99 becomes 1999. Years 38 to 69 become 2038
    // to 2069, which the range check below rejects.
    if (year < 70)
        year += 2000;
    else if (year < 100)
        year += 1900;
    int hour = 0, minute = 0, second = 0;
    if (timePart) {
        if (iso) {
            if (std::sscanf(timePart, "%d:%d:%dZ", &hour, &minute, &second) != 3)
                return 0;
        } else if (code & 256) {
            char word[16] = "";
            // The word is optional, so two converted items are enough. "2:07 PM" becomes hour 14,
            // while 12 PM stays 12.
            if (std::sscanf(timePart, "%d : %d %15s", &hour, &minute, word) < 2)
                return 0;
            if ((word[0] == 'P' || word[0] == 'p') && hour != 12)
                hour += 12;
        } else if (std::sscanf(timePart, "%d : %d", &hour, &minute) != 2) {
            return 0;
        }
    }
    // This check also protects Compose, whose month loop would otherwise index past kMonthDays.
    // The limit of 2037 keeps results within a signed 32-bit count of seconds.
    if (year < 1970 || year > 2037 || month > 12 || month < 0 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 60)
        return 0;
    const int64_t local = Compose(year, month == 0 ? 0 : month - 1, day, hour, minute, second);
    // Compose treats the fields as UTC, so local text needs the offset removed: one hour east of
    // UTC, 14:07 loses 3600 seconds and becomes 13:07 UTC. ISO text is already UTC.
    return iso ? local : local - sfu_utc_offset(local);
}
