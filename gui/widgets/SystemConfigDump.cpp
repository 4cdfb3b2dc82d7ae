/*
 * Builds the report as one string, pairing the reader of each chosen section with its formatter,
 * and writes that string to a file in one call.
 */
#include "gui/widgets/SystemConfigDump.h"

#include "gui/widgets/SystemFacts.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>

std::string SystemConfigurationReport(std::uint8_t sections)
{
    using namespace sysconfig;
    // Cleared first so that the number printed when localtime_r fails does not stem from some
    // earlier call.
    errno = 0;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    const bool haveTime = localtime_r(&now, &local) != nullptr;
    std::string report = FormatTimeLine(haveTime ? &local : nullptr, errno);
    if (sections & kHost)
        report += FormatHostSection(ReadHostFacts());
    if (sections & kMemory)
        report += FormatMemorySection(ReadMemoryFacts());
    if (sections & kOperatingSystem)
        report += FormatOsSection(ReadOsFacts());
    if (sections & kOpenGl)
        report += FormatOpenGlSection(ReadOpenGlFacts());
    return report;
}

bool DumpSystemConfiguration(const std::filesystem::path& path, std::uint8_t sections)
{
    if (path.empty())
        return false;
    // Opened before the facts are gathered, so an unusable path ends early and an existing file is
    // emptied here; the deleter closes it on return.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "w"), &std::fclose);
    if (!file)
        return false;
    const std::string report = SystemConfigurationReport(sections);
    std::fwrite(report.data(), 1, report.size(), file.get());
    return true;
}
