/*
 * Checks the text block that carries the derived parameters: Format writes one prefixed line per
 * field, and Parse rebuilds a record from such lines inside other text. Parse starts from an
 * all-zero record and skips a line it cannot use, so a bad line shows up as a zero field and not
 * as an error.
 */
#include "analysis/DerivedDetectionParameters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

DerivedDetectionParameters Sample()
{
    // The values all differ and none is zero, so a lost or swapped field shows in the golden text
    // and in the round trip. Noise has a single decimal, so writing it with two loses nothing.
    DerivedDetectionParameters p;
    p.Noise = 12.5f;
    p.PxlCntrLmt = -42;
    p.HstgLow = 1;
    p.HstgHigh = 65535;
    p.StrtLmt = 300;
    p.CrtrCntrLmt = 4000;
    p.CrtrRghnLmt = 50;
    p.CrtrMinLmt = 600;
    p.CrtrBrdrLmt = 7000;
    p.CrtrBrdrCntrLmt = 80;
    return p;
}

TEST(DerivedDetectionParameters, FormatWritesTheBlockByteForByte)
{
    // Names are padded to 15 characters, the length of CrtrBrdrCntrLmt, so the equals signs line
    // up; an empty line closes the block.
    const std::string golden =
        "----- Spot-Detector Derived Parameters -----\n"
        "DPAR Noise           = 12.50\n"
        "DPAR PxlCntrLmt      = -42\n"
        "DPAR HstgLow         = 1\n"
        "DPAR HstgHigh        = 65535\n"
        "DPAR StrtLmt         = 300\n"
        "DPAR CrtrCntrLmt     = 4000\n"
        "DPAR CrtrRghnLmt     = 50\n"
        "DPAR CrtrMinLmt      = 600\n"
        "DPAR CrtrBrdrLmt     = 7000\n"
        "DPAR CrtrBrdrCntrLmt = 80\n"
        "\n";
    EXPECT_EQ(Sample().Format(), golden);
}

TEST(DerivedDetectionParameters, ParsingTheFormattedBlockGivesTheSameRecord)
{
    const DerivedDetectionParameters p = Sample();
    DerivedDetectionParameters q;
    q.Parse(p.Format());
    EXPECT_EQ(q, p);
}

TEST(DerivedDetectionParameters, NoiseIsWrittenWithTwoDecimals)
{
    DerivedDetectionParameters p;
    p.Noise = 2.456f;
    EXPECT_NE(p.Format().find("DPAR Noise           = 2.46\n"), std::string::npos);
    DerivedDetectionParameters q;
    q.Parse(p.Format());
    // The round trip is lossy here: 2.456 is written as 2.46, and that is what comes back.
    EXPECT_FLOAT_EQ(q.Noise, 2.46f);
}

TEST(DerivedDetectionParameters, OnlyDparLinesAreReadAndMissingFieldsStayZero)
{
    // Starting from a filled record shows that Parse clears old values: StrtLmt, 300 before, must
    // end as 0.
    DerivedDetectionParameters p = Sample();
    p.Parse("Spot detection notes\nDPAR Noise           = 3.50\nsomething else\n"
            "DPAR HstgHigh        = 6000\n");
    DerivedDetectionParameters expected;
    expected.Noise = 3.5f;
    expected.HstgHigh = 6000;
    EXPECT_EQ(p, expected);

    p.Parse("Noise           = 3.50\nHstgHigh        = 6000\n");
    EXPECT_EQ(p, DerivedDetectionParameters());
}

TEST(DerivedDetectionParameters, LinesEndAtLineFeedsOrCarriageReturns)
{
    struct Row {
        const char* name;
        const char* text;
    };
    // The second row has no line end after its last value, which must still be read.
    const Row rows[] = {
        {"line feeds", "DPAR HstgLow = 7\nDPAR StrtLmt = 9\n"},
        {"carriage returns", "DPAR HstgLow = 7\rDPAR StrtLmt = 9"},
        {"both, with empty lines", "\r\n\r\nDPAR HstgLow = 7\r\n\r\nDPAR StrtLmt = 9\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DerivedDetectionParameters p;
        p.Parse(row.text);
        EXPECT_EQ(p.HstgLow, 7);
        EXPECT_EQ(p.StrtLmt, 9);
    }
}

TEST(DerivedDetectionParameters, ValuesThatDoNotFitTheirFieldAreSkipped)
{
    struct Row {
        const char* name;
        const char* line;
        DerivedDetectionParameters expected;
    };
    DerivedDetectionParameters noise15;
    noise15.Noise = 1.5f;
    DerivedDetectionParameters low12;
    low12.HstgLow = 12;
    DerivedDetectionParameters count8;
    count8.PxlCntrLmt = 8;
    // An empty expected record means the line was skipped whole: 70000 must neither wrap to 4464
    // nor be clamped to 65535. Text after a number is ignored, so 8.9 gives 8 for an integer
    // field, not 9.
    const Row rows[] = {
        {"grey value above 65535", "DPAR HstgLow = 70000", {}},
        {"negative grey value", "DPAR HstgLow = -1", {}},
        {"count beyond int32", "DPAR PxlCntrLmt = 99999999999", {}},
        {"noise not a number", "DPAR Noise = nan", {}},
        {"noise infinite", "DPAR Noise = 1e99", {}},
        {"no number", "DPAR HstgLow = many", {}},
        {"no equals sign", "DPAR HstgLow 12", {}},
        {"a longer name", "DPAR HstgLowest = 12", {}},
        {"two blanks after the prefix", "DPAR  HstgLow = 12", {}},
        {"no blanks around the equals sign", "DPAR Noise=1.5", noise15},
        {"a plus sign and trailing text", "DPAR HstgLow = +12 grey levels", low12},
        {"a fraction read as its integer part", "DPAR PxlCntrLmt = 8.9", count8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DerivedDetectionParameters p;
        p.Parse(row.line);
        EXPECT_EQ(p, row.expected);
    }
}

}  // namespace
