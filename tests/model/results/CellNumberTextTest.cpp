/*
 * Checks number-to-text formatting by comparing it, character for character, with what snprintf
 * gives for the same format and value. Each value goes through both the one-shot call and a format
 * object built beforehand, and the two must agree before the result is compared with the
 * reference. Reals are tested in bulk because rounding is where a hand-made formatter would drift;
 * integers and less usual formats get a few chosen values.
 */
#include "model/results/CellNumberText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// The reference: what snprintf writes (the program runs in the C locale).
std::string Printed(const std::string& format, double value)
{
    // DBL_MAX under "%.9f" needs 309 digits, a point and 9 decimals, 319 characters, so a much
    // smaller buffer would cut the reference short.
    char text[512];
    std::snprintf(text, sizeof text, format.c_str(), value);
    return text;
}

std::string Printed(const std::string& format, long value)
{
    char text[64];
    std::snprintf(text, sizeof text, format.c_str(), value);
    return text;
}

template <class T>
std::string Appended(const std::string& format, T value)
{
    std::string out = "x";  // appends, never replaces
    AppendCellNumber(format, value, out);
    // A format read once for a whole column writes the same.
    std::string prepared = "x";
    CellNumberFormat(format).Append(value, prepared);
    EXPECT_EQ(prepared, out) << format;
    // Drops the leading "x"; had the call replaced the text, a real character would go instead and
    // the comparison would fail.
    return out.substr(1);
}

TEST(CellNumberText, RealsAreWrittenAsSnprintfWritesThem)
{
    struct Row {
        const char* name;
        std::vector<double> values;
    };
    // The fixed seed makes a failing value come up again on every run.
    std::mt19937_64 random(7);
    std::vector<double> spread;
    for (int i = 0; i < 20000; ++i) {
        const double magnitude = std::pow(10.0, std::uniform_real_distribution<double>(-9.0, 12.0)(random));
        spread.push_back(magnitude * std::uniform_real_distribution<double>(0.0, 1.0)(random));
    }
    std::vector<double> thousandths;  // values that lie on or next to a rounding tie
    for (int i = 0; i < 20000; ++i) {
        // For i = 1 this is 0.00055, halfway between 0.0005 and 0.0006 at four decimals; the
        // neighbouring doubles fall just beside it.
        const double tie = i / 2000.0 + 0.00005;
        thousandths.push_back(tie);
        thousandths.push_back(std::nextafter(tie, 0.0));
        thousandths.push_back(std::nextafter(tie, 1e9));
        thousandths.push_back(i * 0.0005);
    }
    // Exact ties go to the even digit, so "%.0f" turns 2.5 into "2", while 2.675 is stored
    // slightly low and gives "2.67"; -0.0 keeps its sign.
    const Row rows[] = {
        {"edges", {0.0, -0.0, 0.5, 1.5, 2.5, 2.675, 1.005, 0.0005, 0.00049999, 1e15, 9.9995, 99.995, 1e-300,
                   DBL_MAX, DBL_MIN, 4294967295.5, 123456789.123456789}},
        {"spread over 21 decades", spread},
        {"on and beside rounding ties", thousandths},
    };
    const char* formats[] = {"%.0f", "%.2f", "%.3f", "%.4f", "%.2f%%", "%.9f"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const char* format : formats) {
            int wrong = 0;
            for (const double value : row.values) {
                // The count rises only on a mismatch; the first three are spelled out and the
                // total is checked after the loop.
                if (Appended(format, value) != Printed(format, value) && ++wrong <= 3)
                    ADD_FAILURE() << format << " of " << value << ": " << Appended(format, value) << " instead of "
                                  << Printed(format, value);
            }
            EXPECT_EQ(wrong, 0) << format;
        }
    }
}

TEST(CellNumberText, IntegersAndOtherFormatsAreWrittenAsSnprintfWritesThem)
{
    for (const long value : {0L, 1L, -1L, 42L, 2147483647L, -2147483648L, 9223372036854775807L}) {
        EXPECT_EQ(Appended("%ld", value), Printed("%ld", value));
        EXPECT_EQ(Appended("%5ld", value), Printed("%5ld", value));
    }
    // Formats the fast path does not form fall back to snprintf.
    for (const char* format : {"%g", "%.3e", "%8.2f", "%.10f", "%.3fx", "%f"})
        EXPECT_EQ(Appended(format, 1234.56789), Printed(format, 1234.56789)) << format;
}

}  // namespace
