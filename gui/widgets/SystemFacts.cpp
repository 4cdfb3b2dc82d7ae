/*
 * Gathers the host, memory and operating system facts from uname, getrlimit and text files under
 * /proc, /sys and /etc. The Read functions fetch the texts and hand them to the parsers, which
 * touch nothing but the text they are given and share small helpers for trimming, splitting and
 * numbers. A source that is missing or cannot be parsed leaves its fields empty or 0 while the
 * rest is still gathered; only a failing uname gives up the whole operating system section.
 */
#include "gui/widgets/SystemFacts.h"

#include "gui/widgets/TextFiles.h"

#include <cctype>
#include <charconv>

#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace sysconfig {
namespace {

// /proc/cpuinfo of a large machine is some hundred kilobytes.
constexpr std::size_t kMaxTextFile = 4u << 20;

// A file above the limit counts as missing instead of being cut short, so the parsers do not see
// half a text.
std::optional<std::string> ReadSystemFile(const std::filesystem::path& path)
{
    return ReadTextFile(path, kMaxTextFile);
}

std::string_view Trim(std::string_view s)
{
    // The cast is needed because isspace is undefined for negative values, which a plain char
    // gives for non-ASCII bytes.
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    // Device tree texts such as /proc/device-tree/model end in a NUL, which would otherwise stay
    // in the string.
    while (!s.empty() && (std::isspace(static_cast<unsigned char>(s.back())) || s.back() == '\0'))
        s.remove_suffix(1);
    return s;
}

// "key<blanks>: value" lines of /proc files.
bool SplitKeyValue(std::string_view line, std::string_view& key, std::string_view& value)
{
    // Only the first colon splits, so a value may hold more of them. Without a colon key and value
    // stay untouched.
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return false;
    key = Trim(line.substr(0, colon));
    value = Trim(line.substr(colon + 1));
    return true;
}

std::optional<std::uint64_t> LeadingNumber(std::string_view text, int base = 10)
{
    std::uint64_t value = 0;
    // from_chars skips no blanks and stops at the first character that is no digit: "16384 kB"
    // gives 16384. Callers trim first; a number too large for 64 bits gives nullopt.
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || ptr == text.data())
        return std::nullopt;
    return value;
}

std::optional<long> WholeMhz(std::string_view text)
{
    double mhz = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), mhz);
    // The range test also turns away NaN, for which both comparisons are false, and keeps the cast
    // below within long. "2394.456" becomes 2394.
    if (ec != std::errc() || ptr == text.data() || !(mhz >= 0 && mhz < 1e9))
        return std::nullopt;
    return static_cast<long>(mhz);
}

std::optional<std::string> TrimmedFile(const std::filesystem::path& path)
{
    auto text = ReadSystemFile(path);
    if (!text)
        return std::nullopt;
    const std::string_view trimmed = Trim(*text);
    if (trimmed.empty())
        return std::nullopt;
    return std::string(trimmed);
}

std::optional<std::string> HostModel()
{
    const std::filesystem::path dmi = "/sys/devices/virtual/dmi/id";
    const auto vendor = TrimmedFile(dmi / "sys_vendor");
    const auto product = TrimmedFile(dmi / "product_name");
    if (vendor && product)
        return *vendor + " " + *product;
    if (product)
        return product;
    // Also reached when only the vendor is known; a vendor without a product is not reported.
    return TrimmedFile("/proc/device-tree/model");
}

}  // namespace

std::vector<ProcessorFacts> ParseCpuInfo(std::string_view cpuinfo)
{
    std::vector<ProcessorFacts> cpus;
    ProcessorFacts* current = nullptr;
    ForEachLine(cpuinfo, [&](std::string_view line) {
        std::string_view key, value;
        if (!SplitKeyValue(line, key, value))
            return;
        if (key == "processor") {
            cpus.emplace_back();
            // emplace_back may move the entries, so the pointer is taken anew for each block.
            // Lines before the first "processor" find it null and are skipped.
            current = &cpus.back();
            return;
        }
        if (!current)
            return;
        // "model name" replaces what is there, while "cpu model" and "cpu" only fill an empty
        // field, so "model name" wins in either order. "cpu MHz" and "clock" below work the same
        // way.
        if (key == "model name" || ((key == "cpu model" || key == "cpu") && !current->identifier))
            current->identifier = std::string(value);
        else if (key == "vendor_id")
            current->vendor = std::string(value);
        else if (key == "cpu MHz" || (key == "clock" && !current->mhz))
            current->mhz = WholeMhz(value);
    });
    return cpus;
}

std::optional<MemoryFacts> ParseMemInfo(std::string_view meminfo)
{
    std::optional<std::uint64_t> total, available, freeKb, buffers, cached, swapTotal, swapFree;
    ForEachLine(meminfo, [&](std::string_view line) {
        std::string_view key, value;
        if (!SplitKeyValue(line, key, value))
            return;
        const auto kb = LeadingNumber(value);
        // Keys are compared whole, so "SwapCached" is not taken for "Cached".
        if (key == "MemTotal")
            total = kb;
        else if (key == "MemAvailable")
            available = kb;
        else if (key == "MemFree")
            freeKb = kb;
        else if (key == "Buffers")
            buffers = kb;
        else if (key == "Cached")
            cached = kb;
        else if (key == "SwapTotal")
            swapTotal = kb;
        else if (key == "SwapFree")
            swapFree = kb;
    });
    if (!total)
        return std::nullopt;
    // Kernels before 3.14 have no MemAvailable.
    const std::uint64_t availKb =
        available.value_or(freeKb.value_or(0) + buffers.value_or(0) + cached.value_or(0));
    MemoryFacts m;
    m.physicalTotal = *total * 1024;
    // Capping at the total keeps the figure plausible and the unsigned subtraction below from
    // wrapping around.
    m.physicalAvailable = std::min(availKb, *total) * 1024;
    m.pageFileTotal = swapTotal.value_or(0) * 1024;
    m.pageFileAvailable = swapFree.value_or(0) * 1024;
    // Guards the division. With a total of 16000 kB and 4000 kB available, 12000 * 100 / 16000
    // gives 75; multiplying first keeps the integer division from yielding 0.
    if (*total > 0)
        m.loadPercent = static_cast<int>((*total - std::min(availKb, *total)) * 100 / *total);
    return m;
}

