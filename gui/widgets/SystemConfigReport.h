#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

// The plain-text report of "config.txt": what the machine told, and how it
// is written. Every value the machine could not give prints as "unknown"
// (texts) or 0 (numbers). Sizes are in bytes; the report prints whole
// megabytes.
namespace sysconfig {

// Section bits; other bits are ignored and the time line is always written.
inline constexpr unsigned kHost = 1;
inline constexpr unsigned kOperatingSystem = 2;
inline constexpr unsigned kMemory = 4;
inline constexpr unsigned kOpenGl = 8;
inline constexpr unsigned kAll = 255;

struct ProcessorFacts {
    std::optional<std::string> identifier;
    std::optional<std::string> vendor;
    std::optional<long> mhz;
};

struct HostFacts {
    std::optional<std::string> name;
    std::optional<std::string> model;
    std::vector<ProcessorFacts> processors;  // at most 32 are written
};

struct MemoryFacts {
    int loadPercent = 0;
    std::uint64_t physicalTotal = 0;
    std::uint64_t physicalAvailable = 0;
    std::uint64_t pageFileTotal = 0;
    std::uint64_t pageFileAvailable = 0;
    std::uint64_t addressSpaceTotal = 0;
    std::uint64_t addressSpaceAvailable = 0;
};

struct OsFacts {
    std::string type;
    int major = 0;
    int minor = 0;
    int build = 0;
    std::string info;
    bool debugSystem = false;
};

// One pixel format (framebuffer configuration) of the drawing surface.
struct PixelFormatFacts {
    // Draw to window, draw to bitmap, draw using the window system, draw
    // using OpenGL, accelerated, generic (software), palette required,
    // system palette required, double buffered, stereoscopic, individual
    // layer swap, RGBA, colour index.
    std::array<bool, 13> flags{};
    // Colour, red, green, blue, alpha bits; accumulation red, green, blue,
    // alpha bits; depth and stencil bits; auxiliary buffers.
    std::array<int, 12> counts{};
};

struct OpenGlFacts {
    std::optional<std::string> vendor;
    std::optional<std::string> version;
    std::optional<std::string> extensions;
    std::optional<std::string> renderer;
    std::optional<std::string> gluVersion;
    std::optional<std::string> gluExtensions;
    // Only with a current drawing surface: its pixel format (the row
    // number in the table), the screen size and all pixel formats.
    bool hasSurface = false;
    int currentFormat = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    float viewportWidth = 0;
    float viewportHeight = 0;
    std::vector<PixelFormatFacts> formats;
};

// "Time/Date                     : ␣5.␣3.2007␣␣9:04"; with no local time,
// "Error calling localtime: <errno>".
std::string FormatTimeLine(const std::tm* local, int error);
std::string FormatHostSection(const HostFacts& host);
std::string FormatMemorySection(const MemoryFacts& memory);
std::string FormatOsSection(const std::optional<OsFacts>& os);
std::string FormatOpenGlSection(const OpenGlFacts& gl);

}  // namespace sysconfig
