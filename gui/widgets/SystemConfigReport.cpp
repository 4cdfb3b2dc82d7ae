/*
 * Turns the gathered facts into the report's text and asks the system for nothing itself. Each
 * Format function returns a string of its own, and the sections start with a blank line, so the
 * caller can join any choice of them. Formatted lines go through Append, while Text, YesNo and
 * Megabytes bring single values into printable form. In the OpenGL table the index order of
 * PixelFormatFacts, the headings and the legend describe the same columns and must change
 * together.
 */
#include "gui/widgets/SystemConfigReport.h"

#include <cstdarg>
#include <cstdio>

namespace sysconfig {
namespace {

constexpr std::size_t kMaxProcessors = 32;
constexpr std::uint64_t kMegabyte = 1048576;

// printf into a string; a value line's label and format come from the
// tables below as they stand.
[[gnu::format(printf, 2, 3)]] void Append(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The first vsnprintf only measures, but it uses up its argument list, so it gets a copy and
    // args stays fresh for the second.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // An empty result or a format error leaves the string as it was.
    if (n > 0) {
        const std::size_t at = out.size();
        // vsnprintf also writes a closing NUL, which gets room here and is cut off by the second
        // resize: with 10 characters present and n = 5 the string grows to 16 and ends at 15.
        // Growing may move the buffer, so no argument may point into out.
        out.resize(at + static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data() + at, static_cast<std::size_t>(n) + 1, format, args);
        out.resize(at + static_cast<std::size_t>(n));
    }
    va_end(args);
}

// The pointer refers to the optional's own string and holds only while that string lives
// unchanged.
const char* Text(const std::optional<std::string>& value) { return value ? value->c_str() : "unknown"; }

// Rounds down: 1572864 bytes give 1, and anything below 1048576 gives 0.
long long Megabytes(std::uint64_t bytes) { return static_cast<long long>(bytes / kMegabyte); }

const char* YesNo(bool flag) { return flag ? "y" : "n"; }

}  // namespace

std::string FormatTimeLine(const std::tm* local, int error)
{
    std::string out;
    if (!local) {
        Append(out, "Error calling localtime: %d\n", error);
        return out;
    }
    // tm counts months from 0 and years from 1900, so tm_mon = 2 and tm_year = 107 print as 3 and
    // 2007. The minutes are padded with a zero, 4 as 04, the other numbers with blanks.
    Append(out, "Time/Date                     : %2d.%2d.%2d %2d:%2.2d\n", local->tm_mday, local->tm_mon + 1,
           local->tm_year + 1900, local->tm_hour, local->tm_min);
    return out;
}

std::string FormatHostSection(const HostFacts& host)
{
    std::string out = "\n";
    Append(out, "Host                          : %s\n", Text(host.name));
    Append(out, "Host Model                    : %s\n", Text(host.model));
    // Processors past the 32nd are dropped without a note. The printed number is the position plus
    // 1, whatever number /proc/cpuinfo gave.
    for (std::size_t i = 0; i < host.processors.size() && i < kMaxProcessors; ++i) {
        const ProcessorFacts& cpu = host.processors[i];
        const int number = static_cast<int>(i) + 1;
        Append(out, "Host CPU %3d                  : %s\n", number, Text(cpu.identifier));
        Append(out, "Host CPU %3d Vendor           : %s\n", number, Text(cpu.vendor));
        Append(out, "Host CPU %3d MHz              : %ld\n", number, cpu.mhz.value_or(0));
    }
    return out;
}

std::string FormatMemorySection(const MemoryFacts& m)
{
    std::string out = "\n";
    // The doubled percent sign prints as one, so this label is a column wider in the source to
    // keep the colons aligned.
    Append(out, "Memory Load (%%)               : %d\n", m.loadPercent);
    Append(out, "Physical Memory Total (MB)    : %lld\n", Megabytes(m.physicalTotal));
    Append(out, "Physical Memory Avail (MB)    : %lld\n", Megabytes(m.physicalAvailable));
    Append(out, "Page File Total (MB)          : %lld\n", Megabytes(m.pageFileTotal));
    Append(out, "Page File Avail (MB)          : %lld\n", Megabytes(m.pageFileAvailable));
    Append(out, "Address Space Total (MB)      : %lld\n", Megabytes(m.addressSpaceTotal));
    Append(out, "Address Space Avail (MB)      : %lld\n", Megabytes(m.addressSpaceAvailable));
    return out;
}

std::string FormatOsSection(const std::optional<OsFacts>& os)
{
    std::string out = "\n";
    // Without facts the section is just its blank line, with no "unknown" entries.
    if (!os)
        return out;
    Append(out, "Operating System Type         : %s\n", os->type.empty() ? "unknown" : os->type.c_str());
    Append(out, "Operating System Version      : %d.%d\n", os->major, os->minor);
    // Keeps the low 16 bits: builds up to 65535 print unchanged, while 70000 prints as 4464.
    Append(out, "Operating System Build        : %d\n", os->build & 0xFFFF);
    Append(out, "Operating System Info         : %s\n", os->info.c_str());
    Append(out, "Operating System Mode         : %s\n", os->debugSystem ? "Debug" : "Release");
    return out;
}

std::string FormatOpenGlSection(const OpenGlFacts& gl)
{
    std::string out = "\n";
    // A missing vendor stands for a missing context. The lines below are printed all the same,
    // with "unknown" or 0 for what is not there.
    if (!gl.vendor)
        out += "ATTENTION: OpenGL info is valid only, if a 3D window is open while making the dump\n";
    Append(out, "OpenGL Vendor                 : %s\n", Text(gl.vendor));
    Append(out, "OpenGL Version                : %s\n", Text(gl.version));
    Append(out, "OpenGL Extensions             : %s\n", Text(gl.extensions));
    Append(out, "OpenGL Renderer               : %s\n", Text(gl.renderer));
    Append(out, "OpenGL GLU Version            : %s\n", Text(gl.gluVersion));
    Append(out, "OpenGL GLU Extensions         : %s\n", Text(gl.gluExtensions));
    if (gl.hasSurface) {
        Append(out, "OpenGL Current Pixel Format   : %d\n", gl.currentFormat);
        Append(out, "OpenGL Screen Width           : %d\n", gl.screenWidth);
        Append(out, "OpenGL Screen Height          : %d\n", gl.screenHeight);
    }
    // %g drops trailing zeros, so a width of 1920 prints without decimals.
    Append(out, "OpenGL Viewport Width         : %g\n", static_cast<double>(gl.viewportWidth));
    Append(out, "OpenGL Viewport Height        : %g\n", static_cast<double>(gl.viewportHeight));
    out += "\n";
    out += "Idx WB GO AG PG DS S RC #bits   #red    #green  #blue   #alpha  #redA   #greenA #blueA  #alphaA #dpth   "
           "#stenc. #auxBffr\n";
    if (gl.hasSurface) {
        int n = 0;
        for (const PixelFormatFacts& f : gl.formats) {
            const auto& b = f.flags;
            const auto& c = f.counts;
            // Thirteen one-letter flags, as five pairs, a single one and a last pair, then twelve
            // left-aligned columns of 8. The row number and its blank take four characters, which
            // puts the first flag above the legend's leftmost bar as long as the number stays
            // below 1000.
            Append(out,
                   "%-3d %1s%1s %1s%1s %1s%1s %1s%1s %1s%1s %1s %1s%1s "
                   "%-8d%-8d%-8d%-8d%-8d%-8d%-8d%-8d%-8d%-8d%-8d%-8d\n",
                   ++n, YesNo(b[0]), YesNo(b[1]), YesNo(b[2]), YesNo(b[3]), YesNo(b[4]), YesNo(b[5]), YesNo(b[6]),
                   YesNo(b[7]), YesNo(b[8]), YesNo(b[9]), YesNo(b[10]), YesNo(b[11]), YesNo(b[12]), c[0], c[1], c[2],
                   c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11]);
        }
    }
    out += "Idx WB GO AG PG DS I RC #indx   #red    #green  #blue   #alpha  #redA   #greenA #blueA  #alphaA #dpth   "
           "#stenc. #auxBffr\n";
    // The legend reads from the right: its first line explains flag 12, its last line flag 0.
    out += "    || || || || || | |+- Colorindex\n"
           "    || || || || || | +-- RGBA\n"
           "    || || || || || +---- Individual Layer Swap\n"
           "    || || || || |+------ Stereoscopic\n"
           "    || || || || +------- Double Bufferd\n"
           "    || || || |+--------- System Palette required\n"
           "    || || || +---------- Palette required\n"
           "    || || |+------------ Generic (Software)\n"
           "    || || +------------- Accelerated (Hardware)\n"
           "    || |+--------------- Draw using OpenGL\n"
           "    || +---------------- Draw using GDI\n"
           "    |+------------------ Draw to Bitmap\n"
           "    +------------------- Draw to Window\n";
    return out;
}

}  // namespace sysconfig
