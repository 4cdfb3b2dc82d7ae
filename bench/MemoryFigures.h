#pragma once

// Memory figures of this process for the benchmarks (Linux only).
#include <fstream>
#include <string>

namespace bench {

// A figure of /proc/self/status in KiB: "VmHWM:" the peak resident size
// since the last ResetPeak, "VmRSS:" the current one; 0 when absent.
inline long StatusKib(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return 0;
}

// Starts a new peak: the kernel sets the high-water mark to the current
// resident size.
inline void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace bench
