/*
 * Checks the identifier texts of spots and superspots, from the base-33 digits up to the complete
 * "EU-" forms. Digits are checked against fixed texts and by decoding them again, the complete
 * forms with ordinary, missing and extreme input.
 */
#include "core/helpers/Euid.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(Euid, DigitsRunLeastSignificantFirstPaddedToSeven)
{
    const struct Row {
        const char* name;
        std::uint32_t value;
        const char* digits;
    } rows[] = {
        {"zero", 0, "0000000"},
        {"last digit", 32, "Z000000"},
        {"carry", 33, "0100000"},
        {"ten is A", 10, "A000000"},
        {"T then X: U, V and W are left out", 30, "X000000"},
        {"largest", 0xFFFFFFFFu, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string text = "G";
        EncodeEuidDigits(text, row.value);
        // The encoder appends to the text: "G" plus seven digits. Six would not do, since 33^6 is
        // 1,291,467,969, less than the largest 32-bit value.
        ASSERT_EQ(text.size(), 8u);
        if (row.digits != nullptr) {
            EXPECT_EQ(text.substr(1), row.digits);
        }
        // Reading the digits back gives the value.
        std::uint64_t back = 0;
        // The most significant digit stands last, so reading runs from index 7 down to 1 and
        // leaves out the "G": "0100000" gives 1 * 33 + 0 = 33.
        for (int i = 7; i >= 1; --i)
            back = back * 33 + std::string(kEuidAlphabet).find(text[static_cast<std::size_t>(i)]);
        EXPECT_EQ(back, row.value);
    }
}

TEST(Euid, SpotEuidTruncatesThePosition)
{
    const std::string gel = "ABC0000";
    EXPECT_EQ(FormatSpotEuid(&gel, 12.9, 7.2), "EU-ABC0000.0-12.7");
    // Truncation goes toward zero, so -3.7 becomes -3, not -4; the double hyphen is the separator
    // followed by the minus sign.
    EXPECT_EQ(FormatSpotEuid(&gel, -3.7, 0.0), "EU-ABC0000.0--3.0");
    EXPECT_EQ(FormatSpotEuid(nullptr, 1, 1), "EU-NO-SPOT");
    // Out of range and NaN positions saturate instead of being undefined.
    EXPECT_EQ(FormatSpotEuid(&gel, 1e30, std::numeric_limits<double>::quiet_NaN()),
              "EU-ABC0000.0-2147483647.0");
}

TEST(Euid, SuperSpotEuidNamesTheMemberOnTheSmallestGelEuid)
{
    std::vector<SuperSpotEuidMember> members = {
        {"K000000", 10.5, 20.5, true, false},
        {"B000000", 30.9, 40.1, true, false},
        {"A000000", 1, 2, false, false},  // packed: not counted
        {"0000000", 5, 6, true, true},    // average gel: not counted
        {"B000000", 99, 99, true, false}, // a tie: the first one wins
    };
    // Three members count: K and both B. The first B gives 30.9 and 40.1, cut to 30 and 40; the
    // two left out would sort before B if they counted.
    EXPECT_EQ(FormatSuperSpotEuid(&members), "EU-B000000.3-30.40");
    EXPECT_EQ(FormatSuperSpotEuid(nullptr), "EU-NO-SUPERSPOT");
    std::vector<SuperSpotEuidMember> none;
    EXPECT_EQ(FormatSuperSpotEuid(&none), "EU-CORRUPTED-SUPERSPOT");
    // A list without a member that counts gives the same text as an empty one; only a null list
    // means no superspot.
    std::vector<SuperSpotEuidMember> onlyAverage = {{"A000000", 1, 1, true, true}};
    EXPECT_EQ(FormatSuperSpotEuid(&onlyAverage), "EU-CORRUPTED-SUPERSPOT");
}

}  // namespace
