/*
 * Checks the system configuration report from the parsing of its sources to the written file. The
 * parsers turn text in the form of Linux's /proc files into facts, the Format functions turn facts
 * into labelled lines, and the dump functions join the chosen sections and write them. Most tests
 * use fixed facts or text and compare exact output; the dump tests read the machine they run on
 * and so check labels rather than values.
 */
#include "gui/widgets/SystemConfigDump.h"
#include "gui/widgets/SystemConfigReport.h"
#include "gui/widgets/SystemFacts.h"

#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

using namespace sysconfig;

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Splits at line ends. A final newline adds no extra entry, while the newline that opens a section
// gives an empty first entry, which is why the expected lists below start with "".
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(SystemConfigReport, SmallDateFieldsArePaddedWithBlanksAndTheMinuteWithZero)
{
    // tm counts months from 0 and years from 1900, so 2 and 107 print as 3 and 2007.
    std::tm t{};
    t.tm_mday = 5;
    t.tm_mon = 2;
    t.tm_year = 107;
    t.tm_hour = 9;
    t.tm_min = 4;
    EXPECT_EQ(FormatTimeLine(&t, 0), "Time/Date                     :  5. 3.2007  9:04\n");
    // Without a time the line carries the error number passed as the second argument.
    EXPECT_EQ(FormatTimeLine(nullptr, 75), "Error calling localtime: 75\n");
}

TEST(SystemConfigReport, TwoProcessorsGiveSixNumberedLinesAndMissingValuesReadUnknown)
{
    HostFacts host;
    host.name = "gelbox";
    host.processors.push_back({"Xeon", "GenuineIntel", 2400});
    // A missing vendor reads "unknown", but a missing clock rate prints as 0.
    host.processors.push_back({"Xeon", std::nullopt, std::nullopt});
    const std::vector<std::string> lines = Lines(FormatHostSection(host));
    const std::vector<std::string> expected = {
        "",
        "Host                          : gelbox",
        "Host Model                    : unknown",
        "Host CPU   1                  : Xeon",
        "Host CPU   1 Vendor           : GenuineIntel",
        "Host CPU   1 MHz              : 2400",
        "Host CPU   2                  : Xeon",
        "Host CPU   2 Vendor           : unknown",
        "Host CPU   2 MHz              : 0",
    };
    EXPECT_EQ(lines, expected);
}

TEST(SystemConfigReport, ProcessorsBeyondThirtyTwoAreNotListed)
{
    HostFacts host;
    host.processors.resize(40);
    // Three lines come first (the empty one, the host and its model), then three for each of 32
    // processors: 3 + 96 = 99.
    EXPECT_EQ(Lines(FormatHostSection(host)).size(), 3u + 32u * 3u);
}

TEST(SystemConfigReport, MemoryPrintsWholeMegabytes)
{
    MemoryFacts m;
    m.loadPercent = 37;
    // 2147483648 bytes are exactly 2048 MB, while 1048575 is one byte short of a megabyte and
    // prints as 0, so the division rounds down.
    m.physicalTotal = 2147483648ull;
    m.physicalAvailable = 1048575;
    const std::vector<std::string> lines = Lines(FormatMemorySection(m));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[1], "Memory Load (%)               : 37");
    EXPECT_EQ(lines[2], "Physical Memory Total (MB)    : 2048");
    EXPECT_EQ(lines[3], "Physical Memory Avail (MB)    : 0");
}

TEST(SystemConfigReport, OperatingSystemSectionShrinksToItsEmptyLineWithoutAVersion)
{
    EXPECT_EQ(FormatOsSection(std::nullopt), "\n");
    // The kernel release "6.1.76-1-amd64" is split into version 6.1 and build 76. The info line
    // takes PRETTY_NAME without its quotes and adds the full release and the kernel's version
    // text.
    OsFacts os = OsFactsFrom("Linux", "6.1.76-1-amd64", "#1 SMP", "NAME=x\nPRETTY_NAME=\"Debian GNU/Linux 12\"\n");
    const std::vector<std::string> lines = Lines(FormatOsSection(os));
    const std::vector<std::string> expected = {
        "",
        "Operating System Type         : Linux",
        "Operating System Version      : 6.1",
        "Operating System Build        : 76",
        "Operating System Info         : Debian GNU/Linux 12, kernel 6.1.76-1-amd64 #1 SMP",
        "Operating System Mode         : Release",
    };
    EXPECT_EQ(lines, expected);
}