std::uint64_t AddressSpaceFromMaps(std::string_view maps)
{
    std::uint64_t highest = 0;
    ForEachLine(maps, [&](std::string_view line) {
        // This page lies near the top of the 64-bit range; counting it would drive the doubling
        // below up to its stop at 2^63.
        if (line.find("[vsyscall]") != std::string_view::npos)
            return;
        const std::size_t dash = line.find('-');
        if (dash == std::string_view::npos)
            return;
        // The end address is the hexadecimal text between the dash and the next blank. With no
        // blank the length is huge and substr cuts it to the rest of the line.
        const std::size_t space = line.find(' ', dash);
        const auto end = LeadingNumber(line.substr(dash + 1, space - dash - 1), 16);
        if (end && *end > highest)
            highest = *end;
    });
    if (highest == 0)
        return 0;
    std::uint64_t size = 1;
    // A highest end of 7ffd12345000 (hex) gives 2^47, and an exact power of two stays as it is.
    // The second test stops at 2^63, since one more shift would give 0 and the loop would not end.
    while (size < highest && size < (std::uint64_t{1} << 63))
        size <<= 1;
    return size;
}

std::optional<std::uint64_t> VirtualSizeFromStatus(std::string_view status)
{
    std::optional<std::uint64_t> bytes;
    ForEachLine(status, [&](std::string_view line) {
        std::string_view key, value;
        if (SplitKeyValue(line, key, value) && key == "VmSize") {
            // The kernel counts in kB: "2048 kB" gives 2097152 bytes.
            if (auto kb = LeadingNumber(value))
                bytes = *kb * 1024;
        }
    });
    return bytes;
}

OsFacts OsFactsFrom(std::string_view sysname, std::string_view release, std::string_view version,
                    std::string_view osRelease)
{
    OsFacts os;
    os.type = std::string(sysname);
    // "6.1.0-18-amd64": major, minor and the third number as the build.
    int* fields[] = {&os.major, &os.minor, &os.build};
    std::string_view rest = release;
    // Stops at the first part that is not followed by a dot and leaves the remaining fields 0:
    // "6.8-rc1" gives 6, 8 and 0. The mask keeps each number within a non-negative int.
    for (int* field : fields) {
        const auto n = LeadingNumber(rest);
        if (!n)
            break;
        *field = static_cast<int>(*n & 0x7FFFFFFF);
        const std::size_t dot = rest.find_first_not_of("0123456789");
        if (dot == std::string_view::npos || rest[dot] != '.')
            break;
        rest.remove_prefix(dot + 1);
    }
    std::string pretty;
    ForEachLine(osRelease, [&](std::string_view line) {
        if (line.rfind("PRETTY_NAME=", 0) != 0)
            return;
        std::string_view value = Trim(line.substr(12));
        // Takes off one matching pair of quotes. The length test keeps a lone quote from counting
        // as both ends.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        pretty = std::string(value);
    });
    // Gives "<pretty name>, kernel <release> <version>", or just the kernel part when there is no
    // pretty name.
    os.info = pretty.empty() ? "" : pretty + ", ";
    os.info += "kernel " + std::string(release) + " " + std::string(version);
    return os;
}

HostFacts ReadHostFacts()
{
    HostFacts host;
    struct utsname names {};
    // An empty node name is left unset, so that it prints as "unknown".
    if (uname(&names) == 0 && names.nodename[0] != '\0')
        host.name = names.nodename;
    host.model = HostModel();
    if (auto cpuinfo = ReadSystemFile("/proc/cpuinfo"))
        host.processors = ParseCpuInfo(*cpuinfo);
    return host;
}

MemoryFacts ReadMemoryFacts()
{
    MemoryFacts m;
    // Must come before the address space is filled in, because the assignment replaces the whole
    // struct.
    if (auto meminfo = ReadSystemFile("/proc/meminfo")) {
        if (auto parsed = ParseMemInfo(*meminfo))
            m = *parsed;
    }
    struct rlimit limit {};
    // A limit set on the process is its address space; only without one is the size estimated from
    // the mappings.
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        m.addressSpaceTotal = limit.rlim_cur;
    else if (auto maps = ReadSystemFile("/proc/self/maps"))
        m.addressSpaceTotal = AddressSpaceFromMaps(*maps);
    if (auto status = ReadSystemFile("/proc/self/status")) {
        // Mappings can exceed a limit that was lowered later, so the difference stops at 0.
        // Without a VmSize the whole space counts as available.
        const std::uint64_t used = VirtualSizeFromStatus(*status).value_or(0);
        m.addressSpaceAvailable = m.addressSpaceTotal > used ? m.addressSpaceTotal - used : 0;
    }
    return m;
}

std::optional<OsFacts> ReadOsFacts()
{
    struct utsname names {};
    if (uname(&names) != 0)
        return std::nullopt;
    // A missing file is no failure: the info text then holds the kernel part alone.
    const std::string osRelease = ReadSystemFile("/etc/os-release").value_or(std::string());
    return OsFactsFrom(names.sysname, names.release, names.version, osRelease);
}

}  // namespace sysconfig
