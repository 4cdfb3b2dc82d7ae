#pragma once

#include "gui/widgets/SystemConfigReport.h"

#include <cstdint>
#include <filesystem>

// Writes the plain-text report of this machine ("config.txt") for support:
// the local time, then the sections chosen by `sections` (bits of
// sysconfig::kHost, kMemory, kOperatingSystem, kOpenGl; other bits are
// ignored) in the order host, memory, operating system, OpenGL. The OpenGL
// section describes the context current on the calling thread, if any; the
// dump makes none of its own.
//
// Returns false, writing nothing, for an empty path or a file that cannot
// be created; errors of single writes are ignored.
bool DumpSystemConfiguration(const std::filesystem::path& path, std::uint8_t sections);

// The report text (what DumpSystemConfiguration writes).
std::string SystemConfigurationReport(std::uint8_t sections);