TEST(SystemConfigReport, WithoutAnOpenGlContextTheSectionWarnsAndListsNoFormats)
{
    const std::vector<std::string> lines = Lines(FormatOpenGlSection(OpenGlFacts{}));
    // The sum follows the section: empty line, warning, six text values, two viewport sizes, empty
    // line, two heads and 13 legend lines. There is no line for the current pixel format.
    ASSERT_EQ(lines.size(), 1u + 1u + 6u + 2u + 1u + 1u + 1u + 13u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "ATTENTION: OpenGL info is valid only, if a 3D window is open while making the dump");
    // ": unknown" is nine characters long, so the end of each line is compared whatever its label.
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(lines[i].substr(lines[i].size() - 9), ": unknown") << lines[i];
    EXPECT_EQ(lines[8], "OpenGL Viewport Width         : 0");
    EXPECT_EQ(lines[9], "OpenGL Viewport Height        : 0");
    EXPECT_EQ(lines[10], "");
    // rfind with position 0 can match only at the start, so this asks whether the line begins with
    // the head.
    EXPECT_EQ(lines[11].rfind("Idx WB GO AG PG DS S RC #bits", 0), 0u);
    EXPECT_EQ(lines[12].rfind("Idx WB GO AG PG DS I RC #indx", 0), 0u) << "no pixel-format rows";
    EXPECT_EQ(lines[13], "    || || || || || | |+- Colorindex");
    EXPECT_EQ(lines.back(), "    +------------------- Draw to Window");
}

TEST(SystemConfigReport, PixelFormatRowsFollowTheFirstHead)
{
    OpenGlFacts gl;
    gl.vendor = "Mesa";
    gl.hasSurface = true;
    gl.currentFormat = 1;
    PixelFormatFacts f;
    // The 13 flags print as y or n in groups of 2, 2, 2, 2, 2, 1 and 2, so true, false, true, true
    // starts the row as "yn yy".
    f.flags = {true, false, true, true, false, true, false, false, true, false, false, true, false};
    // Each count is filled up with blanks to eight characters, the last one too, and the second
    // head follows right after the row.
    f.counts = {24, 8, 8, 8, 0, 16, 16, 16, 0, 24, 8, 0};
    gl.formats.push_back(f);
    const std::string text = FormatOpenGlSection(gl);
    EXPECT_EQ(text.find("ATTENTION"), std::string::npos);
    EXPECT_NE(text.find("OpenGL Current Pixel Format   : 1\n"), std::string::npos);
    EXPECT_NE(text.find("#auxBffr\n1   yn yy ny nn yn n yn 24      8       8       8       0       16      16      "
                        "16      0       24      8       0       \nIdx WB GO AG PG DS I RC"),
              std::string::npos)
        << text;
}

TEST(SystemFacts, CpuInfoGivesOneEntryPerProcessor)
{
    const char* cpuinfo = "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R)\n"
                          "cpu MHz\t\t: 2399.998\n\nprocessor\t: 1\nmodel name\t: Intel(R) Xeon(R)\n\n"
                          "Hardware\t: board\n";
    // The closing "Hardware" block has no processor line and so adds no third entry. The clock
    // rate 2399.998 is cut to 2399, not rounded.
    const auto cpus = ParseCpuInfo(cpuinfo);
    ASSERT_EQ(cpus.size(), 2u);
    EXPECT_EQ(cpus[0].identifier, "Intel(R) Xeon(R)");
    EXPECT_EQ(cpus[0].vendor, "GenuineIntel");
    EXPECT_EQ(cpus[0].mhz, 2399);
    EXPECT_FALSE(cpus[1].vendor.has_value()) << "a vendor does not carry over to the next processor";
    EXPECT_FALSE(cpus[1].mhz.has_value());
}

TEST(SystemFacts, MemInfoGivesMemoryAndSwapInBytes)
{
    const char* meminfo = "MemTotal:        2097152 kB\nMemFree:          100000 kB\nMemAvailable:     524288 kB\n"
                          "SwapTotal:       1048576 kB\nSwapFree:         1048576 kB\n";
    const auto m = ParseMemInfo(meminfo);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->physicalTotal, 2147483648ull);
    EXPECT_EQ(m->physicalAvailable, 536870912ull);
    // The load uses MemAvailable, not MemFree: (2097152 - 524288) / 2097152 = 75 percent. With
    // MemFree it would be about 95.
    EXPECT_EQ(m->loadPercent, 75);
    EXPECT_EQ(m->pageFileTotal, 1073741824ull);
    // Without MemTotal there is no result at all, even though the swap line can be read.
    EXPECT_FALSE(ParseMemInfo("SwapTotal: 1 kB\n").has_value());
}

