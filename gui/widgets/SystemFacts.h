#pragma once

#include "gui/widgets/SystemConfigReport.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// What the running Linux system tells about itself for the configuration
// dump: /proc, /sys, uname, getrlimit and /etc/os-release. The parsers take
// the files' texts so that tests can feed them.
namespace sysconfig {

HostFacts ReadHostFacts();
MemoryFacts ReadMemoryFacts();
std::optional<OsFacts> ReadOsFacts();
// The OpenGL context current on the calling thread, if any (GLX).
OpenGlFacts ReadOpenGlFacts();

// One entry per "processor" block of /proc/cpuinfo: "model name" (or "cpu
// model", "cpu"), "vendor_id" and "cpu MHz" (or "clock"), whole MHz.
std::vector<ProcessorFacts> ParseCpuInfo(std::string_view cpuinfo);

// Physical memory and swap (the page file) from /proc/meminfo (kB values);
// nullopt without "MemTotal".
std::optional<MemoryFacts> ParseMemInfo(std::string_view meminfo);

// The user address space: the end of the highest mapping in
// /proc/self/maps, rounded up to a power of two (the kernel's vsyscall page
// does not count).
std::uint64_t AddressSpaceFromMaps(std::string_view maps);

// The size of a process's mappings, "VmSize" of /proc/self/status, in bytes.
std::optional<std::uint64_t> VirtualSizeFromStatus(std::string_view status);

// The fields of uname and the "PRETTY_NAME" of /etc/os-release.
OsFacts OsFactsFrom(std::string_view sysname, std::string_view release, std::string_view version,
                    std::string_view osRelease);

}  // namespace sysconfig