TEST(SystemFacts, AddressSpaceIsTheHighestMappingRoundedUp)
{
    const char* maps = "55d0c0000000-55d0c0021000 r--p 00000000 08:01 1 /bin/x\n"
                       "7ffc9a000000-7ffc9a021000 rw-p 00000000 00:00 0 [stack]\n"
                       "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0 [vsyscall]\n";
    // The stack ends at 7ffc9a021000, and the next power of two above it is 2^47. The vsyscall
    // mapping near the top of the 64-bit range has to be left out, or it would decide the result.
    EXPECT_EQ(AddressSpaceFromMaps(maps), std::uint64_t{1} << 47);
    EXPECT_EQ(AddressSpaceFromMaps(""), 0u);
    EXPECT_EQ(VirtualSizeFromStatus("Name: x\nVmSize:\t  1024 kB\n"), 1048576u);
}

TEST(SystemConfigDump, TheReportForThisMachineHasEveryLabel)
{
    testenv::TempDir dir;
    const auto path = dir / "config.txt";
    ASSERT_TRUE(DumpSystemConfiguration(path, kAll));
    const std::string text = ReadAll(path);
    const char* labels[] = {
        "Time/Date                     : ",
        "\nHost                          : ",
        "\nHost Model                    : ",
        "\nMemory Load (%)               : ",
        "\nPhysical Memory Total (MB)    : ",
        "\nPhysical Memory Avail (MB)    : ",
        "\nPage File Total (MB)          : ",
        "\nPage File Avail (MB)          : ",
        "\nAddress Space Total (MB)      : ",
        "\nAddress Space Avail (MB)      : ",
        "\nOperating System Type         : ",
        "\nOperating System Version      : ",
        "\nOperating System Build        : ",
        "\nOperating System Info         : ",
        "\nOperating System Mode         : ",
        "\nOpenGL Vendor                 : ",
        "\nOpenGL Version                : ",
        "\nOpenGL Extensions             : ",
        "\nOpenGL Renderer               : ",
        "\nOpenGL GLU Version            : ",
        "\nOpenGL GLU Extensions         : ",
        "\nOpenGL Viewport Width         : ",
        "\nOpenGL Viewport Height        : ",
        "\nIdx WB GO AG PG DS S RC #bits",
        "\nIdx WB GO AG PG DS I RC #indx",
        "\n    +------------------- Draw to Window\n",
    };
    // Each search starts at the label found before, so the labels must appear in this order as
    // well as be present. The leading newline in a label ties it to the start of a line.
    std::size_t at = 0;
    for (const char* label : labels) {
        SCOPED_TRACE(label);
        const std::size_t found = text.find(label, at);
        ASSERT_NE(found, std::string::npos) << text;
        at = found;
    }
    EXPECT_NE(text.find("\nHost CPU   1                  : "), std::string::npos) << "this machine has a processor";
    // Sections after the time line start with an empty line.
    EXPECT_NE(text.find("\n\nHost "), std::string::npos);
    EXPECT_NE(text.find("\n\nMemory Load"), std::string::npos);
}

TEST(SystemConfigDump, SectionSetNineHoldsHostAndOpenGlOnly)
{
    // The bits in 0x30 are extra and must not bring in the memory or operating system section.
    const std::string text = SystemConfigurationReport(kHost | kOpenGl | 0x30);
    EXPECT_NE(text.find("Host                          : "), std::string::npos);
    EXPECT_NE(text.find("OpenGL Vendor"), std::string::npos);
    EXPECT_EQ(text.find("Memory Load"), std::string::npos);
    EXPECT_EQ(text.find("Operating System"), std::string::npos);
    // The time line opens the report although no section bit asked for it.
    EXPECT_EQ(text.rfind("Time/Date", 0), 0u);
}

TEST(SystemConfigDump, AMissingFolderOrEmptyPathWritesNothing)
{
    testenv::TempDir dir;
    const auto path = dir / "missing" / "config.txt";
    EXPECT_FALSE(DumpSystemConfiguration(path, kAll));
    EXPECT_FALSE(std::filesystem::exists(path));
    // The dump does not create the missing folder; it fails and leaves the disk as it was.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    EXPECT_FALSE(DumpSystemConfiguration(std::filesystem::path(), kAll));
}

}  // namespace
